// The sample list: its rows and colours, the bar, the buttons and the held
// Up and Down.
#include "decoderwindows.h"
#include "form1.h"
#include "colors.h"
#include "drawntext.h"
#include "fonts.h"
#include "listform.h"
#include "windowtest.h"
#include "wjmodule.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QSettings>

using namespace quelb::decoders;
using quelb::toolkit::bgrColor;
using quelb::toolkit::paletteColor;

namespace {

class SampleList : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<quelb::instrument::WJModule>(services, "quelbqvla");
        form = std::make_unique<quelb::instrument::Form1>(*module);
        installDecoderWindows(*form, *module);
        form->Load(); // demo mode: a buffer of 1 Mi samples
        n = module->NumberOfSamples;
        for (int32_t i = 0; i < n; ++i)
            module->LogicBuffer[i] = static_cast<uint8_t>(i);
        module->ValidSamples = n;
        module->RateCode = 167;
    }
    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    ListForm *open()
    {
        form->ListMenu->trigger();
        return qobject_cast<ListForm *>(form->ListForm->window());
    }

    // Whether text of the colour lies in the cell of text row `row` (0 the
    // header) and character columns [from, to).
    bool inkIn(const ListForm *list, int row, int from, int to, const QColor &colour) const
    {
        const QFontMetrics m(list->ListText->font());
        const int w = m.horizontalAdvance('0');
        return quelb::toolkit::HasInk(list->ListText->image(), QRect(from * w, row * m.height(), (to - from) * w, m.height()),
                                      colour, list->ListText->backColor());
    }

    int rowsWithInk(const ListForm *list) const
    {
        const QFontMetrics m(list->ListText->font());
        int rows = 0;
        for (int row = 0; (row + 1) * m.height() <= list->ListText->height(); ++row)
            rows += inkIn(list, row, 0, 60, paletteColor(0)) ? 1 : 0;
        return rows;
    }

    std::unique_ptr<quelb::instrument::WJModule> module;
    std::unique_ptr<quelb::instrument::Form1> form;
    int32_t n = 0;
};

TEST_F(SampleList, MarkersAndBitsInTheirColours)
{
    module->TriggerSample = module->CursorX = 0x181;
    module->CursorO = 5000;
    module->ScreenStart = 0x181;
    ListForm *list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Quelb QV List");
    // Row 1: a dark red T, a blank, a dark blue X, a blank.
    EXPECT_TRUE(inkIn(list, 1, 0, 1, paletteColor(4)));
    EXPECT_FALSE(inkIn(list, 1, 1, 2, paletteColor(2)));
    EXPECT_TRUE(inkIn(list, 1, 2, 3, paletteColor(1)));
    // Sample 0x181 = 1000 0001: bit 7 (column 18) and bit 0 in their trace colours.
    EXPECT_TRUE(inkIn(list, 1, 17, 18, bgrColor(module->TraceColors[7])));
    EXPECT_TRUE(inkIn(list, 1, 31, 32, bgrColor(module->TraceColors[0])));
    // The next row has no markers.
    EXPECT_FALSE(inkIn(list, 2, 0, 3, paletteColor(4)));
    EXPECT_FALSE(inkIn(list, 2, 0, 3, paletteColor(1)));

    // The bar: the view start box, then the lines of T, O and X.
    const QImage &bar = list->ListOverview->image();
    const int h = list->ListOverview->height();
    const auto y = [&](int64_t k) { return static_cast<int>(static_cast<double>(k) / n * h); };
    module->TriggerSample = n / 2;
    module->CursorO = n / 4;
    module->CursorX = 3 * (n / 4);
    list->Command3->click();
    EXPECT_EQ(module->ScreenStart, 0);
    EXPECT_EQ(bar.pixelColor(8, 2), QColor(Qt::black));
    EXPECT_EQ(bar.pixelColor(8, y(n / 2)), paletteColor(4));
    EXPECT_EQ(bar.pixelColor(8, y(n / 4)), paletteColor(2));
    EXPECT_EQ(bar.pixelColor(8, y(3 * (n / 4))), paletteColor(1));
}

