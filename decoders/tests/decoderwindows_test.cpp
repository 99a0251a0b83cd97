// The decoder windows of the logic analyzer, end to end: a capture of each
// built-in protocol scene on the simulated pod, the window opened from the
// View menu, the decode and what it leaves behind.
#include "decodecore/decoders.h"
#include "decoderwindows.h"
#include "form1.h"
#include "captureview.h"
#include "colors.h"
#include "timetext.h"
#include "wait.h"
#include "windowtest.h"
#include "wjmodule.h"

#include "podsim/capture.h"
#include "podsim/protocols.h"
#include "podsim/sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace quelb::decoders;
using quelb::toolkit::paletteColor;
namespace decode = quelb::decode;

namespace {

// Reads a whole file; a file that cannot be opened reads as empty, so an absent temp.fil compares
// equal to an empty QByteArray.
QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the text box shows of bytes: CR LF, lone CR and lone LF break lines.
QString shown(QByteArray bytes)
{
    // The CR LF pairs must be folded first; folding lone CRs first would turn each "\r\n" into two
    // line breaks, e.g. "a\r\nb" into "a\n\nb".
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return QString::fromLatin1(bytes);
}

class DecoderWindows : public quelb::toolkit::WindowTest {
protected:
    // The window form goes before the module it refers to, and the pod's capture model is reset
    // before the pod is uninstalled, so the next test starts without a scene.
    void TearDown() override
    {
        form.reset();
        module.reset();
        if (sim) {
            podsim::setCaptureModel({});
            podsim::uninstall();
        }
        WindowTest::TearDown();
    }

    // The logic analyzer on a built-in scene (none: demo mode), rates known.
    void start(const char *scene)
    {
        // With a scene, the simulated pod is installed and its captures are paced as fast as they
        // are read.
        if (scene) {
            sim = podsim::install(podsim::loadScene(scene));
            ASSERT_TRUE(sim);
            podsim::CaptureModel model;
            model.pacing = podsim::Pacing::AsFastAsRead;
            podsim::setCaptureModel(model);
        }
        // Both rates are stored in the program's settings before the module is made, so every test
        // starts from the same known rate.
        QSettings settings("quelb", "quelbqvla");
        settings.setValue("Startup/Rate", " 247");
        settings.setValue("Startup/MaxRate", " 247");
        module = std::make_unique<quelb::instrument::WJModule>(services, "quelbqvla");
        form = std::make_unique<quelb::instrument::Form1>(*module);
        installDecoderWindows(*form, *module);
        form->Load();
        // Without a scene the module must end in demo mode, and with one it must not.
        ASSERT_EQ(module->DemoMode, scene == nullptr);
    }

