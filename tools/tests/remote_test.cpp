/*
 * Tests the remote controller window, which drives the pod's eight lines to one byte, and its free
 * functions for packing the byte and building printed page lines. The Remote fixture plugs no pod
 * itself; tests that need one set pod from plug. Files are written into the test directory and
 * opened through a queued answer for the file dialog. The tests then check the driven byte, the
 * "now" labels, the signal names and the messages the services recorded. Saving goes through the
 * same queued answers, so a file can be written and then read back.
 */
#include "remotecontroller.h"
#include "tool_fixture.h"

#include <QFile>

using namespace quelb::tools;

namespace {

class Remote : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        window = std::make_unique<RemoteController>(services);
    }
    void TearDown() override
    {
        window.reset();
        ToolTest::TearDown();
    }

    // The byte the pod drives last, with all eight lines driven.
    int podByte() const
    {
        // Only the last output step counts. -1 means there is no step yet, or the last step leaves
        // some line undriven.
        const auto steps = pod->outputs();
        if (steps.empty() || steps.back().driveMask != 0xFF)
            return -1;
        return steps.back().levels;
    }

    QString nowLevels() const
    {
        QString levels;
        // Labels are read in now order, so the first character is signal 0. For example,
        // "01010000" means signals 1 and 3 are high.
        for (QLabel *label : window->now)
            levels += label->text();
        return levels;
    }

    QString write(const QString &name, const QByteArray &text)
    {
        QFile file(directory() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    void open(const QString &path)
    {
        // The services answer the next file dialog with this path. When no answer is queued, the
        // dialog counts as cancelled.
        services.fileAnswers.push_back(path);
        window->Open->trigger();
    }

    std::shared_ptr<podsim::Pod> pod;
    std::unique_ptr<RemoteController> window;
};

// Eight names, a to h, one quoted name per line, each ended by CR LF, in the form of the file's
// name lines.
const QByteArray kNames = "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n\"f\"\r\n\"g\"\r\n\"h\"\r\n";

} // namespace

TEST(RemoteRules, OutputByteAndPrintedLines)
{
    // Element i of the states is bit i of the byte. Signals 1 and 3 give 2 + 8 = 10, and signal 7
    // alone gives 128.
    const struct { OutputStates bits; uint8_t byte; } cases[] = {
        {{0, 1, 0, 1, 0, 0, 0, 0}, 10},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 255},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 128},
        {{}, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OutputByte(c.bits), c.byte);
        // For each case, OutputStatesOf undoes OutputByte.
        EXPECT_EQ(OutputStatesOf(c.byte), c.bits);
    }
    const std::array<std::string, 8> names{"clk", "a,b", "", "x", "y", "z", "w", "v"};
    const auto header = RemotePageHeaderLines(names, "12/14/2026");
    ASSERT_EQ(header.size(), 14u);
    EXPECT_EQ(header[0], "Quelb WJ Remote Comtroller");
    EXPECT_EQ(header[1], "12/14/2026");
    EXPECT_EQ(header[4], "Signal 1 Name: a,b");
    EXPECT_EQ(header[5], "Signal 2 Name: ");
    EXPECT_EQ(header[12], "Signal: 7 6 5 4 3 2 1 0    Dec    HEX");
    EXPECT_EQ(header[13], "        - - - - - - - -    ---    ---");
    // A data line lists the bits from signal 7 down to 0, then the decimal value padded to three
    // digits, then the hex value aligned right. 5 gives 005 and 5; 255 gives 255 and FF.
    EXPECT_EQ(RemoteDataLine(OutputStatesOf(5)), "        0 0 0 0 0 1 0 1    005      5");
    EXPECT_EQ(RemoteDataLine(OutputStatesOf(255)), "        1 1 1 1 1 1 1 1    255     FF");
}

