// The bench tools' actions on a file the user names: a FIFO or a device is
// refused with the action's own message, and is never opened at all.
#include "i2ccontroller.h"
#include "remotecontroller.h"
#include "specialfiles.h"
#include "tool_fixture.h"

#include <QFile>
#include <functional>

using namespace quelb::tools;

namespace {

// Adds nothing to ToolTest, so each test runs on the simulated bus that ToolTest's SetUp installs.
class ChosenSpecialFile : public ToolTest {};

} // namespace

TEST_F(ChosenSpecialFile, IsRefusedWithTheActionsMessageUnopened)
{
    // The special files are named from a base path inside the test's directory, and paths() lists
    // every one made.
    quelb::toolkit::SpecialFiles special(QFile::encodeName(directory() + "/fifo").toStdString());
    ASSERT_TRUE(special.ready());
    RemoteController remote(services);
    remote.Load();
    I2CController i2c(services);
    i2c.Load();
    const struct {
        const char *action;
        std::function<void(const QString &)> choose;
        QString message;
    } cases[] = {
        {"remote controller: Open",
         [&](const QString &path) {
             // The queued answer stands in for the file dialog, so Open receives this path as the
             // user's choice.
             services.fileAnswers = {path};
             remote.Open->trigger();
         },
         "Could Not Read From %1 0"},
        {"I2C controller: Open I2C Script",
         [&](const QString &path) {
             services.fileAnswers = {path};
             i2c.MenuOpen->trigger();
         },
         "Could Not Read From %1"},
        {"I2C controller: Run Script, the output file",
         [&](const QString &path) {
             // The output file is read from the text field rather than a dialog, so the path is
             // typed in before Run is clicked.
             i2c.OutFile->setText(path);
             i2c.Command1->click();
         },
         "Could Not Create %1"},
    };
    for (const auto &c : cases)
        for (const std::string &name : special.paths()) {
            const QString path = QFile::decodeName(name.c_str());
            // Clearing first lets each attempt be checked only against its own messages.
            services.messages.clear();
            c.choose(path);
            // Exactly one message is expected, with %1 replaced by the refused path.
            EXPECT_EQ(services.messages, QStringList{c.message.arg(path)}) << c.action << ": " << name;
            // An empty list means none of the special files was opened.
            EXPECT_EQ(special.opened(), std::vector<std::string>{}) << c.action;
        }
}
