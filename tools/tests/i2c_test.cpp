/*
 * Tests the I2C controller window: buttons that type tokens into the script, saving and opening
 * script files, refusing foreign and oversized files, and runs that write the output file and
 * view. The fixture gives each test a new window. Its helpers read and write files in the test
 * directory and build the expected script header from the services' local date. Runs use a
 * simulated pod and slave when one is plugged, and demo mode otherwise.
 */
#include "i2ccontroller.h"
#include "tool_fixture.h"

#include "logfileprocs.h"
#include "podsim/i2c_slave.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quelb::tools;

namespace {

class I2c : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        window = std::make_unique<I2CController>(services);
    }
    void TearDown() override
    {
        window.reset();
        ToolTest::TearDown();
    }

    QString path(const QString &name) const { return QDir(directory()).filePath(name); }

    static QByteArray contentOf(const QString &file)
    {
        QFile f(file);
        // A missing file compares as "(missing)", not as empty content, so absence cannot pass for
        // an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    static void write(const QString &file, const QByteArray &content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QByteArray header()
    {
        // The header line is quoted, ends in CR LF, and carries the long date from the same
        // services clock that the window uses.
        return "\"Quelb YR I2C Script File  " +
               quelb::logger::LongDateText(services.localDateTime().date()).toLocal8Bit() + "\"\r\n";
    }

    QStringList viewLines() const { return window->OutputView->toPlainText().split('\n'); }

    std::unique_ptr<I2CController> window;
};

} // namespace

TEST_F(I2c, ButtonsTypeALineBreakAndTheirTokenAtTheCaret)
{
    window->Load();
    window->Command3->click();
    EXPECT_EQ(window->I2CText->toPlainText(), "\n<STOP>") << "the first press leaves an empty first line";

    const struct {
        QPushButton *button;
        QString slave;
        QString token;
    } cases[] = {
        {window->StartButton, "A0", "<START>"},
        {window->Command3, "A0", "<STOP>"},
        {window->Command2, "A0", "<Slave Address Write: A0> <ACK=?>"},
        {window->Command4, "A0", "<Slave Address Read: A0> <ACK=?>"},
        {window->Command2, "", "<Slave Address Write: > <ACK=?>"},
        {window->Command4, "%fx~", "<Slave Address Read: %fx~> <ACK=?>"},
        {window->Command5, "", "<Data to Slave: 00> <ACK=?>"},
        {window->Command8, "", "<Data from Slave: ?\?> <ACK>"},
        {window->Command6, "", "<Data from Slave: ?\?> <No ACK>"},
    };
    for (const auto &c : cases) {
        window->Slave->setText(c.slave);
        // At the caret: the line is split there.
        window->I2CText->setPlainText("ab\ncd");
        QTextCursor caret = window->I2CText->textCursor();
        caret.setPosition(1);
        window->I2CText->setTextCursor(caret);
        c.button->click();
        EXPECT_EQ(window->I2CText->toPlainText(), "a\n" + c.token + "b\ncd");
        // Two characters precede the token, "a" and the new line break.
        EXPECT_EQ(window->I2CText->textCursor().position(), 2 + c.token.size()) << "the caret follows the token";
        // Over a selection: it is replaced.
        window->I2CText->setPlainText("ab\ncd");
        caret.setPosition(1);
        // The selection covers "b\nc", so the token replaces it and only "d" follows.
        caret.setPosition(4, QTextCursor::KeepAnchor);
        window->I2CText->setTextCursor(caret);
        c.button->click();
        EXPECT_EQ(window->I2CText->toPlainText(), "a\n" + c.token + "d");
    }
}

