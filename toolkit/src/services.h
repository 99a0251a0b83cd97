#pragma once
// Everything a window asks of the desktop, behind one interface so every
// window runs headless in tests: message and input boxes, file dialogs, the
// printer, the clipboard, opening a document with the desktop's viewer,
// sounds, the millisecond tick, the local date-time, a random sequence and
// ending the program.
#include <QDateTime>
#include <QImage>
#include <QPagedPaintDevice>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace quelb::toolkit {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoDefaultNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class MessageIcon { None, Critical, Question, Exclamation, Information };

// What a file dialog shows. New settings join here with defaults, so callers
// name only what they need.
struct FileDialogRequest {
    QString title;
    QString filter;         // entries as "Capture Files (*.qdb)", joined by ";;"
    QString selectedFilter; // the entry chosen when the dialog opens; empty: the first
    QString startName;      // the file name the dialog starts with
};

class Services {
public:
    virtual ~Services() = default;

    // An empty title gives the program's title. The text is shown as plain
    // text, never as markup.
    virtual MessageAnswer messageBox(QWidget *owner, const QString &text,
                                     MessageButtons buttons = MessageButtons::Ok,
                                     const QString &title = {}, MessageIcon icon = MessageIcon::None) = 0;
    // The typed text; empty when cancelled.
    virtual QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;
    // The chosen file; empty when cancelled. Open asks for an existing file,
    // Save confirms replacing one.
    virtual QString openFileName(QWidget *owner, const FileDialogRequest &request) = 0;
    virtual QString saveFileName(QWidget *owner, const FileDialogRequest &request) = 0;
    // The printer dialog. The chosen printer becomes the current one; returns
    // the copies asked for, 0 when cancelled.
    virtual int choosePrinter(QWidget *owner) = 0;
    // One print job of one copy on the current printer, without a dialog;
    // null when there is no printer. The job ends when the device is destroyed.
    virtual std::unique_ptr<QPagedPaintDevice> startPrintJob() = 0;
    virtual void setClipboardImage(const QImage &image) = 0;
    virtual void setClipboardText(const QString &text) = 0;
    // Opens a local file with the desktop's viewer; false when none took it.
    virtual bool openDocument(const QString &path) = 0;
    // Plays a wave file without waiting for its end.
    virtual void playSound(const QString &path) = 0;
    // The desktop's short warning sound.
    virtual void beep() = 0;
    // Milliseconds on a 32-bit counter that wraps.
    virtual uint32_t tickMs() = 0;
    // The computer's local date and time.
    virtual QDateTime localDateTime() = 0;
    // The next value of the program's random sequence, in [0, 1).
    virtual double random() = 0;
    // Ends the program at once.
    virtual void endProgram() = 0;
};

// The desktop's own services; the application must exist, and its fonts
// are chosen (fonts.h).
std::unique_ptr<Services> makeQtServices();

} // namespace quelb::toolkit
