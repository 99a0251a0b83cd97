// Capture files, printing, renaming and the secondary windows of the logic
// analyzer's main window.
#include "captureview.h"
#include "form1.h"
#include "windowtest.h"
#include "wjmodule.h"

#include "podsim/sim.h"
#include "specialfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QtEndian>
#include <cstring>
#include <sys/stat.h>

using namespace quelb::instrument;

namespace {

// A capture file written byte by byte at the library's offsets.
struct RawFile {
    // Eight signal names sit at offsets 0 to 159, 20 bytes each. Longer names are cut and shorter
    // ones are padded with zero bytes.
    std::array<QByteArray, 8> names;
    // The rate code is at 160, the little-endian sample count at 161, the 32 trigger conditions at
    // 167 and the clock byte at 199.
    uint8_t rate = 17;
    uint32_t count = 1000;
    std::array<uint8_t, 32> conditions{};
    uint8_t clock = 1;
    // The words are written little-endian, four bytes each, from offset 200 to 231.
    std::array<uint32_t, 8> words{50, 0, 0, 4, 0, 0, 0, 0}; // position, trigger, centre, S, P, X, O, pod
    int64_t sampleBytes = -1;                                // -1: count bytes of pattern

    void write(const QString &path) const
    {
        // The header is 232 bytes long, and bytes 165 and 166 stay zero.
        QByteArray bytes(232, '\0');
        for (int k = 0; k < 8; ++k)
            std::memcpy(bytes.data() + 20 * k, names[k].constData(), std::min<qsizetype>(names[k].size(), 20));
        bytes[160] = static_cast<char>(rate);
        qToLittleEndian(count, bytes.data() + 161);
        std::memcpy(bytes.data() + 167, conditions.data(), 32);
        bytes[199] = static_cast<char>(clock);
        for (int k = 0; k < 8; ++k)
            qToLittleEndian(words[k], bytes.data() + 200 + 4 * k);
        // Sample byte s is the low byte of s times 7, so for example sample 999 holds 81.
        const int64_t samples = sampleBytes < 0 ? count : sampleBytes;
        for (int64_t s = 0; s < samples; ++s)
            bytes.append(static_cast<char>(s * 7));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Each test starts from a window freshly loaded without a pod, in demo mode.
class Files : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        open();
    }
    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    // Rebuilds the window and module as a restart would, freeing the window first because it
    // refers to the module.
    void open()
    {
        form.reset();
        module.reset();
        module = std::make_unique<WJModule>(services, "quelbqvla");
        form = std::make_unique<Form1>(*module);
        form->Load();
    }

    QString path(const QString &name) const { return QDir(directory()).filePath(name); }

    // Queues the name the next file dialog returns, then presses the open button. An empty name
    // plays a cancelled dialog.
    void openFile(const QString &file)
    {
        services.fileAnswers.push_back(file);
        form->Command18->click();
    }

    std::unique_ptr<WJModule> module;
    std::unique_ptr<Form1> form;
};

} // namespace

