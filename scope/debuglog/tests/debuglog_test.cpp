// The debug log in a temporary current directory.
#include "debuglog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using quelb::scope::DebugLog;

namespace {

// Each test runs in a fresh temporary directory made current, and TearDown restores the old one.
// The log reads the fixture's tick member at every write.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    static void touch(const char *name, const QByteArray &content = {})
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray read(const char *name)
    {
        QFile f(name);
        // A missing file reads as "<missing>", so it never matches any expected content, not even
        // empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString previous;
    uint32_t tick = 0;
    DebugLog log{[this] { return tick; }};
};

TEST_F(DebugLogTest, WithoutTheMarkerNothingIsWritten)
{
    log.OpenDebugLog();
    log.WriteDebugLog("Oscilloscope Start");
    EXPECT_FALSE(log.LogEnabled());
    EXPECT_FALSE(QFile::exists("log.txt"));
}

TEST_F(DebugLogTest, EntriesAreSignedTickTwoBlanksTextCrLfAfterATruncation)
{
    touch("logit.txt");
    touch("log.txt", "old run\r\n");
    log.OpenDebugLog();
    ASSERT_TRUE(log.LogEnabled());
    tick = 1234;
    log.WriteDebugLog("Oscilloscope Start");
    tick = 0xFFFFFFFEu;   // past 2^31 ms of uptime the tick reads negative
    log.WriteDebugLog("Timer4:A");
    EXPECT_EQ(read("log.txt"), QByteArray("1234  Oscilloscope Start\r\n-2  Timer4:A\r\n"));
}

TEST_F(DebugLogTest, AnEntryThatWouldPassTheLimitEmptiesTheFileFirst)
{
    touch("logit.txt");
    log.OpenDebugLog();
    // The file is filled after OpenDebugLog, because opening empties it. 6 bytes short of the
    // limit, the "A" entry fills it exactly; the "B" entry would pass the limit, so the file is
    // emptied and then holds only B.
    touch("log.txt", QByteArray(DebugLog::LimitBytes - 6, 'x'));
    log.WriteDebugLog("A");   // "0  A\r\n" fills it exactly
    EXPECT_EQ(QFile("log.txt").size(), DebugLog::LimitBytes);
    log.WriteDebugLog("B");
    EXPECT_EQ(read("log.txt"), QByteArray("0  B\r\n"));
}

TEST_F(DebugLogTest, LinksAndFifosAreNeverFollowedOrOpened)
{
    QTemporaryDir elsewhere;
    const QByteArray target = (elsewhere.path() + "/victim").toLocal8Bit();
    touch(target.constData(), "keep");

    struct Case {
        const char *what;
        bool markerIsLink, logIsLink, logIsFifo;
    };
    // In each case the marker or the log is a link or a FIFO; logging must stay off, and the link
    // target must keep its content.
    for (const Case c : {Case{"marker a link", true, false, false}, Case{"log a link", false, true, false},
                         Case{"log a FIFO", false, false, true}}) {
        SCOPED_TRACE(c.what);
        QFile::remove("logit.txt");
        QFile::remove("log.txt");
        if (c.markerIsLink) {
            ASSERT_EQ(::symlink(target.constData(), "logit.txt"), 0);
        } else {
            touch("logit.txt");
        }
        if (c.logIsLink) {
            ASSERT_EQ(::symlink(target.constData(), "log.txt"), 0);
        }
        if (c.logIsFifo) {
            ASSERT_EQ(::mkfifo("log.txt", 0600), 0);
        }
        // A new log per case, so the enabled state of one case cannot carry into the next.
        DebugLog l([] { return 7u; });
        l.OpenDebugLog();   // returns: a FIFO without a reader does not block
        l.WriteDebugLog("x");
        EXPECT_FALSE(l.LogEnabled());
        EXPECT_EQ(read(target.constData()), QByteArray("keep"));
    }
}

} // namespace
