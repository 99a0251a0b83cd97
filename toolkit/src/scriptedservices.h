#pragma once
// Services for tests: answers are queued in advance, everything asked is
// recorded, each print job goes to a PDF file of its own, and the tick follows
// real time plus an offset a test may add to, or runs ahead by a fixed step
// at each reading so waits end without real waiting; the random sequence
// gives queued values, then a seeded sequence.
#include "services.h"

#include <QElapsedTimer>
#include <QStringList>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace quelb::toolkit {

class ScriptedServices final : public Services {
public:
    ScriptedServices();

    MessageAnswer messageBox(QWidget *owner, const QString &text, MessageButtons buttons,
                             const QString &title, MessageIcon icon) override;
    QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    QString openFileName(QWidget *owner, const FileDialogRequest &request) override;
    QString saveFileName(QWidget *owner, const FileDialogRequest &request) override;
    int choosePrinter(QWidget *owner) override;
    std::unique_ptr<QPagedPaintDevice> startPrintJob() override;
    void setClipboardImage(const QImage &image) override;
    void setClipboardText(const QString &text) override;
    bool openDocument(const QString &path) override;
    void playSound(const QString &path) override;
    void beep() override;
    uint32_t tickMs() override;
    QDateTime localDateTime() override;
    double random() override;
    void endProgram() override;

    // Script: answers taken in order; when a queue is empty the default is
    // Ok / cancelled / no file / the printer dialog cancelled.
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<QString> fileAnswers;
    std::deque<int> printerCopies;  // the printer dialog's answers; 0 cancels
    bool hasPrinter = true;         // false: no job can start
    bool printerRefuses = false;    // true: a job starts, but nothing can be drawn on it
    uint32_t tickOffset = 0;
    uint32_t tickStep = 0;          // added to the offset at each reading
    // Where the tick comes from instead of real time (a test's clock that also
    // drives the pod library), plus the offset.
    std::function<uint32_t()> tickSource;
    // The local date-time at tick 0; it advances with the tick.
    QDateTime dateTimeAtTickZero = QDateTime::currentDateTime();
    std::function<void()> onMessageBox; // runs as each message box shows
    std::function<void()> onInputBox;   // runs as each input box shows
    std::deque<double> randomValues; // the random sequence's next values
    std::mt19937 randomSequence{1};  // then this seeded one

    // Record.
    QStringList messages;           // text of each message box
    QStringList messageTitles;      // its title as asked (empty: the program's)
    std::vector<MessageIcon> messageIcons;
    std::vector<MessageButtons> messageButtons;
    QStringList inputPrompts;
    QStringList inputTitles;        // as asked (empty: the program's)
    QStringList inputDefaults;      // the answer offered
    std::vector<FileDialogRequest> fileDialogs;
    int printerDialogs = 0;
    QStringList printJobs;          // the PDF file of each job, in the current directory
    std::vector<uint32_t> printJobTicks; // the tick at the start of each job
    int beeps = 0;
    QStringList openedDocuments;
    QStringList playedSounds;
    QImage clipboardImage;
    QString clipboardText;
    int endRequests = 0;

private:
    QElapsedTimer clock_;
};

} // namespace quelb::toolkit
