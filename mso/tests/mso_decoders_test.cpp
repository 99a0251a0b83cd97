// The mixed-signal window's secondary windows: its View menu, and each
// decoder window and the sample list on a capture of the simulated pod,
// against the logic analyzer's window on the same capture.
#include "mso_fixture.h"

#include "colors.h"
#include "drawntext.h"
#include "decoderframe.h"
#include "decoderwindows.h"
#include "listform.h"
#include "usbwindow.h"

#include "podsim/usb_traffic.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <span>

using namespace quelb::decoders;
using quelb::toolkit::paletteColor;

namespace {

// Counts every RefreshDisplay call and then forwards to the base, so drawing still happens while
// the USB test checks that one decode causes exactly one redraw.
class CountingMso : public MsoModule {
public:
    using MsoModule::MsoModule;
    void RefreshDisplay() override
    {
        ++redraws;
        MsoModule::RefreshDisplay();
    }
    int redraws = 0;
};

// Returns an empty array when the file cannot be opened, so a missing "temp.fil" makes the
// comparisons fail instead of throwing.
QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MsoWindows : public Mso {
protected:
    // The program on a built-in scene at 24 Msps, its windows installed.
    void start(const char *scene)
    {
        // The form is built on *module, so it is released before the module and never refers to a
        // freed one when start runs a second time.
        form.reset();
        module.reset();
        sim = podsim::install(podsim::loadScene(scene));
        ASSERT_TRUE(sim);
        streamAsFastAsRead();
        // Stored rates let the program start without measuring the pod's speed.
        store("Rate", " 247");
        store("MaxRate", " 247");
        auto counting = std::make_unique<CountingMso>(services);
        // Keep a typed pointer before ownership moves into module; redraws() reads the count
        // through it.
        counting_ = counting.get();
        module = std::move(counting);
        form = std::make_unique<MsoForm>(*module);
        // Stopped before Load so that only pollToEnd drives the capture and no timer tick runs in
        // between.
        form->Timer2.stop();
        // Installed before Load with the mixed-signal edition; the View menu entries and window
        // holders tested below come from this call.
        installDecoderWindows(*form, *module, Edition::MixedSignal);
        form->Load();
        ASSERT_FALSE(module->DemoMode);
    }

    void capture()
    {
        // Starts a capture through the Run button, then polls until it ends; a capture that does
        // not finish within the deadline fails the test here.
        form->Mso().Run().Command1Click();
        ASSERT_TRUE(pollToEnd());
        ASSERT_TRUE(module->DataValid);
        module->CursorX = 0; // the whole buffer
    }

    int redraws() const { return counting_->redraws; }

    template <typename Window> Window *open(QAction *entry, quelb::toolkit::ModelessWindow *windows)
    {
        // Triggering the entry makes the holder create or show its window; qobject_cast gives null
        // if the window is missing or of another type, which the tests assert against.
        entry->trigger();
        return qobject_cast<Window *>(windows->window());
    }

    // Decodes in a window; "temp.fil" and the text box afterwards.
    struct Output {
        QByteArray file;
        QString shown;
    };
    static Output decode(DecoderWindow &window)
    {
        // The click decodes before returning, so the file and text box can be read straight after
        // it.
        window.Command1->click();
        return {fileBytes("temp.fil"), window.Text1->toPlainText()};
    }

    CountingMso *counting_ = nullptr;
};

TEST_F(MsoWindows, ViewMenuHasNoPs2EntryAndTheLowSpeedUsbWindow)
{
    start("mso");
    QMenu *view = nullptr;
    // The View menu is found by its caption; if no entry matches, view stays null and the
    // assertion below stops the test.
    for (QAction *entry : form->menuBar()->actions())
        if (entry->text() == "View")
            view = entry->menu();
    ASSERT_NE(view, nullptr);
    QStringList entries;
    for (const QAction *entry : view->actions())
        entries << entry->text();
    // The exact order is checked, and there is no PS/2 entry, so the mixed-signal edition adds no
    // window for it.
    EXPECT_EQ(entries, QStringList({"List", "Async Serial Decoder", "SPI Decoder", "Two-Wire Serial Decoder",
                                    "Low-Speed USB Decoder"}));
    EXPECT_EQ(form->PS2Decode, nullptr);

    const struct {
        QAction *entry;
        quelb::toolkit::ModelessWindow *windows;
        const char *caption;
    } cases[] = {{form->ListMenu, form->ListForm, "Quelb WJ Sample List Display"},
                 {form->MenuSerial, form->SerialDecode, "Serial Bus Decoder"},
                 {form->SPIDecode, form->SPI, "SPI Decoder"},
                 {form->I2CMenu, form->I2CDecode, "Serial Bus Decoder"},
                 {form->USBDecode, form->USB, " "}};
    // Each entry must create its window with the expected caption; the USB window's caption is a
    // single space.
    for (const auto &c : cases) {
        c.entry->trigger();
        ASSERT_NE(c.windows->window(), nullptr) << c.caption;
        EXPECT_EQ(c.windows->window()->windowTitle(), c.caption);
    }
    EXPECT_FALSE(form->PS2->available());
}

TEST_F(MsoWindows, SerialDecoderIsTheLogicAnalyzers)
{
    start("serial");
    capture();
    // The logic analyzer's SerialDecode is built directly on the same module, so both decoders
    // read the same capture and must give identical file and text.
    auto *mso = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    ASSERT_NE(mso, nullptr);
    const Output ours = decode(*mso);
    // The logic bytes of the two-byte samples, in order.
    EXPECT_TRUE(ours.file.startsWith("'Q' = 0x51\r\n'u' = 0x75\r\n'e' = 0x65\r\n'l' = 0x6C\r\n'b' = 0x62\r\n"));
    SerialDecode la(*module, form.get());
    const Output theirs = decode(la);
    EXPECT_EQ(ours.file, theirs.file);
    EXPECT_EQ(ours.shown, theirs.shown);
    // Decoding leaves the view at the buffer's start.
    EXPECT_EQ(module->ScreenStart, 0);
}

TEST_F(MsoWindows, TwoWireDecoderWritesBytesWithoutPrefixAndHasNoJustData)
{
    start("i2c");
    capture();
    auto *mso = open<I2CDecode>(form->I2CMenu, form->I2CDecode);
    ASSERT_NE(mso, nullptr);
    // The two-wire window has neither the JustData control nor any check box.
    EXPECT_EQ(mso->JustData, nullptr);
    EXPECT_TRUE(mso->findChildren<QCheckBox *>().isEmpty());
    const Output ours = decode(*mso);
    EXPECT_TRUE(ours.file.contains("\r\nSTART\r\nA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n 0\r\n ACK\r\n"
                                   "10\r\n ACK\r\n"));
    I2CDecode la(*module, form.get());
    const Output theirs = decode(la);
    // Different files prove the logic analyzer writes "0x", so stripping it is a real comparison;
    // e.g. "0x50" becomes "50".
    EXPECT_NE(ours.file, theirs.file);
    EXPECT_EQ(ours.file, QByteArray(theirs.file).replace("0x", ""));
    EXPECT_EQ(ours.shown, QString(theirs.shown).remove("0x"));
}

TEST_F(MsoWindows, SpiDecoderSelectsLinesZeroToThreeAndShortensItsRows)
{
    start("spi");
    capture();
    auto *mso = open<SPI>(form->SPIDecode, form->SPI);
    ASSERT_NE(mso, nullptr);
    EXPECT_EQ(mso->SSsignal->count(), 8);
    EXPECT_EQ(mso->SSsignal->findText("None"), -1);
    EXPECT_EQ(mso->SSsignal->currentIndex(), 0);
    EXPECT_EQ(mso->SCKsignal->currentIndex(), 1);
    EXPECT_EQ(mso->SOsignal->currentIndex(), 2);
    EXPECT_EQ(mso->SIsignal->currentIndex(), 3);
    const Output ours = decode(*mso);
    EXPECT_TRUE(ours.file.contains("SDO: 9F 00 00 00 03 00 10 00 \r\nSDI: FF EF 40 18 FF FF FF FF \r\n\r\n"));
    SPI la(*module, form.get());
    la.SSsignal->setCurrentIndex(0);
    const Output theirs = decode(la);
    // The logic analyzer's rows begin with an empty line and their time.
    const QRegularExpression stamp("\r\n[^\r\n]*\r\nSDO: ");
    EXPECT_NE(ours.file, theirs.file);
    EXPECT_EQ(QString::fromLatin1(ours.file), QString::fromLatin1(theirs.file).replace(stamp, "SDO: "));
}

TEST_F(MsoWindows, SampleListDrawsTheOCursorInDarkCyanAndPrintsNothing)
{
    start("mso");
    capture();
    const int32_t n = module->NumberOfSamples;
    // Cursors and trigger at distinct fractions of the buffer so each marker lands in its own
    // place.
    module->CursorO = n / 2;
    module->CursorX = n / 4;
    module->TriggerSample = n / 8;
    module->ScreenStart = n / 2 - 1;
    auto *mso = open<ListForm>(form->ListMenu, form->ListForm);
    ASSERT_NE(mso, nullptr);
    ListForm la(*module, form.get());
    // Same size, so the two images can be compared pixel by pixel.
    la.resize(mso->size());
    mso->FillSampleList();
    la.FillSampleList();

    // The texts differ only in the O marker's cell (row 2, column 1).
    const QImage &ours = mso->ListText->image(), &theirs = la.ListText->image();
    ASSERT_EQ(ours.size(), theirs.size());
    const QFontMetrics m(mso->ListText->font());
    // One digit wide and one line high, one digit in from the left and two lines down: the
    // character cell at column 1, row 2.
    const QRect cell(m.horizontalAdvance('0'), 2 * m.height(), m.horizontalAdvance('0'), m.height());
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            if (!cell.contains(x, y)) {
                // ASSERT stops at the first differing pixel, which the message reports as x,y.
                ASSERT_EQ(ours.pixel(x, y), theirs.pixel(x, y)) << x << "," << y;
            }
        }
    const QColor back = mso->ListText->backColor();
    // Ours draws the O marker in palette colour 3 and the logic analyzer in colour 2.
    EXPECT_TRUE(quelb::toolkit::HasInk(ours, cell, paletteColor(3), back));
    EXPECT_TRUE(quelb::toolkit::HasInk(theirs, cell, paletteColor(2), back));
    // The bar's O line likewise.
    const int y = static_cast<int>(0.5 * mso->ListOverview->height());
    EXPECT_EQ(mso->ListOverview->image().pixelColor(8, y), paletteColor(3));
    EXPECT_EQ(la.ListOverview->image().pixelColor(8, y), paletteColor(2));

