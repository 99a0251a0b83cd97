// The waveform editor in the signal generator's window, headless: its
// toolbar and menu, and the commands as the buttons run them.
#include "colors.h"
#include "sgdialogs.h"
#include "signalgenerator.h"

#include <QMenu>
#include <QMenuBar>
#include <limits>
#include <vector>

using namespace quelb::siggen;
using quelb::toolkit::paletteColor;
using quelb::toolkit::twips;

// Each editing button must sit on the toolbar row at its left edge, given in twips and converted
// with twips(), be 375 twips square and carry an icon; the tooltip text also labels any failure.
TEST_F(SignalGenerator, EditingToolbarAndMenuInTheirPlaces)
{
    const struct { QToolButton *button; int left; const char *tip; } buttons[] = {
        {form->Command15, 120, ""},
        {form->Command24, 3840, "Set Selection High"},
        {form->Command25, 4200, "Set Selection Low"},
        {form->Command29, 5760, "Copy Selection"},
        {form->Command31, 6120, "Paste at Selection"},
        {form->Command22, 6720, "Zoom and Scroll Waveform"},
        {form->Command23, 7080, "Select Waveform"},
        {form->Command32, 7680, "Select Entire Wave"},
        {form->Command30, 8400, ""},
    };
    for (const auto &b : buttons) {
        EXPECT_EQ(b.button->geometry(), QRect(twips(b.left), 0, twips(375), twips(375))) << b.tip;
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_FALSE(b.button->icon().isNull()) << b.tip;
    }
    EXPECT_EQ(form->Label11->text(), "Edit Control");

    // The form's second top-level menu must hold the eight editing commands in this order, and the
    // first menu must start with the New command, so both indexes are guarded first.
    const QList<QAction *> top = form->menuBar()->actions();
    ASSERT_GE(top.size(), 2);
    EXPECT_EQ(top[0]->menu()->actions().first(), form->MenuNew);
    EXPECT_EQ(top[1]->text(), "Edit Waveform");
    QStringList items;
    for (QAction *item : top[1]->menu()->actions())
        items << item->text();
    EXPECT_EQ(items, QStringList({"Set High Level", "Set Low Level", "Create Clock", "Create Pulses", "Copy Selection",
                                  "Paste Selection", "Select This Waveform", "Undo"}));
}

TEST_F(SignalGenerator, EditCommandsFromButtonsAndMenu)
{
    form->Load();
    uint8_t *wave = module->LogicBuffer;
    ASSERT_NE(wave, nullptr);
    // At start-up the selection is sample 0 of signal 0.
    form->Command25->click();
    // Set Selection Low on the start-up selection clears bit 0 of sample 0 only: 0xFF becomes
    // 0xFE, while sample 1 keeps 0xFF.
    EXPECT_EQ(wave[0], 0xFE);
    EXPECT_EQ(wave[1], 0xFF);
    form->MenuUndo->trigger();
    EXPECT_EQ(wave[0], 0xFF);

    // The two tool buttons switch SelectTool and, with it, the cursor over the traces: an arrow
    // for selecting, a horizontal size cursor for zoom and scroll.
    form->Command23->click();
    EXPECT_TRUE(module->SelectTool);
    EXPECT_EQ(form->Display.Wave[5]->cursor().shape(), Qt::ArrowCursor);
    form->Command22->click();
    EXPECT_FALSE(module->SelectTool);
    EXPECT_EQ(form->Display.Wave[5]->cursor().shape(), Qt::SizeHorCursor);

    // With signal 4 chosen, Select This Waveform stretches the selection to the last sample, and
    // Set Low clears bit 4 throughout: 0xFF & ~0x10 gives 0xEF at both ends.
    module->SelectedChannel = 4;
    form->MenuSelectThis->trigger();
    EXPECT_EQ(module->SelectionEnd, module->NumberOfSamples - 1);
    form->MenuSetLow->trigger();
    EXPECT_EQ(wave[0], 0xEF);
    EXPECT_EQ(wave[module->NumberOfSamples - 1], 0xEF);

    // New: all eight signals high everywhere, the same length, Zoom All; the selection stays.
    module->ScreenStart = 5000;
    // New replaces the buffer, so the pointer is read again. The screen start of -104858 is a
    // tenth of 1048576 (104857.6) rounded, the margin Zoom All leaves before sample 0; the
    // ScreenStart of 5000 set above does not survive.
    form->Command15->click();
    wave = module->LogicBuffer;
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_EQ(std::count(wave, wave + module->NumberOfSamples, 0xFF), module->NumberOfSamples);
    EXPECT_EQ(module->ScreenStart, -104858);
    EXPECT_EQ(module->SelectionEnd, module->NumberOfSamples - 1);
}

