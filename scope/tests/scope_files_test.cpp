// Capture files, text export, printing and the File menu's neighbours on the
// oscilloscope window, in demo mode (the test fills the library's buffers).
#include "scope_fixture.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QtEndian>

namespace {

// Each test starts on an opened demo window whose buffer holds fill's ramp, so sample i reads i ×
// 7 modulo 256 and sample 1 reads 7.
class ScopeFiles : public Scope {
protected:
    void SetUp() override
    {
        Scope::SetUp();
        open();
        fill();
    }
    // Writes only the current buffer length, so a test that changes the size calls it again to
    // cover the new buffer.
    void fill()
    {
        for (int32_t i = 0; i < module->NumberOfSamples; ++i)
            module->ScopeBuffer[i] = static_cast<uint8_t>(i * 7);
    }
    QString path(const QString &name) const { return QDir(directory()).filePath(name); }
    // The file name is queued before the trigger because the menu action asks the file service for
    // its answer during the synchronous trigger call.
    void save(const QString &file)
    {
        services.fileAnswers.push_back(file);
        form->SaveAsMenu->trigger();
    }
    void openFile(const QString &file)
    {
        services.fileAnswers.push_back(file);
        form->OpenMenu->trigger();
    }
    // An unreadable file gives an empty array, so a missing file fails a size check instead of
    // throwing.
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Truncates, so a shorter patched file never keeps the tail of an earlier, longer one.
    void put(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

// Moves every setting the file should carry away from its defaults, saves, then scrambles them all
// and shrinks the buffer, and checks that opening restores each one, including the 1048576-sample
// size.
TEST_F(ScopeFiles, RoundTripRestoresViewKnobsTriggerAndCursorsWhileRunIsOn)
{
    ASSERT_EQ(module->NumberOfSamples, 1048576);
    module->SetTimebase(10);
    module->DrawVoltsKnob(1);
    form->Ch1Offset->setValue(-30);
    form->VScroll1->setValue(-50);
    module->TrigClick(32);   // Fall
    ASSERT_EQ(module->TriggerConditions[32], 4);
    module->CursorX = 1000;
    module->CursorO = 3000;
    module->CursorY1 = 1.5f;
    module->CursorY2 = -0.25f;
    form->SignalLabel[2]->setText("Clock");
    // A capture is running, as with Run on: the save ends it first, and what
    // it left (samples, view, cursors kept to the trigger) is saved.
    module->Timer4Timer();
    ASSERT_TRUE(module->Capturing);
    save(path("a.qdc"));
    EXPECT_FALSE(module->Capturing);
    // The file is 2 bytes per sample plus 253 fixed bytes: 253 + 2 × 1048576.
    ASSERT_EQ(contents(path("a.qdc")).size(), 253 + 2 * 1048576);
    // Read back only after the save, since ending the running capture may have moved them.
    const int32_t x1 = module->CursorX, x2 = module->CursorO, start = module->ScreenStart;
    // Sample 1000000 lies beyond the 131072 samples kept after the shrink, so reading it equal
    // again proves it came from the file.
    const uint8_t sample = ScopeData(1000000);
    ASSERT_NE(x1, x2);

    module->SetTimebase(16);
    module->DrawVoltsKnob(7);
    form->Ch1Offset->setValue(0);
    form->VScroll1->setValue(10);
    module->TrigClick(32);
    module->CursorX = module->CursorO = 0;
    module->CursorY1 = module->CursorY2 = 0;
    form->SignalLabel[2]->setText("");
    // Index 0 is the " 100 K" entry, which gives 131072 samples.
    form->SizeList->setCurrentIndex(0);
    module->SizeListClick();
    ASSERT_EQ(module->NumberOfSamples, 131072);

    openFile(path("a.qdc"));
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join("|").toStdString();
    EXPECT_EQ(form->SizeList->currentText(), " 1000 K");
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_EQ(ScopeData(1000000), sample);
    EXPECT_EQ(module->TimebaseIndex, 10);
    EXPECT_EQ(module->VoltsDivIndex, 1);
    EXPECT_EQ(form->Ch1Offset->value(), -30);
    EXPECT_EQ(form->VScroll1->value(), -50);
    EXPECT_EQ(module->TriggerConditions[32], 4);
    EXPECT_EQ(form->Trig32->icon().cacheKey(), form->Fall.cacheKey());
    EXPECT_EQ(module->CursorX, x1);
    EXPECT_EQ(module->CursorO, x2);
    EXPECT_EQ(module->CursorY1, 1.5f);
    EXPECT_EQ(module->CursorY2, -0.25f);
    EXPECT_EQ(form->SignalLabel[2]->text(), "Clock");
    EXPECT_EQ(module->ScreenStart, start);
    EXPECT_TRUE(module->DataValid);
}

// Patches the trigger bytes of a good file, mode at byte 252 and a little-endian level at bytes
// 248 to 251, and checks the condition and level bar each open yields: level 128 lands at 0, 64 at
// -50, 256 at 95 and 1 at -95.
TEST_F(ScopeFiles, MixedSignalFilesOpenWithThisProgramsEdgesAndLevelRange)
{
    save(path("a.qdc"));
    const QByteArray good = contents(path("a.qdc"));
    struct Case {
        const char *what;
        uint8_t mode;
        uint32_t level;
        uint8_t condition;
        int bar;
    } const cases[] = {
        {"rising edge", 1, 128, 3, 0},
        {"falling edge", 2, 128, 4, 0},
        {"own falling edge", 4, 64, 4, -50},
        {"no edge", 0, 128, 0, 0},
        {"level above the bar", 1, 256, 3, 95},
        {"level below the bar", 1, 1, 3, -95},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good;
        bytes[252] = static_cast<char>(c.mode);
        qToLittleEndian<uint32_t>(c.level, bytes.data() + 248);
        put(path("b.qdc"), bytes);
        openFile(path("b.qdc"));
        EXPECT_TRUE(services.messages.isEmpty()) << c.what;
        EXPECT_EQ(module->TriggerConditions[32], c.condition) << c.what;
        EXPECT_EQ(form->VScroll1->value(), c.bar) << c.what;
        // Only the rising cases check the icon, which for condition 3 must be Rise.
        if (c.condition == 3) {
            EXPECT_EQ(form->Trig32->icon().cacheKey(), form->Rise.cacheKey()) << c.what;
        }
    }
}

// Bytes 212 to 215 hold the time-base index; each of these values makes the open report one read
// error and leave both the time base at 12 and the buffer unchanged.
TEST_F(ScopeFiles, BadTimeBaseIndexIsRefusedAndChangesNothing)
{
    save(path("a.qdc"));
    module->SetTimebase(12);
    for (const uint32_t index : {21u, 24u, 0xFFFFFFFFu}) {
        QByteArray bytes = contents(path("a.qdc"));
        qToLittleEndian<uint32_t>(index, bytes.data() + 212);
        put(path("bad.qdc"), bytes);
        // Cleared for each value, so the check sees only this open's message.
        services.messages.clear();
        openFile(path("bad.qdc"));
        EXPECT_EQ(services.messages, QStringList{"Could Not Read " + path("bad.qdc")}) << index;
        EXPECT_EQ(module->TimebaseIndex, 12) << index;
        // 7 is fill's value for sample 1: the refused file never reached the buffer.
        EXPECT_EQ(ScopeData(1), 7) << index;
    }
}

// Cursors at -500 and 1000 past the end are held to the buffer, so the listing runs from sample 0
// to sample 131071 of the 131072.
TEST_F(ScopeFiles, ExportWithCursorsOutsideTheBufferListsTheBuffer)
{
    form->SizeList->setCurrentIndex(0);
    module->SizeListClick();
    fill();
    module->CursorX = -500;
    module->CursorO = module->NumberOfSamples + 1000;
    services.fileAnswers.push_back(path("out.txt"));
    form->MenuText->trigger();
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join("|").toStdString();
    const QList<QByteArray> lines = contents(path("out.txt")).trimmed().split('\n');
    ASSERT_GT(lines.size(), 11);
    // Eleven lines come before the data, so the twelfth must be sample 0.
    EXPECT_TRUE(lines[11].startsWith("0,")) << lines[11].toStdString();
    EXPECT_TRUE(lines.back().startsWith("131071,")) << lines.back().toStdString();
}

// tickStep 250 lets waits pass at once; printerCopies is the copy count the print dialog reports,
// with 0 meaning cancelled.
TEST_F(ScopeFiles, PrintMenuPrintsEachCopyAndThePrintButtonOnce)
{
    services.tickStep = 250;
    form->show();
    services.printerCopies = {3};
    form->PrintMenu->trigger();
    EXPECT_EQ(services.printJobs.size(), 3);
    // The print button adds one job whatever the last copy count was.
    form->Command17->click();
    EXPECT_EQ(services.printJobs.size(), 4);
    services.printerCopies = {0};
    form->PrintMenu->trigger();
    EXPECT_EQ(services.printJobs.size(), 4) << "cancelled";
}

TEST_F(ScopeFiles, YButtonsCentreOnTheirCursorAndInstaOffRedraws)
{
    module->CursorY1 = 1.5f;
    module->CursorY2 = -2.0f;
    form->Command6->click();
    EXPECT_EQ(form->Ch1Offset->value(), 15);
    form->Command10->click();
    EXPECT_EQ(form->Ch1Offset->value(), -20);

    module->ChangePending = false;
    module->ClearScreenClick();
    // A pixel a tenth across and 5 down is black after the clear and grid grey once InstaOff
    // redraws.
    const int x = form->Analog.Wave8->width() / 10;
    ASSERT_EQ(form->Analog.Wave8->image().pixelColor(x, 5), QColor(Qt::black));
    form->InstaOff->click();
    EXPECT_EQ(form->Analog.Wave8->image().pixelColor(x, 5), QColor(128, 128, 128)) << "grid drawn again";
}

} // namespace