TEST_F(Files, SavedCaptureOpensWholeInAFreshWindow)
{
    // The whole buffer gets a pattern so the reopened capture can be compared byte for byte.
    for (int32_t s = 0; s < module->NumberOfSamples; ++s)
        module->LogicBuffer[s] = static_cast<uint8_t>(s * 13 + 1);
    module->ValidSamples = module->NumberOfSamples;
    module->DataValid = true;
    for (int i = 0; i < 8; ++i)
        form->SignalLabel[i]->setText(QStringLiteral("Line %1").arg(i));
    form->SignalLabel[2]->setText(QStringLiteral("Caf\u00e9 clock"));
    // The trigger buttons cycle don't care, high, low: one click gives high, two give low.
    form->Trig[0]->click();                                      // high
    form->Trig[9]->click();
    form->Trig[9]->click();                                      // low
    form->Acquisition.TriggerPositionScroll->setValue(30);
    form->RateList->setCurrentIndex(3);
    module->RateListClick();                                     // 8 Msps
    module->TriggerSample = 314573;
    module->CursorX = 1000;
    module->CursorO = -20;
    module->ScaleP = 0;
    module->SubScale = 4;
    quelb::display::ReadZoomMirrors(*module);
    module->CenterOnClick(5000);
    form->ExternalCLK->setChecked(true);
    const QString file = path("run.qdb");
    // The save button takes its name from the queued answer, and its dialog offers the capture
    // filter.
    services.fileAnswers.push_back(file);
    form->Command16->click();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(services.fileDialogs.back().selectedFilter, "Capture Files (*.qdb)");

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Name 2 starts at offset 40, and the é is written as the single byte 0xE9.
    EXPECT_EQ(bytes.mid(40, 10), QByteArray("Caf\xe9 clock"));   // Windows-1252
    EXPECT_EQ(uint8_t(bytes[160]), 87);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 161), 1048576u);
    // Conditions start at 167, so 167 is condition 0 (high, stored as 1) and 176 is condition 9
    // (low, stored as 2).
    EXPECT_EQ(uint8_t(bytes[167]), 1);
    EXPECT_EQ(uint8_t(bytes[176]), 2);
    EXPECT_EQ(uint8_t(bytes[199]), 0);                           // external clock
    // From 200 the words hold position 30, then the P word 4 at 216, cursor O of -20 at 224, and
    // the pod at 228, which is 0 in demo mode.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 200), 30u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 216), 4u);
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 224), -20);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 228), 0u);   // "Demo"
    // The samples follow the 232-byte header.
    EXPECT_EQ(uint8_t(bytes[232 + 1000]), uint8_t(1000 * 13 + 1));

    services.fileAnswers.push_back(file);
    form->OpenMenu->trigger();
    EXPECT_EQ(services.fileDialogs.back().startName, file);      // one name for Save and Open

    // A fresh window shows that the restored state comes from the file and not from memory.
    open();
    openFile(file);
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join(";").toStdString();
    EXPECT_EQ(form->SignalLabel[2]->text(), QStringLiteral("Caf\u00e9 clock"));
    EXPECT_EQ(form->SignalLabel[7]->text(), "Line 7");
    EXPECT_EQ(module->RateCode, 87);
    EXPECT_EQ(form->RateList->currentText(), " 8 Msps");
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_EQ(module->ValidSamples, 1048576);
    // The entry index is the count in whole millions. 1048576 is over one million, so entry 1
    // shows, while NumberOfSamples keeps the file's count.
    EXPECT_EQ(form->SizeList->currentIndex(), 1);                // the next million up
    EXPECT_TRUE(module->DataValid);
    EXPECT_EQ(module->TriggerConditions[0], 1);
    EXPECT_EQ(module->TriggerConditions[9], 2);
    // Condition 9 is shown with the low picture, compared by icon cache key.
    EXPECT_EQ(form->Trig[9]->icon().cacheKey(), form->Low.cacheKey());
    EXPECT_EQ(form->Acquisition.TriggerPositionScroll->value(), 30);
    EXPECT_EQ(module->TriggerSample, 314573);
    EXPECT_EQ(module->CursorX, 1000);
    EXPECT_EQ(module->CursorO, -20);
    // A P word of 4 reads back as four pixels per sample.
    EXPECT_EQ(module->PixelsPerSample, 4);
    EXPECT_EQ(module->CenterSample, 5000);
    EXPECT_TRUE(form->ExternalCLK->isChecked());
    bool same = true;
    for (int32_t s = 0; s < 1048576 && same; ++s)
        same = module->LogicBuffer[s] == static_cast<uint8_t>(s * 13 + 1);
    EXPECT_TRUE(same);
}