TEST_F(SampleList, DrawsInTheChosenFamilyWhateverTheMachineMakesOfCourier)
{
    QFont::removeSubstitutions(QStringLiteral("Courier"));
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("DejaVu Serif"));
    quelb::toolkit::ChooseFonts();
    module->TriggerSample = module->ScreenStart = 0x181;
    ListForm *list = open();
    ASSERT_NE(list, nullptr);
    const QFontInfo drawn(list->ListText->font());
    EXPECT_EQ(drawn.family(), "Liberation Mono");
    EXPECT_TRUE(drawn.fixedPitch());
    // The T of row 1 stands in the first cell of the chosen family's grid.
    EXPECT_TRUE(inkIn(list, 1, 0, 1, paletteColor(4)));
    EXPECT_FALSE(inkIn(list, 1, 1, 3, paletteColor(4)));
}

TEST_F(SampleList, ButtonsAndTheEnd)
{
    module->TriggerSample = 300;
    module->CursorX = 400;
    module->CursorO = 500;
    ListForm *list = open();
    const int fullRows = rowsWithInk(list);
    EXPECT_GT(fullRows, 10);
    const struct {
        QPushButton *button;
        int32_t start;
    } cases[] = {{list->Command5, 300}, {list->Command6, 400}, {list->Command7, 500}, {list->Command4, n - 1},
                 {list->Command3, 0}};
    for (const auto &c : cases) {
        c.button->click();
        EXPECT_EQ(module->ScreenStart, c.start) << c.button->text().toStdString();
    }
    // "Up" at the start stays at 0.
    list->ScrollTimerLeft->Press();
    list->ScrollTimerLeft->Release();
    EXPECT_EQ(module->ScreenStart, 0);

    // End: one row when the capture filled the buffer, only the header when not.
    list->Command4->click();
    EXPECT_EQ(rowsWithInk(list), 2);
    module->ValidSamples = n - 10;
    list->Command4->click();
    EXPECT_EQ(rowsWithInk(list), 1);

    // Printing the window.
    list->ListPrint->trigger();
    EXPECT_EQ(services.printJobs.size(), 1);
}

TEST_F(SampleList, HeldDownAcceleratesToItsCeiling)
{
    ListForm *list = open();
    list->ScrollTimerRight->Press();
    EXPECT_EQ(module->ScreenStart, 10);
    int64_t expected = 10;
    for (int tick = 1; tick <= 130; ++tick) {
        const int step = list->ScrollTimerRight->step();
        list->ScrollTimerRight->Tick();
        expected = std::min<int64_t>(expected + step, n - 1);
        ASSERT_EQ(module->ScreenStart, expected) << tick;
        if (tick <= 12) {
            ASSERT_EQ(step, 10) << tick;
        }
    }
    EXPECT_EQ(list->ScrollTimerRight->step(), 65536);
    EXPECT_EQ(module->ScreenStart, n - 1);
    list->ScrollTimerRight->Release();
}

TEST_F(SampleList, BarClickAndDrag)
{
    ListForm *list = open();
    const double h = list->ListOverview->height();
    emit list->ListOverview->mouseDown(1, 5, h / 2);
    EXPECT_EQ(module->ScreenStart, n / 2);
    emit list->ListOverview->mouseMove(1, 5, h / 4);
    EXPECT_EQ(module->ScreenStart, n / 4);
    emit list->ListOverview->mouseMove(1, 5, h * 2); // dragged below the bar: the last sample
    EXPECT_EQ(module->ScreenStart, n - 1);
    emit list->ListOverview->mouseUp(1, 5, h / 4);
    emit list->ListOverview->mouseMove(1, 5, 0);
    EXPECT_EQ(module->ScreenStart, n - 1);

    // An empty buffer: the header, an empty bar, and clicks do nothing.
    module->NumberOfSamples = 0;
    module->ValidSamples = 0;
    list->Command3->click();
    emit list->ListOverview->mouseDown(1, 5, h / 2);
    EXPECT_EQ(module->ScreenStart, 0);
    EXPECT_EQ(rowsWithInk(list), 1);
    EXPECT_EQ(list->ListOverview->image().pixelColor(8, 2), list->ListOverview->backColor());
}

} // namespace
