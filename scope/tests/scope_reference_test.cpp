// The menu "Reference": a saved trace shown under the live one.
#include "scope_fixture.h"

#include "analogscale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <functional>

namespace {

// Wide is turned off, so each trace is one pixel thick and the pixel masks compare line for line.
class ScopeReference : public Scope {
protected:
    void SetUp() override
    {
        Scope::SetUp();
        open();
        form->Wide->setChecked(false);
    }
    void signal(const std::function<uint8_t(int32_t)> &count)
    {
        for (int32_t i = 0; i < module->NumberOfSamples; ++i)
            module->ScopeBuffer[i] = count(i);
    }
    // Clears ChangePending, refreshes, and returns the trace's picture.
    QImage redraw()
    {
        module->ChangePending = false;
        module->RefreshDisplay();
        return form->Analog.Wave8->image();
    }
    void settings(int voltsIndex, int offset)
    {
        module->VoltsDivIndex = voltsIndex;
        form->Ch1Offset->setValue(offset);
    }
    // Builds a one-bit image with a 1 wherever the picture has exactly this colour; count adds up
    // those bits.
    static QImage mask(const QImage &image, const QColor &colour)
    {
        QImage m(image.size(), QImage::Format_Mono);
        m.fill(0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    m.setPixel(x, y, 1);
        return m;
    }
    static int count(const QImage &m)
    {
        int n = 0;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                n += m.pixelIndex(x, y);
        return n;
    }
    static const QColor cyan, green;
};
const QColor ScopeReference::cyan(0, 255, 255);
const QColor ScopeReference::green(0, 255, 0);

// Keeps the live green pixels for four volts and offset settings, saves the reference, flattens
// the signal to 30, and at each setting checks that every cyan pixel lies on the old green trace
// and no old green pixel turned black.
TEST_F(ScopeReference, SavedTraceShowsPixelForPixelUnderEverySettingAfterTheSignalChanged)
{
    // Several samples per column, as the reference keeps them; a period of 150 columns.
    module->SetTimebase(6);
    ASSERT_GT(module->ScaleP, 4);
    // With more than 4 samples per column, 150 × ScaleP samples make one period of 150 columns;
    // the sine swings 70 around 130, from 60 to 200.
    const double period = 150 * module->ScaleP;
    signal([period](int32_t i) { return static_cast<uint8_t>(130 + std::lround(70 * std::sin(i * 6.283 / period))); });
    struct Setting {
        int volts, offset;
    } const cases[] = {{7, 0}, {0, 0}, {7, 30}, {1, -25}};
    std::vector<QImage> live;
    for (const Setting &s : cases) {
        settings(s.volts, s.offset);
        live.push_back(mask(redraw(), green));

    }
    form->SaveRef->trigger();
    EXPECT_FALSE(form->ShowRef->isChecked()) << "saving shows nothing";
    // Saving alone draws no cyan pixel.
    EXPECT_EQ(count(mask(redraw(), cyan)), 0);

    signal([](int32_t) { return uint8_t{30}; });
    form->ShowRef->trigger();
    ASSERT_TRUE(form->ShowRef->isChecked());
    for (size_t k = 0; k < live.size(); ++k) {
        settings(cases[k].volts, cases[k].offset);
        const QImage shown = redraw();
        const QImage reference = mask(shown, cyan);
        // More than 200 cyan pixels keeps an empty reference from passing the subset checks.
        EXPECT_GT(count(reference), 200) << k;
        int outside = 0, lost = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                outside += reference.pixelIndex(x, y) && !live[k].pixelIndex(x, y);
                // Under the reference only the lines drawn after it may cover it.
                lost += live[k].pixelIndex(x, y) && shown.pixelColor(x, y) == QColor(Qt::black);
            }
        EXPECT_EQ(outside, 0) << k;
        EXPECT_EQ(lost, 0) << k;
    }
}

// With no QVref.txt, every reference column reads count 0, and SampleToScreenY puts count 0 on the
// row three quarters down, h × 0.75.
TEST_F(ScopeReference, ShowWithoutAFileIsAFlatLineAtCountZeroAndASecondShowUnchecks)
{
    signal([](int32_t) { return uint8_t{200}; });
    form->ShowRef->trigger();
    EXPECT_TRUE(form->ShowRef->isChecked());
    const QImage shown = redraw();
    const int w = form->Analog.Wave8->width(), h = form->Analog.Wave8->height();
    const auto row = static_cast<int>(quelb::mso::SampleToScreenY(0, 5, 0, static_cast<int16_t>(h), 8));
    ASSERT_EQ(row, static_cast<int>(h * 0.75));
    const QImage reference = mask(shown, cyan);
    int onRow = 0;
    for (int x = 0; x < w; ++x)
        onRow += reference.pixelIndex(x, row);
    EXPECT_GE(onRow, w - 20) << "from column 1 to the edge, but for the marks over it";
    EXPECT_LE(count(reference), onRow + 2) << "nothing else but the two end dots";

    // The second click unchecks the item and still reads the file.
    QFile file("QVref.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2000 lines of min 100 and max 150: the second trigger still loads them, as max[1999] shows,
    // yet unchecks the item, so nothing cyan is drawn.
    for (int i = 0; i < 2000; ++i)
        file.write("100,150\r\n");
    file.close();
    form->ShowRef->trigger();
    EXPECT_FALSE(form->ShowRef->isChecked());
    EXPECT_EQ(module->RefColumns.max[1999], 150);
    EXPECT_EQ(count(mask(redraw(), cyan)), 0);
}

// Saves a flat 150 with the view centred so every column holds samples, widens the window by 300
// pixels, and expects cyan only over the saved columns.
TEST_F(ScopeReference, WideningShowsTheReferenceOnlyOverTheColumnsItWasSavedFrom)
{
    form->show();
    QCoreApplication::processEvents();
    settings(7, 0);
    signal([](int32_t) { return uint8_t{150}; });
    module->CenterDisplayOn(module->NumberOfSamples / 2);   // samples across the whole trace
    redraw();
    const int saved = form->Analog.Wave8->width();
    form->SaveRef->trigger();
    form->ShowRef->trigger();
    signal([](int32_t) { return uint8_t{30}; });

    form->resize(form->width() + 300, form->height());
    QCoreApplication::processEvents();
    // The resize starts the window's timers, so they are stopped again and the test's redraw is
    // the only one.
    stopTimers();
    const QImage reference = mask(redraw(), cyan);
    ASSERT_EQ(reference.width(), saved + 300);
    int kept = 0, beyond = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            (x < saved ? kept : beyond) += reference.pixelIndex(x, y);
    EXPECT_GT(kept, saved - 20);
    EXPECT_EQ(beyond, 0);
    form->hide();
}

// The file always has 2000 lines ending in CR LF, so splitting on LF gives 2001 pieces, the last
// one empty; columns at or past the trace width are written as 256,256.
TEST_F(ScopeReference, FileAlwaysHoldsTwoThousandColumnsAndAFailedSaveKeepsEverything)
{
    signal([](int32_t) { return uint8_t{90}; });
    redraw();
    const int w = form->Analog.Wave8->width();
    ASSERT_LT(w, 2000);
    form->SaveRef->trigger();
    QFile file("QVref.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_EQ(lines.size(), 2001);
    EXPECT_EQ(lines[static_cast<qsizetype>(w / 2)], "90,90\r");
    EXPECT_EQ(lines[static_cast<qsizetype>(w)], "256,256\r") << "beyond the trace";
    EXPECT_EQ(lines[1999], "256,256\r");
    // The module's copy matches the value written to the file.
    EXPECT_EQ(module->RefColumns.min[static_cast<size_t>(w / 2)], 90);

    // A folder in the file's place: nothing is said, the reference stays.
    signal([](int32_t) { return uint8_t{10}; });
    redraw();
    // Putting a directory where the file was makes the next write fail.
    ASSERT_TRUE(QFile::remove("QVref.txt"));
    ASSERT_TRUE(QDir().mkdir("QVref.txt"));
    form->SaveRef->trigger();
    // Still 90, not 10: the failed save left the columns in memory as they were.
    EXPECT_EQ(module->RefColumns.min[static_cast<size_t>(w / 2)], 90);
    EXPECT_TRUE(services.messages.isEmpty());
}

} // namespace