    // The sample list's print entry adds no print job here, while the logic analyzer's adds one.
    mso->ListPrint->trigger();
    EXPECT_TRUE(services.printJobs.isEmpty());
    la.ListPrint->trigger();
    EXPECT_EQ(services.printJobs.size(), 1);
}

TEST_F(MsoWindows, LowSpeedUsbWindowDecodesAPacketPerLineAndRedraws)
{
    start("mso");
    capture();
    // A setup stage on lines 2 (D+) and 3 (D-) in the capture's logic bytes.
    using namespace podsim::usb;
    Traffic bus(Speed::Low);
    // A low-speed SETUP token, an eight-byte DATA0, ACK, then an IN to address 2, endpoint 1 with
    // DATA1 and ACK, each group after 20 µs of idle.
    bus.idle(20e-6).token(pid::Setup, 0, 0).data(pid::Data0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00});
    bus.handshake(pid::Ack).idle(20e-6).token(pid::In, 2, 1).data(pid::Data1, {0x89, 0x00}).handshake(pid::Ack);
    bus.sampleInto(std::span(module->LogicBuffer, static_cast<size_t>(module->NumberOfSamples)), 24e6, 2, 3,
                   0.25 / 24e6);

    auto *usb = open<USB>(form->USBDecode, form->USB);
    ASSERT_NE(usb, nullptr);
    // The low-speed window has no FS, SOF or Addr controls.
    EXPECT_EQ(usb->FS, nullptr);
    EXPECT_EQ(usb->SOF, nullptr);
    EXPECT_EQ(usb->Addr, nullptr);
    EXPECT_EQ(usb->Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The text box keeps its width when the window is widened by 200 pixels, and it never shows a
    // horizontal scroll bar.
    const int width = usb->Text1->width();
    usb->resize(usb->width() + 200, usb->height());
    EXPECT_EQ(usb->Text1->width(), width);

    // D+ and D- chosen to match the lines the traffic was sampled onto.
    usb->DPlus->setCurrentIndex(2);
    usb->DMinus->setCurrentIndex(3);
    // An arbitrary view start, checked afterwards to show that decoding does not move it.
    module->ScreenStart = 777;
    const int before = redraws();
    const Output out = decode(*usb);
    // One packet per line, with a blank line after each transaction; the SETUP line is followed by
    // the decoded request.
    const QByteArray expected = "SETUP  Add: 0   EndPoint: 0 \r\nGET DESCRIPTOR DEVICE Length: 64 \r\n"
                                "DATA0 80 06 00 01 00 00 40 00 \r\nACK \r\n\r\n"
                                "IN  Add: 2   EndPoint: 1 \r\nDATA1 89 00 \r\nACK \r\n\r\n";
    EXPECT_EQ(out.file, expected);
    // The text box shows the two header lines, then the file text as formatted by boxText.
    EXPECT_EQ(out.shown, "Decoding USB serial bus transactions between the X1 and X2 cursors.\nPlease wait...\n" +
                             boxText(expected.toStdString()));
    EXPECT_EQ(usb->Status->text(), "Complete");
    // Exactly one redraw per decode.
    EXPECT_EQ(redraws(), before + 1);
    EXPECT_EQ(module->ScreenStart, 777);
}

} // namespace
