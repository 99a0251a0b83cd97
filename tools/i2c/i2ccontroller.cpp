/*
 * Builds the I2C controller window and carries out its menu and button actions. The constructor
 * places every control at a fixed position and wires the token buttons to TypeToken, Command1 to
 * RunScript, and Open, Save and Exit to their handlers. RunScript opens the output file first,
 * then feeds the edited script to the Interpreter. Each reported line goes to the file with CR LF
 * and to OutputView. Scripts are written through i2c::ScriptFileText with CR LF breaks and read
 * back through i2c::ReadScriptFileText, which appends them to the script box; both file dialogs
 * start from the last chosen name.
 */
#include "i2ccontroller.h"

#include "chosenfile.h"
#include "colors.h"
#include "controls.h"
#include "fittedtext.h"
#include "logfile.h"
#include "logfileprocs.h"

#include <quelbpod/quelbpod.h>

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenuBar>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quelb::tools {

namespace {

const QString kScriptFilter = QStringLiteral("All Files (*.*);;Text Files(*.txt)");

// A button whose caption wraps onto further lines inside it, as the long
// captions of this window need.
class WrappingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The style draws the button frame with the caption cleared, so no single-line text is painted
    // under the caption; the caption is then drawn wrapped, inside a 3-pixel margin on each side.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // Smaller when the wrapped lines would not fit the button's height.
        toolkit::drawFittedText(painter, rect().adjusted(3, 3, -3, -3), font(), text());
    }
};

// Every button of this window is a WrappingButton placed by toolkit::place at the given position
// and size within its parent.
QPushButton *button(const QString &caption, QWidget *parent, int left, int top, int width, int height)
{
    return toolkit::place(new WrappingButton(caption, parent), left, top, width, height);
}

} // namespace