TEST_F(SignalGenerator, CopyShowsTheBandOnAllSignalsUntilAPaste)
{
    form->Load();
    showFourColumnsASample(1000);
    module->SelectionStart = 1002;
    module->SelectionEnd = 1004;
    const QColor grey = paletteColor(7), white = form->palette().color(QPalette::Base);
    // Row 14 lies between the high and low levels, where only the band's grey or the white
    // background shows; column 10 falls within sample 1002.
    const int y = 14;
    form->Command29->click();
    EXPECT_EQ(module->ClipboardLength, 3);
    module->RefreshDisplay();
    for (int signal = 0; signal < 8; ++signal)
        EXPECT_EQ(wavePixel(signal, 10, y), grey) << signal;

    form->MenuPaste->trigger();
    EXPECT_EQ(module->SelectionEnd, 1005);
    EXPECT_FALSE(module->HighlightAllChannels);
    module->RefreshDisplay();
    EXPECT_EQ(wavePixel(3, 10, y), grey);
    for (int signal : {0, 2, 4, 7})
        EXPECT_EQ(wavePixel(signal, 10, y), white) << signal;
}

// At 24 Msps a 1 MHz clock has a 24-sample period, 12 high and 12 low; the trace on bit 2 is
// expected to open with 13 low samples and then alternate every 12.
TEST_F(SignalGenerator, CreateClockWritesTheSelectedSignalAndUndoRestoresAll)
{
    form->Load(); // demo mode: 24 Msps, every sample &HFF
    uint8_t *wave = module->LogicBuffer;
    module->SelectedChannel = 2;
    form->Command26->click();
    Clocks &clocks = module->ClocksDialog();
    EXPECT_TRUE(clocks.isVisible());
    EXPECT_EQ(clocks.parentWidget(), nullptr);
    EXPECT_EQ(clocks.windowTitle(), "Create A Clock");
    clocks.entry->setText("1");
    clocks.Op[2]->setChecked(true); // MHz
    clocks.Command1->click();
    // 13 low, then 12 high, 12 low ...; the other signals stay high.
    const auto level = [wave](int32_t i) { return (wave[i] >> 2) & 1; };
    for (int32_t i = 0; i < 13 + 12 * 4; ++i)
        ASSERT_EQ(level(i), i < 13 ? 0 : ((i - 13) / 12 + 1) % 2) << i;
    // Forcing bit 2 back on must give 0xFF, which shows that the other seven signals were left
    // alone.
    EXPECT_EQ(wave[0] | 0x04, 0xFF);
    form->Command30->click();
    EXPECT_EQ(std::count(wave, wave + module->NumberOfSamples, 0xFF), module->NumberOfSamples);

    // An empty entry, inverted: the signal alternates at every sample from high.
    clocks.entry->clear();
    clocks.Invert->setChecked(true);
    clocks.Command1->click();
    EXPECT_EQ((std::vector<int>{level(0), level(1), level(2), level(3)}), (std::vector<int>{1, 0, 1, 0}));
    clocks.Command2->click();
    EXPECT_FALSE(clocks.isVisible());
    form->MenuClock->trigger();
    EXPECT_TRUE(clocks.isVisible());
    EXPECT_TRUE(clocks.Invert->isChecked()) << "hiding keeps the values";
}

