// Capture files, text export and printing of the mixed-signal window, in
// demo mode (the library's buffers are filled by the test).
#include "mso_fixture.h"

#include "triggerpictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QtEndian>
#include <sys/stat.h>

namespace {

// Demo mode with the form loaded; SetUp fills the analog buffer with i*7 cut to a byte, so sample
// 1 reads 7 and sample 1000 reads uint8_t(7000) = 88.
class MsoFiles : public Mso {
protected:
    void SetUp() override
    {
        Mso::SetUp();
        form->Load();
        for (int32_t i = 0; i < module->NumberOfSamples; ++i)
            module->ScopeBuffer[i] = static_cast<uint8_t>(i * 7);
    }

    QString path(const QString &name) const { return QDir(directory()).filePath(name); }

    // Queues the name the file dialog returns, then clicks the save button; open uses the open
    // button the same way.
    void save(const QString &file)
    {
        services.fileAnswers.push_back(file);
        form->Command16->click();
    }
    void open(const QString &file)
    {
        services.fileAnswers.push_back(file);
        form->Command18->click();
    }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads a little-endian 32-bit word at a byte offset; offsets such as 161 are not
    // word-aligned.
    static uint32_t word(const QByteArray &bytes, int offset)
    {
        return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
    }
};

TEST_F(MsoFiles, SavedSlotsAtTheirOffsets)
{
    // Non-default values for each slot, so every stored word is checked against a value the test
    // chose.
    form->Command19->click();   // CH2
    module->CursorX = 100;
    module->CursorO = 300;
    module->CursorY1 = 1.5f;
    module->CursorY2 = -0.3f;
    form->Ch1Offset->setValue(-37);
    form->VScroll1->setValue(-50);
    module->TriggerConditions[32] = 2;
    form->SignalLabel[0]->setText("Clock");
    save(path("a.qdc"));

    ASSERT_EQ(services.fileDialogs.back().filter, "All Files (*.*);;Capture Files (*.qdc)");
    const QByteArray bytes = contents(path("a.qdc"));
    const int32_t n = module->NumberOfSamples;
    // A 253-byte header, then two bytes per sample.
    ASSERT_EQ(bytes.size(), 253 + 2 * n);
    EXPECT_EQ(bytes.left(5), "Clock");
    EXPECT_EQ(uint8_t(bytes[160]), module->RateCode);
    // The sample count follows the one-byte rate at 160, so it starts at the odd offset 161.
    EXPECT_EQ(word(bytes, 161), uint32_t(n));
    EXPECT_EQ(word(bytes, 212), 16u);                          // time base index
    EXPECT_EQ(word(bytes, 216), 2u);                           // CH2
    EXPECT_EQ(word(bytes, 220), 100u);
    EXPECT_EQ(word(bytes, 224), 300u);
    // Zero in demo mode, where no pod is attached.
    EXPECT_EQ(word(bytes, 228), 0u);                           // demo: no pod
    EXPECT_EQ(word(bytes, 232), 7u);                           // volts index
    EXPECT_EQ(int32_t(word(bytes, 236)), -37);
    EXPECT_EQ(word(bytes, 240), 98304u);
    EXPECT_EQ(int32_t(word(bytes, 244)), -19661);
    EXPECT_EQ(word(bytes, 248), 64u);
    EXPECT_EQ(uint8_t(bytes[252]), 2);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(MsoFiles, OpenRestoresTheWindowAndKeepsTheOtherChannelsSamples)
{
    // Refilled after switching to CH2 so the saved analog samples are known values.
    form->Command19->click();   // CH2: the samples below are CH2's
    for (int32_t i = 0; i < module->NumberOfSamples; ++i)
        module->ScopeBuffer[i] = static_cast<uint8_t>(i * 7);
    module->CursorY1 = 1.5f;
    form->Ch1Offset->setValue(50);
    form->VScroll1->setValue(-99);
    form->SignalLabel[5]->setText("Data");
    module->TriggerConditions[32] = 1;
    module->TriggerConditions[4] = 3;
    module->VoltsDivIndex = 2;
    module->SetTimebase(10);
    module->CenterSample = 5000;
    save(path("b.qdc"));

    // Switching to CH1 clears the analog samples, and every other setting is reset, so only a
    // successful open can bring them back.
    form->Command15->click();   // CH1 clears the analog samples
    form->Ch1Offset->setValue(0);
    form->VScroll1->setValue(0);
    form->SignalLabel[5]->setText("");
    module->TriggerConditions[32] = 0;
    module->TriggerConditions[4] = 0;
    module->VoltsDivIndex = 7;
    module->SetTimebase(16);
    module->DataValid = false;
    open(path("b.qdc"));

    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join("|").toStdString();
    EXPECT_TRUE(module->DataValid);
    EXPECT_EQ(module->ChannelCode, quelb::calibration::Ch2Code);
    EXPECT_EQ(form->SignalLabel8->text(), "CH 2");
    // Sample 1000 reads 7000 mod 256 = 88.
    EXPECT_EQ(ScopeData(1), 7);
    EXPECT_EQ(ScopeData(1000), uint8_t(7000));
    EXPECT_EQ(module->CursorY1, 1.5f);
    EXPECT_EQ(form->Ch1Offset->value(), 50);
    // Set to -99 before saving, the scroll reads -100 after opening.
    EXPECT_EQ(form->VScroll1->value(), -100);
    EXPECT_EQ(form->SignalLabel[5]->text(), "Data");
    EXPECT_EQ(module->TriggerConditions[4], 3);
    EXPECT_EQ(module->VoltsDivIndex, 2);
    EXPECT_EQ(module->TimebaseIndex, 10);
    EXPECT_EQ(module->TriggerConditions[32], 1);
    // The trigger button shows the same rising-edge icon object as the form's Rise picture.
    EXPECT_EQ(form->Trig32->icon().cacheKey(), form->Rise.cacheKey());
}

TEST_F(MsoFiles, StoredSettingsMendedOnOpen)
{
    save(path("c.qdc"));
    QByteArray bytes = contents(path("c.qdc"));
    // Patches the saved header: trigger position 5 at offset 200, and analog mode 4 in the last
    // header byte.
    qToLittleEndian<uint32_t>(5, bytes.data() + 200);           // trigger position 5
    bytes[252] = 4;                                             // the oscilloscope's falling edge
    QFile f(path("d.qdc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    open(path("d.qdc"));
    // Position 5 comes back as 10 on the scroll, and mode 4 opens as trigger condition 2 with the
    // falling-edge icon.
    EXPECT_EQ(form->Acquisition.TriggerPositionScroll->value(), 10);
    EXPECT_EQ(module->TriggerConditions[32], 2);
    EXPECT_EQ(form->Trig32->icon().cacheKey(), form->Fall.cacheKey());
}

TEST_F(MsoFiles, AnUnusableFileChangesNothing)
{
    save(path("good.qdc"));
    const QByteArray good = contents(path("good.qdc"));
    const int whole = int(good.size());
    // One slot changed (a byte or a word), then the file cut or lengthened to `size`.
    struct Case { const char *what; int offset; uint32_t value; int width; int size; };
    const Case cases[] = {
        {"rate 99", 160, 99, 1, -1},
        {"time base 21", 212, 21, 4, -1},
        {"volts index 5", 232, 5, 4, -1},
        {"analog mode 7", 252, 7, 1, -1},
        {"count 0", 161, 0, 4, -1},
        {"count above the cap", 161, uint32_t(module->MaxSamples) + 1, 4, -1},
        {"truncated", 0, 0, 0, whole - 1},
        {"a sample short", 0, 0, 0, whole - 2},
        {"header only part", 0, 0, 0, 200},
        {"one byte over", 0, 0, 0, whole + 1},
        // A larger count whose sections are one byte out of step.
        {"count 2031616, sections odd", 161, 2031616, 4, 253 + 2 * 2031616 + 1},
    };
    // Non-default state before the cases, so any partial load would show in the checks below.
    form->VScroll1->setValue(30);
    module->SetTimebase(12);
    const int32_t samples = module->NumberOfSamples;
    const int sizeEntry = form->SizeList->currentIndex();
    for (const Case &c : cases) {
        QByteArray bytes = good;
        if (c.width == 4)
            qToLittleEndian<uint32_t>(c.value, bytes.data() + c.offset);
        else if (c.width == 1)
            bytes[c.offset] = static_cast<char>(c.value);
        if (c.size >= 0)
            bytes.resize(c.size, '\0');
        const QString file = path("bad.qdc");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        services.messages.clear();
        open(file);
        // Each bad file gives exactly one message naming it, and the sample count, size entry,
        // time base, scroll and samples stay as they were.
        EXPECT_EQ(services.messages, QStringList{"Could Not Read " + file}) << c.what;
        EXPECT_EQ(module->NumberOfSamples, samples) << c.what;
        EXPECT_EQ(form->SizeList->currentIndex(), sizeEntry) << c.what;
        EXPECT_EQ(module->TimebaseIndex, 12) << c.what;
        EXPECT_EQ(form->VScroll1->value(), 30) << c.what;
        EXPECT_EQ(ScopeData(1), 7) << c.what;
        EXPECT_EQ(ScopeData(samples - 1), uint8_t((samples - 1) * 7)) << c.what;
    }
}

TEST_F(MsoFiles, AFileThatLosesSamplesWhileTheBuffersAreMadeIsRefused)
{
    save(path("good.qdc"));
    const QString file = path("good.qdc");
    const QByteArray good = contents(file);
    module->DataValid = true;
    // Checked whole; cut to one sample short of its count while Open yields.
    QTimer::singleShot(0, [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(good.left(good.size() - 2));
    });
    open(file);
    EXPECT_EQ(services.messages, QStringList{"Could Not Read " + file});
    // The refused load also leaves no valid capture, because the buffers were already being
    // remade.
    EXPECT_FALSE(module->DataValid);
}

TEST_F(MsoFiles, OpenMakesTheBuffersOfTheFilesSize)
{
    ASSERT_GE(form->SizeList->count(), 2);
    // Selects a buffer size, remakes the buffers through SizeListClick and refills the analog
    // samples, so every size holds the i*7 pattern.
    const auto selectSize = [this](int entry) {
        form->SizeList->setCurrentIndex(entry);
        module->SizeListClick();
        for (int32_t i = 0; i < module->NumberOfSamples; ++i)
            module->ScopeBuffer[i] = static_cast<uint8_t>(i * 7);
    };
    selectSize(1);
    save(path("two.qdc"));
    selectSize(0);
    save(path("one.qdc"));
    // A count a little short of the buffer it is read into.
    QByteArray bytes = contents(path("one.qdc"));
    // The count is set two samples below one.qdc's 1048576, while the file keeps its length.
    qToLittleEndian<uint32_t>(1048574, bytes.data() + 161);
    QFile shortFile(path("short.qdc"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(bytes);
    shortFile.close();

    // In turn, each from the state the one before left.
    struct Step { const char *file; int sizeBefore; int32_t samples; int entry; };
    const Step steps[] = {
        {"two.qdc", 0, 2031616, 1},     // larger than the buffers
        {"one.qdc", 1, 1048576, 0},     // smaller
        {"short.qdc", -1, 1048574, 0},
        {"one.qdc", -1, 1048576, 0},    // the program's own file after the short one
    };
    for (const Step &step : steps) {
        if (step.sizeBefore >= 0)
            selectSize(step.sizeBefore);
        services.messages.clear();
        open(path(step.file));
        EXPECT_TRUE(services.messages.isEmpty()) << step.file << ": " << services.messages.join("|").toStdString();
        EXPECT_EQ(module->NumberOfSamples, step.samples) << step.file;
        EXPECT_EQ(form->SizeList->currentIndex(), step.entry) << step.file;
        // For one.qdc, sample 524288 × 7 = 3670016 reads 0 as a byte; for short.qdc, 524287 × 7
        // reads 249.
        EXPECT_EQ(ScopeData(step.samples / 2), uint8_t(step.samples / 2 * 7)) << step.file;
    }
}

TEST_F(MsoFiles, CancelledOpenNamesNoFile)
{
    // No answer is queued, so the open names no file and the message ends after "Read ".
    form->Command18->click();
    EXPECT_EQ(services.messages, QStringList{"Could Not Read "});
}

TEST_F(MsoFiles, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const QString fifo = path("fifo.qdc");
    // A named pipe: a plain read-only open would block until a writer appears, so this test would
    // hang if Open waited.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int32_t samples = module->NumberOfSamples;
    open(fifo);
    EXPECT_EQ(services.messages, QStringList{"Could Not Read " + fifo});
    EXPECT_EQ(module->NumberOfSamples, samples);
}

TEST_F(MsoFiles, ExportListsTheSamplesBetweenTheCursorsEitherWay)
{
    // The cursors are swapped between the two exports; both files must be the same, whichever
    // cursor comes first.
    module->CursorX = 10;
    module->CursorO = 20;
    services.fileAnswers.push_back(path("up.txt"));
    form->MenuText->trigger();
    module->CursorX = 20;
    module->CursorO = 10;
    services.fileAnswers.push_back(path("down.txt"));
    form->MenuText->trigger();
    const QByteArray up = contents(path("up.txt"));
    EXPECT_FALSE(up.isEmpty());
    EXPECT_EQ(up, contents(path("down.txt")));
    // The menu caption is checked exactly as it is spelled.
    EXPECT_EQ(form->MenuText->text(), "Exort To Text File");
    EXPECT_TRUE(services.messages.isEmpty());

    // A file that cannot be written is reported like a failed Save.
    services.fileAnswers.push_back(path("no/such/dir/x.txt"));
    form->MenuText->trigger();
    EXPECT_EQ(services.messages, QStringList{"Could Not Write " + path("no/such/dir/x.txt")});
}

TEST_F(MsoFiles, PrintMenuPrintsEachCopyAndTheButtonNothing)
{
    // Each wait advances the simulated clock by 250 ticks.
    services.tickStep = 250;
    form->show();
    // The print button neither prints nor opens the printer dialog; the menu prints once for each
    // of the three copies chosen.
    form->Command17->click();
    EXPECT_TRUE(services.printJobs.isEmpty());
    EXPECT_EQ(services.printerDialogs, 0);
    services.printerCopies = {3};
    form->PrintMenu->trigger();
    EXPECT_EQ(services.printJobs.size(), 3);
}

} // namespace