I2CController::I2CController(toolkit::Services &services) : ToolWindow(services, QStringLiteral("Quelb QV I2C Controller"))
{
    setWindowTitle(QStringLiteral("Quelb QV I2C Controller"));
    // Resizable; the controls keep their places.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    auto *central = new QWidget(this);
    // This is the design size, so no fixed-position control is cut off: the output column ends at
    // 5520 + 2775 = 8295 and both text boxes end at 480 + 9615 = 10095, inside 8460 by 10185.
    central->setMinimumSize(toolkit::twips(8460), toolkit::twips(10185));
    // The design's font, so the captions fit their places.
    central->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setCentralWidget(central);

    // Positions count from the parent's corner, so the buttons whose parent is a frame sit inside
    // that frame.
    Command1 = button(QStringLiteral("Press here to Run Script that you built to the right"), central, 360, 240, 2175, 615);
    auto *frame1 = toolkit::place(new toolkit::Frame(QStringLiteral("Start and Stop"), central), 360, 960, 2175, 975);
    StartButton = button(QStringLiteral("Start"), frame1, 120, 240, 855, 615);
    Command3 = button(QStringLiteral("Stop"), frame1, 1080, 240, 855, 615);
    auto *frame2 = toolkit::place(new toolkit::Frame(QStringLiteral("Byte Sent to Slaves"), central), 360, 2040, 2175, 2055);
    // The address box stands clear of the caption's end.
    Label1 = toolkit::placedLabel(frame2, QStringLiteral("Slave Addr in Hex"), 120, 240, 1560, 375);
    // The address is kept as typed; the Read and Write buttons copy it into their tokens, and only
    // the run's classifier checks that it is two hexadecimal digits.
    Slave = toolkit::place(new QLineEdit(QStringLiteral("A0"), frame2), 1695, 240, 375, 285);
    // Tall enough for their three-line captions in the window's font.
    Command4 = button(QStringLiteral("Slave Address + Read"), frame2, 120, 600, 855, 675);
    Command2 = button(QStringLiteral("Slave Address +  Write"), frame2, 1080, 600, 855, 675);
    Command5 = button(QStringLiteral("Data"), frame2, 120, 1320, 855, 615);
    auto *frame3 = toolkit::place(new toolkit::Frame(QStringLiteral("Byte Read From Slaves"), central), 360, 4200, 2175, 975);
    Command8 = button(QStringLiteral("Data (ACK)"), frame3, 120, 240, 855, 615);
    Command6 = button(QStringLiteral("  Data    (No ACK)"), frame3, 1080, 240, 855, 615);
    Frame1 = frame1;
    Frame2 = frame2;
    Frame3 = frame3;
    Label2 = toolkit::placedLabel(
        central, QStringLiteral("Output filename - Contains the read data and ACK status after the script runs"), 360,
        5280, 2295, 615);
    Label2->setWordWrap(true);
    // The home folder stands for the root of the system drive.
    OutFile = toolkit::place(new QLineEdit(QDir::home().filePath(QStringLiteral("I2COutput.txt")), central), 360, 6000,
                             2175, 375);
    Label5 = toolkit::placedLabel(central, QStringLiteral("Quelb QV Setup for I2C"), 240, 6480, 2295, 255);
    Label5->setFont(QFont(QStringLiteral("MS Sans Serif"), 8.25, QFont::Bold));
    Label6 = toolkit::placedLabel(central, QStringLiteral("Signal 0 - SCL (I2C clock)"), 240, 6840, 2295, 255);
    Label7 = toolkit::placedLabel(central, QStringLiteral("Signal 1 - SDA (I2C data)"), 240, 7080, 2295, 255);
    QPalette brown = Label7->palette();
    brown.setColor(QPalette::WindowText, QColor(128, 64, 0));
    Label7->setPalette(brown);
    Label9 = toolkit::placedLabel(central, QStringLiteral("GND - ground on your circuit"), 240, 7320, 1935, 495);
    Label9->setWordWrap(true);
    Label8 = toolkit::placedLabel(
        central, QStringLiteral("Your circuit must pull both lines up to 3.3V or 5V using a pullup resistor "), 240,
        7920, 2295, 735);
    Label8->setWordWrap(true);
    Label3 = toolkit::placedLabel(central, QStringLiteral("Build your I2C script here using the buttons on the left"),
                                  2760, 0, 2535, 495);
    Label3->setWordWrap(true);
    I2CText = toolkit::place(new QPlainTextEdit(central), 2760, 480, 2535, 9615);
    QPalette red = I2CText->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    I2CText->setPalette(red);
    // No horizontal scroll bar: long lines wrap at the box's edge.
    I2CText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    I2CText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label4 = toolkit::placedLabel(central, QStringLiteral("View the I2C script processing here"), 5520, 0, 2775, 495);
    Label4->setWordWrap(true);
    // The run's view cannot be edited, and each report line stays on one line without wrapping.
    OutputView = toolkit::place(new QPlainTextEdit(central), 5520, 480, 2775, 9615);
    OutputView->setReadOnly(true);
    OutputView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-pitch font, so the bytes of the output stand in columns.
    QFont fixedPitch(QStringLiteral("Courier New"), 9);
    fixedPitch.setStyleHint(QFont::TypeWriter);
    OutputView->setFont(fixedPitch);

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    MenuNew = file->addAction(QStringLiteral("New I2C Script"));
    MenuOpen = file->addAction(QStringLiteral("Open I2C Script"));
    MenuSave = file->addAction(QStringLiteral("Save I2C Script"));
    MenuExit = file->addAction(QStringLiteral("Exit"));
    Help = menuBar()->addAction(QStringLiteral("Help"));
    connect(MenuOpen, &QAction::triggered, this, [this] { OpenScript(); });
    connect(MenuSave, &QAction::triggered, this, [this] { SaveScript(); });
    connect(MenuExit, &QAction::triggered, this, [this] { EndProgram(); });
    connect(Help, &QAction::triggered, this, [this] { OpenManual(ManualPlace::BareName); });

    connect(Command1, &QPushButton::clicked, this, [this] { RunScript(); });
    connect(StartButton, &QPushButton::clicked, this, [this] { TypeToken(QStringLiteral("<START>")); });
    connect(Command3, &QPushButton::clicked, this, [this] { TypeToken(QStringLiteral("<STOP>")); });
    // Address and data tokens carry <ACK=?> after them, which the run classifies as a read of the
    // slave's acknowledge after the byte.
    connect(Command2, &QPushButton::clicked, this,
            [this] { TypeToken(QStringLiteral("<Slave Address Write: ") + Slave->text() + QStringLiteral("> <ACK=?>")); });
    connect(Command4, &QPushButton::clicked, this,
            [this] { TypeToken(QStringLiteral("<Slave Address Read: ") + Slave->text() + QStringLiteral("> <ACK=?>")); });
    connect(Command5, &QPushButton::clicked, this, [this] { TypeToken(QStringLiteral("<Data to Slave: 00> <ACK=?>")); });
    connect(Command8, &QPushButton::clicked, this, [this] { TypeToken(QStringLiteral("<Data from Slave: ?\?> <ACK>")); });
    connect(Command6, &QPushButton::clicked, this,
            [this] { TypeToken(QStringLiteral("<Data from Slave: ?\?> <No ACK>")); });
}

void I2CController::Load()
{
    // The static-signal firmware that serves the run's pod calls.
    if (OpenFirstPod())
        SetMode(128);
}

void I2CController::TypeToken(const QString &token)
{
    // Inserted as typed at the caret: a selection is replaced, the line split.
    QTextCursor caret = I2CText->textCursor();
    // The line break comes first, so a click in an empty box leaves the first line blank; the
    // scanner ignores that line, since it reads only from '<' to '>'.
    caret.insertText(QStringLiteral("\n") + token);
    I2CText->setTextCursor(caret);
    // Focus returns to the script box so typing goes on after the token.
    I2CText->setFocus();
}