    void capture()
    {
        // Starts an acquisition and calls the run timer's handler by hand, polling every 10 ms
        // until capturing stops or 60 seconds pass.
        form->Acquisition.Command1->click();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (module->Capturing && std::chrono::steady_clock::now() < deadline) {
            form->Parts().Run().Timer1Timer();
            if (module->Capturing)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A capture still running at the deadline, or one that left no valid data, fails the test
        // here.
        ASSERT_FALSE(module->Capturing);
        ASSERT_TRUE(module->DataValid);
    }

    template <typename Window> Window *open(QAction *entry, quelb::toolkit::ModelessWindow *windows)
    {
        // Triggering the menu entry makes the window through its factory; the cast gives null if
        // the window is of another type.
        entry->trigger();
        return qobject_cast<Window *>(windows->window());
    }

    // The core on the captured buffer, as the window should have run it.
    template <typename Options, typename Core> std::string expected(Core core, const Options &options)
    {
        // Runs the decoder core directly over samples 0 to NumberOfSamples - 1 of the module's
        // buffer, with times formatted at the module's rate code, so its text can be compared byte
        // for byte with what the window wrote.
        decode::StringSink sink;
        decode::DecodeCallbacks cb;
        cb.timeText = [this](int64_t s) {
            return quelb::display::FormatTime(*module, module->RateCode, static_cast<int32_t>(s));
        };
        core(decode::SampleSpan{module->LogicBuffer, module->LogicBufferSamples},
             decode::DecodeRange{0, module->NumberOfSamples - 1}, options, cb, sink);
        return sink.text();
    }

    bool barFilledAt(const DecoderWindow *w, int x) const
    {
        // The bar counts as filled at x when the pixel in its middle row there has the fill
        // colour.
        return w->Progress->image().pixelColor(x, w->Progress->height() / 2) == paletteColor(4);
    }

    void expectComplete(const DecoderWindow *w, const QByteArray &file, const QString &header)
    {
        // A finished decode shows Complete on its background. The text box shows the header, the
        // wait line and the file as the box renders it, the view returns to sample 0 and Decode is
        // enabled again.
        EXPECT_EQ(w->Status->text(), "Complete");
        EXPECT_EQ(w->Status->palette().color(w->Status->backgroundRole()), paletteColor(10));
        EXPECT_EQ(w->Text1->toPlainText(), header + "\nPlease wait...\n" + shown(file));
        EXPECT_EQ(module->ScreenStart, 0);
        EXPECT_TRUE(w->Command1->isEnabled());
    }

    // Set only when a scene was installed; TearDown uses it to decide whether to uninstall the
    // pod.
    std::shared_ptr<podsim::Sim> sim;
    std::unique_ptr<quelb::instrument::WJModule> module;
    std::unique_ptr<quelb::instrument::Form1> form;
};

TEST_F(DecoderWindows, SerialSceneDecodesItsText)
{
    start("serial");
    capture();
    // The label is changed after the capture and before the window opens, and the window's signal
    // list shows it as its first entry.
    form->SignalLabel[0]->setText("RXD");
    auto *w = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Serial Bus Decoder");
    EXPECT_EQ(w->Status->text(), "Ready");
    EXPECT_EQ(w->Status->palette().color(w->Status->backgroundRole()), paletteColor(10));
    EXPECT_EQ(w->signal->itemText(0), "RXD");
    EXPECT_EQ(w->signal->count(), 8);
    // A value other than 0 is set before the decode, so expectComplete's check of ScreenStart
    // proves that the decode moved the view.
    module->ScreenStart = 12345;
    w->Command1->click();

    const QByteArray file = fileBytes("temp.fil");
    decode::SerialOptions o;
    // The file must equal the core's output exactly; the spot checks that follow pin down parts of
    // the scene's text.
    EXPECT_EQ(file.toStdString(), expected(&decode::decodeSerial, o));
    EXPECT_TRUE(file.startsWith("'Q' = 0x51\r\n'u' = 0x75\r\n'e' = 0x65\r\n'l' = 0x6C\r\n'b' = 0x62\r\n' ' = 0x20\r\n"));
    EXPECT_TRUE(file.contains("'0' = 0x30\r\n' ' = 0x20\r\n'a' = 0x61\r\n't' = 0x74\r\n"));
    // Control characters are written raw between the quotes, so the scene's carriage return and
    // line feed break lines inside the file itself.
    EXPECT_TRUE(file.contains("'\r' = 0x0D\r\n'\n' = 0x0A\r\n'Q' = 0x51\r\n"));
    expectComplete(w, file, "Decoding Asynchronous serial bus transactions between the X1 and X2 cursors.");
    // The search ran to the range's end: the bar is full.
    EXPECT_TRUE(barFilledAt(w, 1));
    EXPECT_TRUE(barFilledAt(w, w->Progress->width() - 2));
    // No message box was raised at any point in the decode.
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(DecoderWindows, TwoWireSceneDecodesTheWriteAndTheRead)
{
    start("i2c");
    capture();
    auto *w = open<I2CDecode>(form->I2CMenu, form->I2CDecode);
    ASSERT_NE(w, nullptr);
    // SCL defaults to signal 1 and SDA to signal 0, the bit the busy search below tests.
    EXPECT_EQ(w->sclcombo->currentIndex(), 1);
    EXPECT_EQ(w->sdacombo->currentIndex(), 0);
    w->Command1->click();
    const QByteArray file = fileBytes("temp.fil");
    EXPECT_EQ(file.toStdString(), expected(&decode::decodeI2c, decode::I2cOptions{}));
    EXPECT_TRUE(file.contains("\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n0x 0\r\n ACK\r\n"
                              "0x10\r\n ACK\r\n0x51\r\n ACK\r\n0x56\r\n ACK\r\n\r\nSTOP\r\n"
                              "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n0x10\r\n ACK\r\n"
                              "\r\nSTART\r\n0xA1 Control Byte: Slave Address 50 Read\r\n ACK\r\n0x51\r\n ACK\r\n"
                              "0x56\r\n NACK\r\n\r\nSTOP\r\n"));
    expectComplete(w, file, "Decoding I2C serial bus transactions between the X1 and X2 cursors");
    EXPECT_TRUE(barFilledAt(w, w->Progress->width() - 1)); // RangeEnd + 1, clipped

    // A range that starts while the bus is busy is refused below the header.
    int32_t busy = 1;
    // Walks on from sample 1 while bit 0 is set and stops at the first sample where it is clear,
    // which becomes the range start.
    while (module->LogicBuffer[busy] & 1) // SDA low: inside a transaction
        ++busy;
    module->CursorX = busy;
    // The range runs 20000 samples on from that start.
    module->CursorO = busy + 20000;
    w->Command1->click();
    // A refused decode leaves no content in temp.fil and puts the refusal under the header and
    // wait lines. It still moves the view to the range start and still ends as Complete.
    EXPECT_EQ(fileBytes("temp.fil"), QByteArray());
    EXPECT_EQ(w->Text1->toPlainText(),
              "Decoding I2C serial bus transactions between the X1 and X2 cursors\nPlease wait...\n"
              "Start of selection must be during bus idle time.  Please place cursor during bus idle time.\n");
    EXPECT_EQ(module->ScreenStart, busy);
    EXPECT_EQ(w->Status->text(), "Complete");
}

TEST_F(DecoderWindows, SpiSceneWithItsSelectLine)
{
    start("spi");
    capture();
    auto *w = open<SPI>(form->SPIDecode, form->SPI);
    ASSERT_NE(w, nullptr);
    // The select line starts at None, one of nine entries; choosing index 0 makes signal 0 the
    // select line, matching ssMask 1 in the expected options.
    EXPECT_EQ(w->SSsignal->currentText(), "None");
    EXPECT_EQ(w->SSsignal->count(), 9);
    w->SSsignal->setCurrentIndex(0);
    w->Command1->click();
    const QByteArray file = fileBytes("temp.fil");
    decode::SpiOptions o;
    o.ssMask = 1;
    EXPECT_EQ(file.toStdString(), expected(&decode::decodeSpi, o));
    EXPECT_TRUE(file.contains("\r\nSDO: 9F 00 00 00 03 00 10 00 \r\nSDI: FF EF 40 18 FF FF FF FF \r\n\r\n"));
    EXPECT_TRUE(file.contains("s\r\nSDO: 00 00 00 00 9F 00 00 00 \r\nSDI: 51 56 0D 0A FF EF 40 18 \r\n\r\n"));
    expectComplete(w, file, "Decoding SPI serial bus transactions between the X1 and X2 cursors.");
}

TEST_F(DecoderWindows, Ps2SceneKeysAndTheLedCommand)
{
    start("ps2");
    capture();
    auto *w = open<PS2>(form->PS2Decode, form->PS2);
    ASSERT_NE(w, nullptr);
    w->Command1->click();
    const QByteArray file = fileBytes("temp.fil");
    EXPECT_EQ(file.toStdString(), expected(&decode::decodePs2, decode::Ps2Options{}));
    QStringList frames;
    // Lines longer than 10 bytes count as frames; their first ten characters are dropped and the
    // rest trimmed, leaving texts such as "Device: 15" or "Host:   ED".
    for (const QByteArray &line : file.split('\n'))
        if (line.size() > 10)
            frames << QString::fromLatin1(line.mid(10)).trimmed();
    EXPECT_EQ(frames.mid(0, 19).join(','),
              "Device: 15,Device: F0,Device: 15,Device: 3C,Device: F0,Device: 3C,Device: 24,Device: F0,Device: 24,"
              "Device: 4B,Device: F0,Device: 4B,Device: 32,Device: F0,Device: 32,Host:   ED,Device: FA,"
              "Host:   02,Device: FA");
    expectComplete(w, file, "Decoding PS2 serial bus transactions between the X and O cursors.");
}

TEST_F(DecoderWindows, DemoModeWritesTheCannedLinesAndAppends)
{
    start(nullptr);
    auto *serial = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    // Demo mode needs no capture; the decode writes the canned serial text.
    serial->Command1->click();
    const QByteArray file = fileBytes("temp.fil");
    EXPECT_EQ(file.toStdString(), decode::serialDemoText());
    // A second decode appends to the text box rather than replacing it, so the box holds the file
    // twice, with no header above either copy.
    serial->Command1->click();
    EXPECT_EQ(serial->Text1->toPlainText(), shown(file) + shown(file));
    // In demo mode the bar is left unfilled.
    EXPECT_FALSE(serial->Progress->image().pixelColor(1, 2) == paletteColor(4));
    EXPECT_EQ(serial->Status->text(), "Complete");

    auto *i2c = open<I2CDecode>(form->I2CMenu, form->I2CDecode);
    i2c->Command1->click();
    EXPECT_EQ(fileBytes("temp.fil").toStdString(), decode::i2cDemoText());
    // Unlike serial, the I2C window's first demo decode shows its header and wait line above the
    // canned text.
    EXPECT_EQ(i2c->Text1->toPlainText(), "Decoding I2C serial bus transactions between the X1 and X2 cursors\n"
                                         "Please wait...\n" +
                                             shown(QByteArray::fromStdString(decode::i2cDemoText())));
    auto *ps2 = open<PS2>(form->PS2Decode, form->PS2);
    ps2->Command1->click();
    // The PS2 demo file carries the header and wait line itself, with CR LF endings and naming the
    // X1 and X2 cursors, followed by canned lines that begin with 'Q' = 0x51.
    EXPECT_TRUE(fileBytes("temp.fil").startsWith(
        "Decoding PS2 serial bus transactions between the X1 and X2 cursors.\r\nPlease wait...\r\n'Q' = 0x51"));
}

// A serial capture of `characters` characters put into the module's buffer.
class LongOutput : public DecoderWindows {
protected:
    // The module's own buffer goes back before the window closes.
    void TearDown() override
    {
        // The buffer is restored only when load swapped it in, so the module never keeps a pointer
        // into the test's vector after it is freed.
        if (module && own) {
            module->LogicBuffer = own;
            module->LogicBufferSamples = ownSamples;
        }
        DecoderWindows::TearDown();
    }

    void load(int characters)
    {
        // The module's own buffer is saved only on the first load, so repeated loads do not record
        // a test vector in its place.
        if (!own) {
            own = module->LogicBuffer;
            ownSamples = module->LogicBufferSamples;
        }
        // Makes characters copies of 'x' with the flag false and samples them at 24e6 per second
        // into characters * 100 + 200 samples; for example, 2000 characters give 200200 samples.
        std::vector<podsim::SerialCharacter> cs(static_cast<size_t>(characters), {'x', false});
        const podsim::Traffic t = podsim::serialTraffic(0, {2.4e6, 8, podsim::Parity::None, false, 0}, cs);
        buffer = podsim::sampleTraffic(t, 24e6, static_cast<size_t>(characters) * 100 + 200, 1e-6);
        module->LogicBuffer = buffer.data();
        // Both sample counts become the vector's size, and the module leaves demo mode so the
        // window decodes this buffer.
        module->LogicBufferSamples = module->NumberOfSamples = static_cast<int32_t>(buffer.size());
        module->DemoMode = false;
        // Rate code 247 matches the stored start-up rate, and CursorX 0 puts the range start at
        // the first sample.
        module->RateCode = 247;
        module->CursorX = 0;
    }
    std::vector<uint8_t> buffer;
    uint8_t *own = nullptr;
    int32_t ownSamples = 0;
};

TEST_F(LongOutput, MoreThan30999BytesGoToTheViewer)
{
    start(nullptr);
    auto *w = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    w->BaudRate->setText("2400000 baud");
    w->Asciii->setChecked(true);

    // With ASCII checked each x decodes to one byte, so 30999 characters give a 30999-byte file
    // that still goes into the text box.
    load(30999);
    w->Command1->click();
    EXPECT_EQ(fileBytes("temp.fil").size(), 30999);
    // The box holds whatever comes before the first "xxx" plus all 30999 bytes, so nothing was
    // cut.
    EXPECT_EQ(w->Text1->toPlainText().size(), 30999 + w->Text1->toPlainText().indexOf("xxx"));
    EXPECT_TRUE(services.openedDocuments.isEmpty());

    // A link planted as "temp.txt" is replaced, not followed.
    QFile victim("victim.txt");
    // victim.txt holds "keep", and temp.txt is then made a symbolic link to it.
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    ASSERT_EQ(symlink("victim.txt", "temp.txt"), 0);
    // One byte more, 31000, sends the output to temp.txt and the desktop's viewer instead, leaving
    // only a notice in the box.
    load(31000);
    w->Command1->click();
    EXPECT_EQ(fileBytes("temp.fil").size(), 31000);
    EXPECT_EQ(w->Text1->toPlainText(), "The decoded data is too large for this window and will open in a new window.");
    EXPECT_EQ(fileBytes("temp.txt"), fileBytes("temp.fil"));
    EXPECT_FALSE(QFileInfo("temp.txt").isSymLink());
    EXPECT_EQ(fileBytes("victim.txt"), "keep");
    EXPECT_EQ(services.openedDocuments, QStringList({QDir::current().absoluteFilePath("temp.txt")}));
}

TEST_F(LongOutput, RefusalsLeaveTheWindowUsable)
{
    start(nullptr);
    load(20);
    auto *w = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    w->BaudRate->setText("2400000");

    // A baud text that is no positive number.
    w->BaudRate->setText("fast");
    w->Command1->click();
    // Each refusal raises exactly one message, so the running count shows that every later case
    // was refused on its own.
    EXPECT_EQ(services.messages.size(), 1);
    EXPECT_EQ(fileBytes("temp.fil"), QByteArray());
    EXPECT_EQ(w->Status->text(), "Complete");
    // A rate code of none of the nine.
    w->BaudRate->setText("2400000");
    module->RateCode = 99;
    w->Command1->click();
    EXPECT_EQ(services.messages.size(), 2);
    module->RateCode = 247;

    // A second decode while a long operation runs.
    {
        // While this LongOperation lives, a second decode is refused; leaving the block ends it.
        const quelb::toolkit::LongOperation other;
        w->Command1->click();
        EXPECT_EQ(services.messages.size(), 3);
    }
    // "temp.fil" as a link: not followed, reported.
    QFile::remove("temp.fil");
    ASSERT_EQ(symlink("victim.txt", "temp.fil"), 0);
    // victim.txt is never made in this test, so the later check of its absence shows that nothing
    // was written through the link.
    w->Command1->click();
    EXPECT_EQ(services.messages.size(), 4);
    EXPECT_FALSE(QFile::exists("victim.txt"));
    EXPECT_TRUE(w->Command1->isEnabled());
    // "temp.fil" as a FIFO: refused at once, not waited on for a reader.
    QFile::remove("temp.fil");
    ASSERT_EQ(::mkfifo("temp.fil", 0600), 0);
    w->Command1->click();
    EXPECT_EQ(services.messages.size(), 5);
    EXPECT_TRUE(w->Command1->isEnabled());
    QFile::remove("temp.fil");
    // With the FIFO removed, the same window decodes normally: 20 x characters, each written as
    // 'x' = 0x78 with CR LF, and no new message.
    w->Command1->click();
    EXPECT_EQ(fileBytes("temp.fil"), QByteArray(20, 'x').replace("x", "'x' = 0x78\r\n"));
    EXPECT_EQ(services.messages.size(), 5);
}

TEST_F(LongOutput, ClosingMidDecodeEndsItAndDeletesTheWindowAfterwards)
{
    start(nullptr);
    load(2000);
    auto *w = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    w->BaudRate->setText("2400000");
    // The QPointer turns null once the window is deleted, which the test reads after the deferred
    // deletes are sent.
    QPointer<SerialDecode> alive(w);
    // Every yield point reaches the window system; the close comes at the first.
    services.tickStep = 20;
    // The close is queued, so it fires at the decode's first yield to the window system rather
    // than before the click.
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->Command1->click();
    // A full decode would write 12 bytes per character, 'x' = 0x78 plus CR LF, which is 24000
    // bytes for 2000 characters; any less shows the decode stopped early.
    EXPECT_LT(fileBytes("temp.fil").size(), 2000 * 12);
    // The window is deleted later rather than inside the decode; sending the posted deferred
    // deletes makes that deletion happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Opened again: a fresh window with the design defaults.
    auto *again = open<SerialDecode>(form->MenuSerial, form->SerialDecode);
    // 57600 is the design default, not the 2400000 set before closing, which shows the window was
    // rebuilt.
    EXPECT_EQ(again->BaudRate->text(), "57600");
    EXPECT_TRUE(again->Text1->toPlainText().isEmpty());
}

} // namespace
