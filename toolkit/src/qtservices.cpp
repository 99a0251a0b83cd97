/*
 * Carries out the Services calls with Qt: message, input, file and printer dialogs, the clipboard,
 * opening documents, sound, time and random numbers. One printer object, made on first use, holds
 * the last printer choice. startPrintJob copies its settings into a fresh printer for every job,
 * so until choosePrinter is accepted, jobs go to the system's default printer. makeQtServices
 * chooses fonts before the services exist.
 */
#include "services.h"

#include "fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QSoundEffect>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace quelb::toolkit {

namespace {

QString titleOr(const QString &title)
{
    // An empty title falls back to the application's display name.
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

class QtServices final : public Services {
public:
    QtServices() { clock_.start(); }

    MessageAnswer messageBox(QWidget *owner, const QString &text, MessageButtons buttons,
                             const QString &title, MessageIcon icon) override
    {
        QMessageBox::StandardButtons shown = QMessageBox::Ok;
        switch (buttons) {
        case MessageButtons::Ok: shown = QMessageBox::Ok; break;
        case MessageButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MessageButtons::YesNo:
        // Both show Yes and No; only YesNoDefaultNo also makes No the default, further down.
        case MessageButtons::YesNoDefaultNo: shown = QMessageBox::Yes | QMessageBox::No; break;
        case MessageButtons::YesNoCancel:
            shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        }
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        switch (icon) {
        case MessageIcon::None: shownIcon = QMessageBox::NoIcon; break;
        case MessageIcon::Critical: shownIcon = QMessageBox::Critical; break;
        case MessageIcon::Question: shownIcon = QMessageBox::Question; break;
        // Exclamation maps to Qt's Warning icon.
        case MessageIcon::Exclamation: shownIcon = QMessageBox::Warning; break;
        case MessageIcon::Information: shownIcon = QMessageBox::Information; break;
        }
        // Texts carry file paths and signal names: never read them as markup.
        QMessageBox box(shownIcon, titleOr(title), text, shown, owner);
        box.setTextFormat(Qt::PlainText);
        if (buttons == MessageButtons::YesNoDefaultNo)
            box.setDefaultButton(QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        // Any other result, Ok among them, answers Ok.
        default: return MessageAnswer::Ok;
        }
    }

    QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                     const QString &defaultText) override
    {
        bool ok = false;
        const QString text =
            QInputDialog::getText(owner, titleOr(title), prompt, QLineEdit::Normal, defaultText, &ok);
        // A cancelled dialog gives an empty string, whatever was typed.
        return ok ? text : QString();
    }

    QString openFileName(QWidget *owner, const FileDialogRequest &request) override
    {
        // A local copy, so the request stays unchanged; the filter the user picks is not passed
        // back.
        QString selected = request.selectedFilter;
        return QFileDialog::getOpenFileName(owner, request.title, request.startName, request.filter,
                                            &selected);
    }

    QString saveFileName(QWidget *owner, const FileDialogRequest &request) override
    {
        QString selected = request.selectedFilter;
        return QFileDialog::getSaveFileName(owner, request.title, request.startName, request.filter,
                                            &selected);
    }

    int choosePrinter(QWidget *owner) override
    {
        QPrintDialog dialog(&currentPrinter(), owner);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        // Callers print each copy as a job of its own; a printer still set to
        // n copies would print n times n.
        const int copies = currentPrinter().copyCount();
        currentPrinter().setCopyCount(1);
        // A count of 0 or less counts as one copy.
        return copies > 0 ? copies : 1;
    }

    std::unique_ptr<QPagedPaintDevice> startPrintJob() override
    {
        const QPrinter &current = currentPrinter();
        // An invalid printer starts no job; the printing functions then show the printing problem.
        if (!current.isValid())
            return nullptr;
        auto job = std::make_unique<QPrinter>();
        job->setOutputFormat(current.outputFormat());
        // A native job goes to the named printer, and any other output format to the chosen output
        // file.
        if (current.outputFormat() == QPrinter::NativeFormat)
            job->setPrinterName(current.printerName());
        else
            job->setOutputFileName(current.outputFileName());
        job->setPageLayout(current.pageLayout());
        job->setColorMode(current.colorMode());
        job->setDuplex(current.duplex());
        // One copy per job, since PrintWithDialog repeats the whole job for each copy.
        job->setCopyCount(1);
        return job;
    }

    void setClipboardImage(const QImage &image) override { QApplication::clipboard()->setImage(image); }
    void setClipboardText(const QString &text) override { QApplication::clipboard()->setText(text); }

    bool openDocument(const QString &path) override
    {
        // fromLocalFile: the path is never parsed as a URL or an option.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    void playSound(const QString &path) override
    {
        // One effect per path, made and given its source on the first play and reused after that.
        auto &effect = sounds_[path];
        if (!effect) {
            effect = std::make_unique<QSoundEffect>();
            effect->setSource(QUrl::fromLocalFile(path));
        }
        effect->play();
    }

    void beep() override { QApplication::beep(); }

    // The cast keeps 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
    uint32_t tickMs() override { return static_cast<uint32_t>(clock_.elapsed()); }
    QDateTime localDateTime() override { return QDateTime::currentDateTime(); }

    // A value from 0 up to but not including 1.
    double random() override { return QRandomGenerator::global()->generateDouble(); }

    void endProgram() override
    {
        // Settings are synced on every write; nothing else needs saving.
        std::fflush(nullptr);
        // exit does not return, so the event loop never gets control back.
        std::exit(0);
    }

private:
    // The printer chosen last, at first the system's default one.
    QPrinter &currentPrinter()
    {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        return *printer_;
    }

    // Started in the constructor, so tickMs counts from when the services were made.
    QElapsedTimer clock_;
    std::unique_ptr<QPrinter> printer_;
    std::map<QString, std::unique_ptr<QSoundEffect>> sounds_;
};

} // namespace

std::unique_ptr<Services> makeQtServices()
{
    ChooseFonts();
    return std::make_unique<QtServices>();
}

} // namespace quelb::toolkit