// Switching between frequency and period converts the entry: 1000 becomes a period of 1 in ms, and
// going back gives 1 in kHz, with a leading space in the text. The fourth unit, Op[3], is shown
// only in period mode, and a click on the mode already chosen converts nothing.
TEST_F(SignalGenerator, ClockEntryConvertsOnAChangeOfModeOnly)
{
    form->Load();
    Clocks &clocks = module->ClocksDialog();
    clocks.show();
    clocks.entry->setText("1000");
    clocks.Per->click();
    EXPECT_EQ(clocks.entry->text(), " 1");
    EXPECT_TRUE(clocks.Op[2]->isChecked());
    EXPECT_EQ(clocks.Op[2]->text(), "ms");
    EXPECT_TRUE(clocks.Op[3]->isVisible());
    clocks.Per->click(); // already chosen: the entry stays as it is
    EXPECT_EQ(clocks.entry->text(), " 1");
    clocks.Freq->click();
    EXPECT_EQ(clocks.entry->text(), " 1");
    EXPECT_TRUE(clocks.Op[1]->isChecked());
    EXPECT_EQ(clocks.Op[1]->text(), "kHz");
    EXPECT_FALSE(clocks.Op[3]->isVisible());
}

TEST_F(SignalGenerator, CreatePulseBuildsATrainAndMovesTheSelection)
{
    form->Load();
    module->RateCode = 17; // 1 Msps
    uint8_t *wave = module->LogicBuffer;
    const int32_t n = module->NumberOfSamples;
    form->Command32->click();
    form->Command25->click(); // signal 0 low everywhere
    form->MenuPulses->trigger();
    Pulses &pulses = module->PulsesDialog();
    EXPECT_TRUE(pulses.isVisible());
    EXPECT_EQ(pulses.windowTitle(), "Form2");
    module->SelectionStart = 100;
    module->SelectionEnd = 50;
    pulses.PulseWidth->setText("  1.0us");
    pulses.Unit[1]->setChecked(true);
    // The width text "  1.0us" is written back as " 1". Samples 100 and 101 go high and 102 stays
    // low, and both selection ends move to 102, the first sample after the pulse, even though the
    // start was above the end.
    pulses.Command1->click();
    EXPECT_EQ(pulses.PulseWidth->text(), " 1");
    EXPECT_EQ((std::vector<int>{wave[99] & 1, wave[100] & 1, wave[101] & 1, wave[102] & 1}),
              (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(module->SelectionStart, 102);
    EXPECT_EQ(module->SelectionEnd, 102);
    EXPECT_TRUE(pulses.low->isChecked());
    // Undo brings back the pulse's range.
    form->Command30->click();
    EXPECT_EQ(wave[100] & 1, 0);
    EXPECT_EQ(wave[101] & 1, 0);

    // Past the end nothing is written, but the selection still moves on.
    pulses.high->setChecked(true);
    // Starting from the last sample, even sample n - 1 stays low, yet the selection advances two
    // samples to n + 1, past the buffer.
    module->SelectionStart = n - 1;
    pulses.Command1->click();
    EXPECT_EQ(wave[n - 1] & 1, 0);
    EXPECT_EQ(module->SelectionStart, n + 1);
    // A huge duration: the ends stop at the 32-bit limit.
    module->SelectionStart = 10;
    // With 1e9 in Unit[3], sample 10 is expected to stay low while the selection start is held at
    // INT32_MAX.
    pulses.PulseWidth->setText("1e9");
    pulses.Unit[3]->setChecked(true);
    pulses.Command1->click();
    EXPECT_EQ(wave[10] & 1, 0);
    EXPECT_EQ(module->SelectionStart, std::numeric_limits<int32_t>::max());
}