TEST_F(I2c, ScriptsSaveAndOpenByteForByte)
{
    window->Load();
    const struct {
        QString script;
        QByteArray record;
    } cases[] = {
        {"", "\"\"\r\n"},
        {"\n<START>\n<STOP>", "\"\r\n<START>\r\n<STOP>\"\r\n"},
        {"say \"hi\"\n<ACK>", "\"say \"hi\"\r\n<ACK>\"\r\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString file = path(QStringLiteral("script%1").arg(n++));
        window->I2CText->setPlainText(c.script);
        // The queue gives one answer per dialog, so Open below needs two.
        services.fileAnswers = {file};
        window->MenuSave->trigger();
        EXPECT_EQ(contentOf(file), header() + c.record);

        window->I2CText->setPlainText("kept");
        services.fileAnswers = {file, file};
        window->MenuOpen->trigger();
        window->MenuOpen->trigger();
        // Open appends to the text already there, never replacing it.
        EXPECT_EQ(window->I2CText->toPlainText(), "kept" + c.script + c.script) << "appended twice";
    }
    EXPECT_TRUE(services.messages.isEmpty());
    // Both dialogs start with the name chosen last.
    ASSERT_GE(services.fileDialogs.size(), 2u);
    EXPECT_EQ(services.fileDialogs.back().startName, path("script2"));
    EXPECT_EQ(services.fileDialogs.back().filter, "All Files (*.*);;Text Files(*.txt)");
    // The first dialog had no earlier choice, so it starts empty.
    EXPECT_EQ(services.fileDialogs.front().startName, "");

    window->MenuNew->trigger();
    // With no answers queued, Open and Save are cancelled. The text stays as it was, and no
    // message appears.
    services.fileAnswers = {};
    window->MenuOpen->trigger();
    window->MenuSave->trigger();
    EXPECT_EQ(window->I2CText->toPlainText(), "kept" + cases[2].script + cases[2].script);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(I2c, ForeignOrUnreadableFilesLeaveTheScriptAlone)
{
    window->Load();
    window->I2CText->setPlainText("mine");
    const struct {
        QByteArray content;
        QString message;
    } cases[] = {
        {"\"Quelb YR I2\"\r\n\"<START>\"\r\n", "This file is not a Quelb YR I2C script file"},
        {"\"quelb yr i2c Script File\"\r\n\"<START>\"\r\n", "This file is not a Quelb YR I2C script file"},
        {"", "This file is not a Quelb YR I2C script file"},
    };
    for (const auto &c : cases) {
        write(path("foreign"), c.content);
        services.fileAnswers = {path("foreign")};
        window->MenuOpen->trigger();
        ASSERT_FALSE(services.messages.isEmpty());
        EXPECT_EQ(services.messages.takeLast(), c.message);
    }
    services.fileAnswers = {path("missing")};
    window->MenuOpen->trigger();
    EXPECT_EQ(services.messages.takeLast(), "Could Not Read From " + path("missing"));
    // A FIFO no one writes to would block an ordinary open for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    services.fileAnswers = {path("fifo")};
    window->MenuOpen->trigger();
    EXPECT_EQ(services.messages.takeLast(), "Could Not Read From " + path("fifo"));
    window->OutFile->setText(path("fifo"));
    window->Command1->click();
    EXPECT_EQ(services.messages.takeLast(), "Could Not Create " + path("fifo"));
    services.fileAnswers = {path("no/such/folder/script")};
    window->MenuSave->trigger();
    EXPECT_EQ(services.messages.takeLast(), "Could Not Create " + path("no/such/folder/script"));
    // No failed open or save touched the script.
    EXPECT_EQ(window->I2CText->toPlainText(), "mine");
}

TEST_F(I2c, ScriptFilesPastTheLimitAreRefusedUnreadAsTooLarge)
{
    window->Load();
    // Whole lines, then blanks up to the limit; the quotes and CR LF around
    // the script take four bytes.
    const qint64 room = kMaxScriptFileBytes - header().size() - 4;
    // Repeated lines fill the file without going over, and the spaces make up the rest exactly.
    QByteArray script = "<START>";
    const QByteArray line = "\r\n<Data to Slave: 00> <ACK=?> the next byte";
    while (script.size() + line.size() <= room)
        script += line;
    script += QByteArray(room - script.size(), ' ');
    const QByteArray file = header() + '"' + script + "\"\r\n";
    ASSERT_EQ(file.size(), kMaxScriptFileBytes);
    write(path("at"), file);
    // Two bytes past the limit.
    write(path("past"), file + "\r\n");
    services.fileAnswers = {path("past"), path("at")};
    // The oversized file is answered first and refused with only the size message. The file at the
    // limit is read next, with its CR LF turned back into LF.
    window->MenuOpen->trigger();
    EXPECT_EQ(services.messages,
              QStringList{"This file is too large for a Quelb YR I2C script file: the limit is 4 MiB"});
    EXPECT_EQ(window->I2CText->toPlainText(), "");
    window->MenuOpen->trigger();
    EXPECT_EQ(services.messages.size(), 1);
    EXPECT_EQ(window->I2CText->toPlainText(), QString::fromLatin1(script).replace("\r\n", "\n"));
}

TEST_F(I2c, AnOutputFileThatFailsToWriteIsReported)
{
    window->Load();
    window->OutFile->setText(path("out.txt"));
    window->I2CText->setPlainText("<START> <STOP>");
    // A file-size limit within the first line plays a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    window->Command1->click();
    // Both limits are restored before any assertion, so a failure cannot leave the process
    // limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(services.messages, QStringList{"Could Not Write to " + path("out.txt")});
    // The write error is reported once, and every line still reaches the view.
    EXPECT_EQ(viewLines(), (QStringList{"    ,<START>", "    ,<STOP>"})) << "the run itself goes on";

    services.messages.clear();
    window->Command1->click();
    // With no limit, the same run writes the whole file and reports nothing.
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(contentOf(path("out.txt")), "    ,<START>\r\n    ,<STOP>\r\n");
}

TEST_F(I2c, TheStaticSignalImageIsLoadedOnlyWhenThePodOpened)
{
    auto pod = plug(7);
    window->Load();
    ASSERT_TRUE(pod->runningImage());
    EXPECT_EQ(pod->runningImage()->kind, quelb::firmware::ImageKind::StaticIo);
    EXPECT_EQ(pod->runningImage()->variant, 0x80);
    EXPECT_EQ(window->windowTitle(), "Quelb QV I2C Controller");

    window = std::make_unique<I2CController>(services);
    // The first pod is removed so that the window finds only the pod plugged as closed.
    sim->unplug(pod);
    auto closed = plug(8, false);
    window->Load();
    EXPECT_TRUE(window->DemoMode);
    // That pod never opened, so the window falls back to demo mode and loads no image.
    EXPECT_FALSE(closed->runningImage());
    EXPECT_EQ(window->windowTitle(), "Quelb QV I2C Controller");
}

TEST_F(I2c, ARunOnTheSlaveWritesTheOutputFileAndTheView)
{
    auto pod = plug(1);
    // The slave answers at address A0 with the byte 5A.
    podsim::attachI2cSlave(*pod, 0xA0, {0x5A});
    window->Load();
    window->OutFile->setText(path("out.txt"));
    window->I2CText->setPlainText("<START>\n<Slave Address Read: A0> <ACK=?>\n<Data from Slave: ?\?> <No ACK>\n<STOP>");
    window->Command1->click();
    EXPECT_EQ(contentOf(path("out.txt")), "    ,<START>\r\nA0  ,<Slave Address Read: A0>\r\n    ,<ACK=0>\r\n"
                                          "5A  ,<Data from Slave: 5A>\r\n    ,<No ACK>\r\n    ,<STOP>\r\n");
    EXPECT_EQ(viewLines(), (QStringList{"    ,<START>", "A0  ,<Slave Address Read: A0>", "    ,<ACK=0>",
                                        "5A  ,<Data from Slave: 5A>", "    ,<No ACK>", "    ,<STOP>"}));

    // A second run starts with a cleared view and a new file.
    window->I2CText->setPlainText("<STOP>");
    window->Command1->click();
    EXPECT_EQ(viewLines(), QStringList{"    ,<STOP>"});
    // The file is rewritten, not appended.
    EXPECT_EQ(contentOf(path("out.txt")), "    ,<STOP>\r\n");
}

TEST_F(I2c, AnOutputFileThatCannotBeCreatedStopsTheRunBeforeThePod)
{
    auto pod = plug(1);
    window->Load();
    window->I2CText->setPlainText("<START><STOP>");
    window->OutputView->setPlainText("last run");
    window->OutFile->setText(path("no/such/folder/out.txt"));
    // An empty log afterwards proves the pod was never asked.
    pod->clearRequestLog();
    window->Command1->click();
    EXPECT_EQ(services.messages, QStringList{"Could Not Create " + path("no/such/folder/out.txt")});
    EXPECT_TRUE(pod->requestLog().empty());
    // The view keeps the previous run, because nothing was cleared.
    EXPECT_EQ(window->OutputView->toPlainText(), "last run");
}

TEST_F(I2c, DemoRunsReportZerosAndTheDefaultOutputIsInTheHomeFolder)
{
    window->Load();
    EXPECT_EQ(window->OutFile->text(), QDir::home().filePath("I2COutput.txt"));
    window->OutFile->setText(path("out.txt"));
    window->I2CText->setPlainText("<ACK=?> <Data from Slave: ?\?> <bad>");
    window->Command1->click();
    EXPECT_EQ(contentOf(path("out.txt")),
              "    ,<ACK=0>\r\n00  ,<Data from Slave: 00>\r\n<Bad Token <bad>>\r\n");
}

TEST_F(I2c, HelpOpensTheManualByItsBareNameAndExitEnds)
{
    window->Load();
    window->Help->trigger();
    // The manual's bare name is resolved against the current directory.
    EXPECT_EQ(services.openedDocuments, QStringList{QDir::current().absoluteFilePath("qvmanual.pdf")});
    window->MenuExit->trigger();
    EXPECT_EQ(services.endRequests, 1);
}

TEST_F(I2c, WindowPicture)
{
    window->Load();
    window->StartButton->click();
    window->Command2->click();
    window->Command5->click();
    window->Command3->click();
    window->OutFile->setText(path("out.txt"));
    // The picture shows a run of the typed tokens in demo mode.
    window->Command1->click();
    window->show();
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvI2C-main-window.png"));
}