void I2CController::RunScript()
{
    const QString path = OutFile->text();
    QFile file;
    // No bus traffic without its record.
    if (!toolkit::OpenChosenFile(file, path, QIODevice::WriteOnly | QIODevice::Truncate)) {
        services.messageBox(this, QStringLiteral("Could Not Create ") + path);
        return;
    }
    OutputView->clear();
    // In demo mode the run gets no bus: each token's line is still reported, reading ReadStates as
    // earlier runs left them.
    i2c::PodBus pod;
    bool recorded = true;
    // The script goes in as local 8-bit bytes, and each reported line comes back to the view the
    // same way.
    Interpreter.RunI2CScript(I2CText->toPlainText().toLocal8Bit().toStdString(), DemoMode ? nullptr : &pod,
                             [&](const std::string &line) {
                                 const std::string text = line + "\r\n";
                                 // Once a write falls short, recorded stays false and the && skips
                                 // every later write, while the lines still reach the view.
                                 recorded = recorded && file.write(text.data(), static_cast<qint64>(text.size())) ==
                                                            static_cast<qint64>(text.size());
                                 OutputView->appendPlainText(QString::fromLocal8Bit(line));
                             });
    // The file is the run's record: a run it does not hold whole is reported.
    recorded = file.flush() && recorded;
    file.close();
    // An error from closing the file also counts, so a failure found only on close is reported
    // too.
    if (!recorded || file.error() != QFileDevice::NoError)
        services.messageBox(this, QStringLiteral("Could Not Write to ") + path);
}

void I2CController::SaveScript()
{
    // An empty name ends the save with nothing written.
    const QString path = AskScriptSaveName();
    if (path.isEmpty())
        return;
    QString script = I2CText->toPlainText();
    // The box holds LF breaks and the file holds CR LF; OpenScript turns them back.
    script.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::string text = i2c::ScriptFileText(logger::LongDateText(services.localDateTime().date()).toStdString(),
                                                 script.toLocal8Bit().toStdString());
    // A non-empty message from CreateTextFile marks failure; only the path is shown to the user.
    const std::string message = logfile::CreateTextFile(QFile::encodeName(path).toStdString(), text);
    if (!message.empty())
        services.messageBox(this, QStringLiteral("Could Not Create ") + path);
}

void I2CController::OpenScript()
{
    const QString path = AskScriptOpenName();
    if (path.isEmpty())
        return;
    QFile file;
    if (!toolkit::OpenChosenFile(file, path, QIODevice::ReadOnly)) {
        services.messageBox(this, QStringLiteral("Could Not Read From ") + path);
        return;
    }
    // Never more than one byte past the limit, whatever the file claims.
    const QByteArray content = file.read(kMaxScriptFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        services.messageBox(this, QStringLiteral("Could Not Read From ") + path);
        return;
    }
    // The limit is 4 << 20 = 4194304 bytes. A larger file reads 4194305 bytes and is refused here,
    // while a file of exactly 4194304 bytes passes; >> 20 gives the 4 in the message.
    if (content.size() > kMaxScriptFileBytes) {
        services.messageBox(this, QStringLiteral("This file is too large for a Quelb YR I2C script file: the limit "
                                                 "is %1 MiB")
                                      .arg(kMaxScriptFileBytes >> 20));
        return;
    }
    const i2c::ScriptFileContent read = i2c::ReadScriptFileText(std::string_view(content.data(), content.size()));
    // A file that is not a script leaves the box unchanged.
    if (!read.isScript) {
        services.messageBox(this, QStringLiteral("This file is not a Quelb YR I2C script file"));
        return;
    }
    QString script = QString::fromLocal8Bit(read.script.data(), static_cast<qsizetype>(read.script.size()));
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor end = I2CText->textCursor();
    end.movePosition(QTextCursor::End);
    // The script is appended after whatever the box already holds, so opening two files joins both
    // scripts.
    end.insertText(script);
}

QString I2CController::AskScriptSaveName()
{
    // A chosen name becomes the starting name of the next save or open dialog; a cancel, which
    // gives an empty name, keeps the old one.
    const QString name = services.saveFileName(this, {{}, kScriptFilter, {}, lastScriptName_});
    if (!name.isEmpty())
        lastScriptName_ = name;
    return name;
}

QString I2CController::AskScriptOpenName()
{
    const QString name = services.openFileName(this, {{}, kScriptFilter, {}, lastScriptName_});
    if (!name.isEmpty())
        lastScriptName_ = name;
    return name;
}

} // namespace quelb::tools
