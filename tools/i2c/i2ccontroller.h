#pragma once
// The I2C controller's main window: a script of bus tokens built with the
// buttons or typed, saved to and appended from script files, and run as the
// master of a two-wire bus on signals 0 (SCL) and 1 (SDA).
#include "i2cscript.h"
#include "toolwindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quelb::tools {

// Script files larger than this (whole MiB, as the refusal names it) are
// refused unread: a run takes scripts of 32767 characters, so no script saved
// here comes near it.
constexpr qint64 kMaxScriptFileBytes = qint64{4} << 20;

class I2CController : public ToolWindow {
    Q_OBJECT
public:
    explicit I2CController(toolkit::Services &services);

    void Load() override;
    // The token a button types, after a line break, at the caret.
    void TypeToken(const QString &token);
    // Click of Command1.
    void RunScript();
    void SaveScript();
    void OpenScript();
    QString AskScriptSaveName();
    QString AskScriptOpenName();

    i2c::Interpreter Interpreter;

    QPushButton *Command1, *StartButton, *Command3, *Command4, *Command2, *Command5, *Command8, *Command6;
    QWidget *Frame1, *Frame2, *Frame3;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QLineEdit *Slave, *OutFile;
    QPlainTextEdit *I2CText;
    // The view of the last run.
    QPlainTextEdit *OutputView;
    QAction *MenuNew, *MenuOpen, *MenuSave, *MenuExit, *Help;

private:
    // The name chosen last in either file dialog.
    QString lastScriptName_;
};

} // namespace quelb::tools
