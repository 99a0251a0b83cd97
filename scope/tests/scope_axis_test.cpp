// The oscilloscope's time ruler and time readouts, and the "Relative To" buttons.
#include "scope_fixture.h"

#include "msodisplay.h"
#include "scopedisplay.h"
#include "timetext.h"

namespace {

using quelb::mso::MakeTimeReadouts;
using quelb::toolkit::PictureBox;

// Each test starts at rate code 17 with the trigger at sample 50000 in the centre of the view, so
// time zero falls on the ruler's middle label.
class ScopeAxis : public Scope {
protected:
    void SetUp() override
    {
        Scope::SetUp();
        open();
        module->RateCode = 17;   // 1 Msps: 1000 ns per sample
        module->SetTimebase(module->TimebaseIndex);
        module->TriggerSample = 50000;
        module->CenterDisplayOn(50000);
    }
    std::vector<QString> labels() const
    {
        return ScopeRulerLabels(*module, module->RateCode, module->ScaleP, form->Analog.Wave8->width());
    }
    // Whether the picture shows exactly this text, as a readout prints it.
    static bool shows(const PictureBox &box, const QString &text, const QColor &colour)
    {
        // Prints the text with the box's font, size and background onto a cleared probe and
        // compares the two images, so any other drawing in the box, or another colour, fails the
        // match.
        PictureBox probe;
        probe.resize(box.size());
        probe.setFont(box.font());
        probe.setBackColor(box.backColor());
        probe.clear();
        probe.setForeColor(colour);
        probe.print(text, false);
        return probe.image() == box.image();
    }
};

TEST_F(ScopeAxis, RulerCentredOnTheTriggerReadsZeroInTheMiddle)
{
    module->RefreshDisplay();
    const std::vector<QString> l = labels();
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[4], "0.0ns");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(l[static_cast<size_t>(i)].startsWith('-')) << i;
        EXPECT_FALSE(l[static_cast<size_t>(8 - i)].startsWith('-')) << i;
    }
    // The ruler's samples follow the zoom in double precision.
    const double span = form->Analog.Wave8->width() * module->ScaleP;
    // The nine labels sit at tenths of the span, so the last one is the time of ScreenStart plus
    // nine tenths of width times ScaleP, rounded to a sample only after the sum.
    EXPECT_EQ(l[8].toStdString(),
              quelb::display::FormatTime(*module, 17, quelb::display::ToSample(module->ScreenStart + 9 * span / 10)));

    // No division ticks on the hidden logic trace, the grid across the trace picture.
    const QImage logic = form->Display.Wave[0]->image();
    const int div = form->Analog.Wave8->width() / 10;
    // The pixel at the first division column matches one 8 pixels off in both directions, which
    // holds only if no tick is drawn there.
    EXPECT_EQ(logic.pixelColor(div, 0), logic.pixelColor(div + 8, 8));
    EXPECT_EQ(form->Analog.Wave8->image().pixelColor(div * 9, 5), QColor(128, 128, 128));
}

TEST_F(ScopeAxis, IntervalAndItsReciprocal)
{
    struct Case {
        int32_t x, o;
        const char *interval, *frequency;
    } const cases[] = {
        {100, 100, " 0.0ns", ""},
        {100, 1100, " 1.0ms", " 1.0kHz"},
        {1100, 100, " -1.0ms", " 1.0kHz"},
        {0, 3, " 3.0us", " 333.33kHz"},
    };
    // At 1000 ns per sample, 1000 samples make 1.0ms and 1.0kHz and 3 samples 3.0us and 333.33kHz;
    // a reversed pair gives a negative interval but the same frequency, and a zero interval no
    // frequency at all.
    for (const Case &c : cases) {
        module->CursorX = c.x;
        module->CursorO = c.o;
        module->RefreshDisplay();
        const auto texts = MakeTimeReadouts(*module, module->RateCode);
        EXPECT_EQ(texts.XtoOValue, c.interval) << c.x << " " << c.o;
        EXPECT_EQ(texts.FreqX, c.frequency) << c.x << " " << c.o;
        EXPECT_TRUE(shows(*form->Display.XtoOValue, c.interval, Qt::black)) << c.x << " " << c.o;
        EXPECT_TRUE(shows(*form->Analog.FreqX, c.frequency, Qt::black)) << c.x << " " << c.o;
    }
}

TEST_F(ScopeAxis, RelativeToMovesTheRulerAndCursorTimesButNotTheInterval)
{
    // The cursors lie 1000 samples, 1.0ms, either side of the trigger, so each button makes its
    // own point zero and shifts the others by the same amount while the 2.0ms interval stays.
    module->CursorX = 49000;
    module->CursorO = 51000;
    struct Case {
        QPushButton *button;
        const char *x1, *x2, *t, *middle;
    } const cases[] = {
        {form->Command13, " 0.0ns", " 2.0ms", " 1.0ms", "1.0ms"},
        {form->Command14, " -2.0ms", " 0.0ns", " -1.0ms", "-1.0ms"},
        {form->Command12, " -1.0ms", " 1.0ms", " 0.0ns", "0.0ns"},
    };
    for (const Case &c : cases) {
        c.button->click();
        const auto texts = MakeTimeReadouts(*module, module->RateCode);
        const QString what = c.button->text();
        EXPECT_EQ(texts.XValue, c.x1) << what.toStdString();
        EXPECT_EQ(texts.OValue, c.x2) << what.toStdString();
        EXPECT_EQ(texts.TValue, c.t) << what.toStdString();
        EXPECT_EQ(labels()[4], c.middle) << what.toStdString();
        EXPECT_EQ(texts.XtoOValue, " 2.0ms") << what.toStdString();
        EXPECT_EQ(texts.FreqX, " 500.0Hz") << what.toStdString();
        EXPECT_TRUE(shows(*form->Display.XValue, c.x1, QColor(0, 0, 128))) << what.toStdString();
        EXPECT_TRUE(shows(*form->Display.TValue, c.t, QColor(128, 0, 0))) << what.toStdString();
    }
    // The buttons keep their labels after being clicked.
    EXPECT_EQ(form->Command13->text(), "X1");
    EXPECT_EQ(form->Command14->text(), "X2");
}

} // namespace