TEST_F(Remote, TogglesAndLoadsDriveTheByte)
{
    pod = plug(1);
    window->Load();
    EXPECT_EQ(podByte(), 0) << "all outputs low at the start";
    // The load started the static I/O image on the pod.
    EXPECT_EQ(pod->runningImage()->kind, quelb::firmware::ImageKind::StaticIo);
    // Toggling signals 1 and 3 drives 2 + 8 = 10, and toggling 3 again leaves only 2.
    window->Command1[1]->click();
    window->Command1[3]->click();
    EXPECT_EQ(podByte(), 10);
    EXPECT_EQ(nowLevels(), "01010000");
    window->Command1[3]->click();
    EXPECT_EQ(podByte(), 2);

    for (const int byte : {255, 128, 10}) {
        // Each file holds the header line, the eight names and the byte. Opening it drives that
        // byte and sets OutputBits to match.
        open(write("state.qyc", "\"Remote Control File - Quelb    Monday\"\r\n" + kNames + QByteArray::number(byte) +
                                    "\r\n"));
        EXPECT_EQ(podByte(), byte);
        EXPECT_EQ(OutputByte(window->OutputBits), byte);
    }
    EXPECT_EQ(nowLevels(), "01010000");
    // The names come from the file, so the last label reads h.
    EXPECT_EQ(window->Label1[7]->text(), "h");

    // A cancelled dialog sends the same state again.
    const size_t steps = pod->outputs().size();
    // No answer is queued, so the dialog returns nothing. The window still sends one more output
    // step with the unchanged byte 10 and shows no message.
    window->Open->trigger();
    EXPECT_EQ(pod->outputs().size(), steps + 1);
    EXPECT_EQ(podByte(), 10);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(Remote, SavedFileReadsBackAsWritten)
{
    window->Load();
    window->Label1[0]->setText("clock, main");
    window->Label1[5]->setText("say \"hi\"");
    window->Command1[1]->click();
    window->Command1[3]->click();
    const QString path = directory() + "/names.qyc";
    services.fileAnswers.push_back(path);
    window->Save->trigger();
    // The save dialog is recorded with its title, its filter list and the control-file filter
    // already selected.
    ASSERT_EQ(services.fileDialogs.size(), 1u);
    EXPECT_EQ(services.fileDialogs[0].title, "Select a Filename");
    EXPECT_EQ(services.fileDialogs[0].filter, "All Files (*.*);;Text Files(*.txt);;Control Files (*.qyc)");
    EXPECT_EQ(services.fileDialogs[0].selectedFilter, "Control Files (*.qyc)");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 11); // ten lines, each ended by CR LF
    EXPECT_TRUE(lines[0].startsWith("\"Remote Control File - Quelb    "));
    // Names are written in quotes, one per line, and the comma stays inside the quotes.
    EXPECT_EQ(lines[1], "\"clock, main\"\r");
    EXPECT_EQ(lines[9], "10\r");

    // The outputs and one name are changed, so the reload has to bring back both.
    window->ResetOutputs();
    window->Label1[0]->setText("other");
    open(path);
    EXPECT_EQ(window->Label1[0]->text(), "clock, main");
    EXPECT_EQ(window->Label1[5]->text(), "say \"hi\"");
    EXPECT_EQ(nowLevels(), "01010000");
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(Remote, WhatReadsSavesAndReadsBackTheSame)
{
    window->Load();
    // Builds 4096 euro signs in UTF-8, three bytes each.
    QByteArray utf8Euros;
    for (int i = 0; i < 4096; ++i)
        utf8Euros += "\xe2\x82\xac";
    // Names 2 to 8 follow the first name on the same comma-separated line, and the reader takes
    // this form without a message.
    const QByteArray others = ",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"\r\n";
    // The names as the file holds them, in Windows-1252 or UTF-8, and the byte.
    const struct { const char *name; QByteArray names; QByteArray byte; } cases[] = {
        {"2000 euro signs in windows-1252", "\"" + QByteArray(2000, '\x80') + "\"" + others, "5"},
        {"4096 accents in windows-1252", "\"" + QByteArray(4096, '\xE9') + "\"" + others, "255"},
        {"4096 euro signs in UTF-8", "\"" + utf8Euros + "\"" + others, "128"},
        {"bare with quotes, text after a quote", "ab\"c,\"x\"y,\"a,b\",5\" disk,\"\",#d#,\"  g\",\"caf\xE9\"\r\n",
         "10"},
    };
    const auto labels = [this] {
        std::vector<QString> texts;
        for (QLabel *label : window->Label1)
            texts.push_back(label->text());
        return texts;
    };
    for (const auto &c : cases) {
        open(write("read.qyc", "\"Remote Control File - Quelb    Monday\"\r\n" + c.names + c.byte + "\r\n"));
        const std::vector<QString> first = labels();
        EXPECT_EQ(OutputByte(window->OutputBits), c.byte.toInt()) << c.name;
        services.fileAnswers.push_back(directory() + "/saved.qyc");
        window->Save->trigger();
        // The outputs are reset and every label is overwritten, so only the reload can bring back
        // the first reading.
        window->ResetOutputs();
        for (QLabel *label : window->Label1)
            label->setText("other");
        open(directory() + "/saved.qyc");
        EXPECT_TRUE(labels() == first) << c.name; // not printed: names of thousands of bytes
        EXPECT_EQ(OutputByte(window->OutputBits), c.byte.toInt()) << c.name;
    }
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join("\n").left(300).toStdString();

    // A name renamed to any length saves so that the file reads back.
    window->Label1[2]->setText(QString(30000, QChar(0x20AC)));
    services.fileAnswers.push_back(directory() + "/renamed.qyc");
    window->Save->trigger();
    open(directory() + "/renamed.qyc");
    EXPECT_TRUE(services.messages.isEmpty());
    // The name comes back 4096 characters long, and the file that was saved reads without error.
    EXPECT_EQ(window->Label1[2]->text(), QString(4096, QChar(0x20AC)));
}

TEST_F(Remote, BadFilesSwitchEveryOutputOff)
{
    pod = plug(1);
    window->Load();
    const QByteArray header = "\"Remote Control File - Quelb    Monday\"\r\n";
    // A wrong first line gives the "not a control file" message. Other failures give "Could Not
    // Read From" plus a number that matches how many names were read before reading stopped. It is
    // 8 when only the byte is bad or absent (256 counts as bad), 3 for a file with three names,
    // and 0 for an empty file.
    const struct { const char *name; QByteArray text; const char *message; } cases[] = {
        {"log.txt", "\"Quelb Data Log   Monday\"\r\n" + kNames + "3\r\n", "The file %1 is not a Quelb Remote Control File"},
        {"big.qyc", header + kNames + "256\r\n", "Could Not Read From %1 8"},
        {"word.qyc", header + kNames + "abc\r\n", "Could Not Read From %1 8"},
        {"short.qyc", header + kNames, "Could Not Read From %1 8"},
        {"three.qyc", header + "\"a\"\r\n\"b\"\r\n\"c\"\r\n", "Could Not Read From %1 3"},
        {"empty.qyc", "", "Could Not Read From %1 0"},
    };
    for (const auto &c : cases) {
        // Toggling signal 6 drives 64 before each bad file, so the drop to 0 shows that the failed
        // open switched every output off.
        window->Command1[6]->click();
        ASSERT_EQ(podByte(), 64);
        const QString path = write(c.name, c.text);
        open(path);
        EXPECT_EQ(podByte(), 0) << c.name;
        EXPECT_EQ(nowLevels(), "00000000") << c.name;
        ASSERT_FALSE(services.messages.isEmpty());
        // takeLast removes the message, so each case checks only its own.
        EXPECT_EQ(services.messages.takeLast(), QString(c.message).arg(path));
    }
    // A file that does not exist also reports 0.
    open(directory() + "/missing.qyc");
    EXPECT_EQ(services.messages.takeLast(), "Could Not Read From " + directory() + "/missing.qyc 0");
}

TEST_F(Remote, DemoModeShowsOnlyAndSaveFailuresAreReported)
{
    // No pod is plugged, so the window runs in demo mode, and toggles still update the now labels.
    window->Load();
    window->Command1[0]->click();
    EXPECT_EQ(nowLevels(), "10000000");
    services.fileAnswers.push_back(directory() + "/no/such/folder/x.qyc");
    window->Save->trigger();
    // A folder that does not exist reports the create failure and then the write failure, in that
    // order.
    EXPECT_EQ(services.messages, QStringList({"Could Not Create " + directory() + "/no/such/folder/x.qyc",
                                              "Could Not Write to " + directory() + "/no/such/folder/x.qyc"}));
}

TEST_F(Remote, PrintsTheNamesAndTheByte)
{
    window->Load();
    window->Command1[0]->click();
    window->Command1[2]->click();
    window->PrintLogData->trigger();
    // Printing is recorded as a job file, which must not be empty.
    ASSERT_EQ(services.printJobs.size(), 1);
    EXPECT_GT(QFile(services.printJobs[0]).size(), 0);
    // Without a printer, the same action shows a single message instead.
    services.hasPrinter = false;
    window->PrintLogData->trigger();
    EXPECT_EQ(services.messages, QStringList{"There was a problem printing to your printer."});
}

TEST_F(Remote, WindowPicture)
{
    window->Load();
    // Signal 4 is toggled high for the picture.
    window->Command1[4]->click();
    window->show();
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvrc-main-window.png"));
}