TEST_F(Files, OpenRestoresWhatTheFileHoldsWithinItsLimits)
{
    // Each case writes one file, opens it, and gives what the window must show: size entry,
    // trigger position, clock, zoom and the first name.
    struct Case {
        const char *what;
        RawFile file;
        int sizeEntry;
        int position;
        bool internal;
        int32_t spp, pps;
        const char *name0;
    };
    RawFile base;
    base.names[0] = "0123456789abcdefghijKLM";   // no NUL in the 20 bytes
    RawFile millions = base;
    millions.count = 2000000;
    RawFile positionLow = base;
    positionLow.words[0] = 0;
    // An embedded NUL ends the name, so only "ab" shows.
    positionLow.names[0] = QByteArray("ab\0cd", 5);
    RawFile positionHigh = base;
    positionHigh.words[0] = 95;
    positionHigh.clock = 0;
    RawFile noZoom = base;
    noZoom.words[3] = 0;
    RawFile deepZoom = base;
    deepZoom.words[3] = 0;
    deepZoom.words[4] = 200;
    RawFile zoomedIn = base;
    zoomedIn.words[3] = 0;
    zoomedIn.words[4] = 128;
    RawFile exact = base;
    exact.count = 1048576;
    // Entries follow the count in whole millions: 1000 gives 0, 1048576 gives 1 and 2,000,000
    // gives 2. Positions 0 and 95 both come back as 10, and clock 0 unchecks the internal clock. S
    // 0 with P 0 or P 200 gives two samples per pixel, while P 128 gives 128 pixels per sample.
    const Case cases[] = {
        {"1000 samples", base, 0, 50, true, 4, 0, "0123456789abcdefghij"},
        {"2,000,000 samples", millions, 2, 50, true, 4, 0, "0123456789abcdefghij"},
        {"1,048,576 samples", exact, 1, 50, true, 4, 0, "0123456789abcdefghij"},
        {"position 0", positionLow, 0, 10, true, 4, 0, "ab"},
        {"position 95, clock 0", positionHigh, 0, 10, false, 4, 0, "0123456789abcdefghij"},
        {"S 0, P 0", noZoom, 0, 50, true, 2, 0, "0123456789abcdefghij"},
        {"P 200", deepZoom, 0, 50, true, 2, 0, "0123456789abcdefghij"},
        {"P 128", zoomedIn, 0, 50, true, 0, 128, "0123456789abcdefghij"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("case.qdb");
        c.file.write(file);
        openFile(file);
        EXPECT_TRUE(services.messages.isEmpty());
        EXPECT_EQ(form->SizeList->currentIndex(), c.sizeEntry);
        EXPECT_EQ(module->NumberOfSamples, static_cast<int32_t>(c.file.count));
        EXPECT_EQ(form->Acquisition.TriggerPositionScroll->value(), c.position);
        EXPECT_EQ(form->InternalCLK->isChecked(), c.internal);
        // In every case all nine rates stay listed, and rate code 17 shows as 1 Msps.
        EXPECT_EQ(form->RateList->count(), 9);
        EXPECT_EQ(form->RateList->currentText(), " 1 Msps");
        EXPECT_EQ(module->SamplesPerPixel, c.spp);
        EXPECT_EQ(module->PixelsPerSample, c.pps);
        EXPECT_EQ(form->SignalLabel[0]->text(), c.name0);
        // Sample 999, the last of the 1000, arrives intact, so the whole sample area was read.
        EXPECT_EQ(module->LogicBuffer[999], static_cast<uint8_t>(999 * 7));
        services.messages.clear();
    }

    // Edge pictures from a file; an unknown condition keeps the picture.
    RawFile edges = base;
    // In the file 3 is a rising edge and 4 a falling edge, while 9 matches neither.
    edges.conditions[4] = 3;
    edges.conditions[5] = 4;
    edges.conditions[6] = 9;
    // Trig[6] is set high first, so an unchanged picture can be told apart from a reset one.
    form->Trig[6]->click();                                      // shows high
    edges.write(path("edges.qdb"));
    openFile(path("edges.qdb"));
    EXPECT_EQ(form->Trig[4]->icon().cacheKey(), form->Rise.cacheKey());
    EXPECT_EQ(form->Trig[5]->icon().cacheKey(), form->Fall.cacheKey());
    EXPECT_EQ(form->Trig[6]->icon().cacheKey(), form->High.cacheKey());
}

TEST_F(Files, RefusedFilesKeepTheCapture)
{
    RawFile good;
    good.names[0] = "kept";
    good.write(path("good.qdb"));
    openFile(path("good.qdb"));
    ASSERT_TRUE(services.messages.isEmpty());
    // A machine with room for three sizes.
    while (form->SizeList->count() > 3)
        form->SizeList->removeItem(form->SizeList->count() - 1);

    // 0x80000000 does not fit a signed 32-bit count. 3,500,000 would need a fourth size entry, one
    // more than the list now holds.
    RawFile huge;
    huge.count = 0x80000000u;
    huge.sampleBytes = 10;
    RawFile large;
    large.count = 3500000;
    large.sampleBytes = 10;
    // Counts the size list can hold, but more than the file's sample bytes.
    RawFile noSamples;
    noSamples.count = 2000000;
    noSamples.sampleBytes = 0;
    // One sample byte fewer than the count of 1000.
    RawFile oneShort;
    oneShort.sampleBytes = 999;
    huge.write(path("huge.qdb"));
    large.write(path("large.qdb"));
    noSamples.write(path("nosamples.qdb"));
    oneShort.write(path("oneshort.qdb"));
    // 231 bytes is one byte short of the 232-byte header.
    QFile shortFile(path("short.qdb"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(231, '\1'));
    shortFile.close();
    // A FIFO no one writes to would block an ordinary open for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.qdb")).constData(), 0600), 0);

    struct Case {
        QString answer;
        QString message;
    };
    // Every refusal reports the name and leaves the earlier 1000-sample capture, its size entry
    // and its names in place. A cancelled dialog repeats the name chosen before, here missing.qdb.
    const Case cases[] = {
        {path("huge.qdb"), "Could Not Read " + path("huge.qdb")},
        {path("large.qdb"), "Could Not Read " + path("large.qdb")},
        {path("nosamples.qdb"), "Could Not Read " + path("nosamples.qdb")},
        {path("oneshort.qdb"), "Could Not Read " + path("oneshort.qdb")},
        {path("short.qdb"), "Could Not Read " + path("short.qdb")},
        {path("fifo.qdb"), "Could Not Read " + path("fifo.qdb")},
        {path("missing.qdb"), "Could Not Read " + path("missing.qdb")},
        {QString(), "Could Not Read " + path("missing.qdb")},   // cancelled: the name before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        services.messages.clear();
        openFile(c.answer);
        EXPECT_EQ(services.messages, QStringList{c.message});
        EXPECT_EQ(module->NumberOfSamples, 1000);
        EXPECT_EQ(module->ValidSamples, 1000);
        EXPECT_TRUE(module->DataValid);
        EXPECT_EQ(form->SizeList->currentIndex(), 0);
        EXPECT_EQ(form->SignalLabel[0]->text(), "kept");
        bool kept = true;
        for (int s = 0; s < 1000 && kept; ++s)
            kept = module->LogicBuffer[s] == static_cast<uint8_t>(s * 7);
        EXPECT_TRUE(kept);
    }
}

TEST_F(Files, AFileChangedWhileTheBufferIsMadeIsRefusedWithinTheBuffer)
{
    // The file passes the check; while Open yields after making the buffer
    // it loses samples, or grows past the buffer.
    RawFile shrunk;
    shrunk.sampleBytes = 10;
    RawFile grown;
    grown.count = 2000000;
    // Each file first passes the check as the 1000-sample file, then the timer rewrites it with
    // either 10 sample bytes or a 2,000,000 count.
    for (const RawFile &changed : {shrunk, grown}) {
        SCOPED_TRACE(changed.count);
        const QString file = path("changing.qdb");
        // A good capture comes first, so that the refused one shows up as a change.
        RawFile().write(file);
        openFile(file);
        ASSERT_EQ(module->NumberOfSamples, 1000);
        ASSERT_TRUE(module->DataValid);
        // The zero timer fires when Open yields to the event loop after making the buffer, so the
        // file changes between the check and the read.
        QTimer::singleShot(0, [&] { changed.write(file); });
        openFile(file);
        EXPECT_EQ(services.messages, QStringList{"Could Not Read " + file});
        // Late: the buffer was made for the checked count, and nothing of
        // the half-read file is shown.
        EXPECT_EQ(module->NumberOfSamples, 1048576);
        EXPECT_FALSE(module->DataValid);
        services.messages.clear();
    }
}

TEST_F(Files, ASaveThatFailsIsReported)
{
    // The folder does not exist, so the write fails and the name is reported.
    const QString file = path("no such folder/run.qdb");
    services.fileAnswers.push_back(file);
    form->SaveAsMenu->trigger();
    EXPECT_EQ(services.messages, QStringList{"Could Not Write " + file});
    services.messages.clear();
    form->Command16->click();                                    // cancelled: nothing
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(Files, ADeviceOrFifoIsRefusedUnopened)
{
    // SpecialFiles sets up device and FIFO paths next to the given name, and opened() lists any of
    // them that were opened.
    quelb::toolkit::SpecialFiles special(QFile::encodeName(path("watched.qdb")).toStdString());
    ASSERT_TRUE(special.ready());
    for (const std::string &name : special.paths()) {
        const QString file = QFile::decodeName(name.c_str());
        services.messages.clear();
        openFile(file);
        EXPECT_EQ(services.messages, QStringList{"Could Not Read " + file});
        // Nothing was opened, so each refusal came from examining the path alone.
        EXPECT_EQ(special.opened(), std::vector<std::string>{}) << name;
    }
}

TEST_F(Files, OpenReselectsTheFilesPodAmongTwo)
{
    // The default window goes first so the simulated bus is in place when the next one loads.
    form.reset();
    module.reset();
    const auto sim = podsim::install();
    podsim::DeviceSpec first, second;
    first.podId = 5;
    second.podId = 9;
    sim->plug(first);
    const auto pod9 = sim->plug(second);
    // A stored maximum keeps start-up from running the speed test.
    QSettings("quelb", "quelbqvla").setValue("Startup/MaxRate", " 247");
    open();
    ASSERT_EQ(form->PodList->count(), 2);

    RawFile other;
    other.words[7] = 7;                                          // no such pod
    other.write(path("other.qdb"));
    openFile(path("other.qdb"));
    // Pod 7 is not listed, so the selection stays on the first pod.
    EXPECT_EQ(form->PodList->currentIndex(), 0);

    RawFile made;
    made.words[7] = 9;
    made.write(path("made.qdb"));
    // The log is cleared so that new requests prove pod 9 was opened by this file.
    pod9->clearRequestLog();
    openFile(path("made.qdb"));
    EXPECT_EQ(form->PodList->currentIndex(), 1);
    EXPECT_FALSE(pod9->requestLog().empty());
    EXPECT_EQ(module->OutputLog.last(), "InitOK");
    EXPECT_FALSE(module->DemoMode);
    // The window and module go before the simulator is removed.
    form.reset();
    module.reset();
    podsim::uninstall();
}

TEST_F(Files, PrintingOneJobPerCopyEachAfterItsWait)
{
    // With the ticks stepping by 250, the waits between print jobs show up in printJobTicks.
    services.tickStep = 250;
    form->show();
    // The print button prints one copy without asking and also puts the picture on the clipboard.
    form->Command17->click();
    ASSERT_EQ(services.printJobs.size(), 1);
    EXPECT_EQ(services.printerDialogs, 0);                       // the button asks nothing
    EXPECT_FALSE(services.clipboardImage.isNull());

    // The print dialog answers three copies, which gives three more jobs. Each starts at least
    // 1000 ticks after the one before, and each writes a non-empty file.
    services.printerCopies = {3};
    form->PrintMenu->trigger();
    ASSERT_EQ(services.printJobs.size(), 4);
    for (size_t job = 1; job < services.printJobTicks.size(); ++job)
        EXPECT_GE(services.printJobTicks[job] - services.printJobTicks[job - 1], 1000u);
    for (const QString &job : services.printJobs)
        EXPECT_GT(QFileInfo(job).size(), 0) << job.toStdString();

    form->PrintMenu->trigger();                                  // cancelled
    EXPECT_TRUE(services.messages.isEmpty());
    // No printer, or one that takes nothing: the button says so.
    services.hasPrinter = false;
    form->Command17->click();
    EXPECT_EQ(services.printJobs.size(), 4);
    services.hasPrinter = true;
    services.printerRefuses = true;
    form->Command17->click();
    // Both failing clicks, the missing printer and the refused job, report the same message.
    EXPECT_EQ(services.messages, QStringList(2, "There was a problem printing to your printer."));
}

TEST_F(Files, RenamingAndTheHelpWindow)
{
    // The first rename takes the queued answer. The second finds none, which plays a cancel and
    // leaves an empty name.
    services.inputAnswers = {"Clock"};
    emit form->SignalLabel[3]->clicked();
    EXPECT_EQ(form->SignalLabel[3]->text(), "Clock");
    EXPECT_EQ(services.inputPrompts, QStringList{"Enter the new name for this signal"});
    emit form->SignalLabel[3]->clicked();                        // cancelled: empty
    EXPECT_EQ(form->SignalLabel[3]->text(), "");

    // Command20 is disabled, so its click does nothing, and the help menu builds the window once
    // through the factory.
    EXPECT_FALSE(form->Command20->isEnabled());
    EXPECT_FALSE(form->MenuSerial->isEnabled());
    int made = 0;
    form->HelpScreen->setFactory([&]() -> QWidget * {
        ++made;
        return new QWidget(form.get(), Qt::Window);
    });
    form->Command20->click();
    form->HelpMenu->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(form->HelpScreen->window()->isVisible());
}
