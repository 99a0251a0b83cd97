/*
 * Stands in for the desktop in tests. Each call appends what it was asked to the public record
 * fields, then answers from the matching script queue, or with a fixed default once that queue is
 * empty. Print jobs become PDF writers in the current directory. The tick is real elapsed time, or
 * a test's source, plus an offset that may grow at each reading; the date-time is built on that
 * tick, and the random values come from the queued list and then the seeded sequence.
 */
#include "scriptedservices.h"

#include <QDir>
#include <QPdfWriter>

namespace quelb::toolkit {

namespace {
// Moves the oldest queued answer out and removes it. An empty queue gives the fallback, so a
// dialog the test did not script counts as Ok or cancelled.
template <typename T>
T takeFront(std::deque<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
} // namespace

ScriptedServices::ScriptedServices()
{
    clock_.start();
}

MessageAnswer ScriptedServices::messageBox(QWidget *, const QString &text, MessageButtons buttons,
                                           const QString &title, MessageIcon icon)
{
    messages << text;
    messageTitles << title;
    messageButtons.push_back(buttons);
    messageIcons.push_back(icon);
    // The call is recorded before the hook runs, so a hook already finds this box's text at the
    // end of messages.
    if (onMessageBox)
        onMessageBox();
    return takeFront(messageAnswers, MessageAnswer::Ok);
}

QString ScriptedServices::inputBox(QWidget *, const QString &prompt, const QString &title,
                                   const QString &defaultText)
{
    inputPrompts << prompt;
    inputTitles << title;
    inputDefaults << defaultText;
    if (onInputBox)
        onInputBox();
    return takeFront(inputAnswers, QString());
}

QString ScriptedServices::openFileName(QWidget *, const FileDialogRequest &request)
{
    fileDialogs.push_back(request);
    // Open and save dialogs share one answer queue, so its answers are taken in the order the
    // dialogs of either kind appear.
    return takeFront(fileAnswers, QString());
}

QString ScriptedServices::saveFileName(QWidget *, const FileDialogRequest &request)
{
    fileDialogs.push_back(request);
    return takeFront(fileAnswers, QString());
}

int ScriptedServices::choosePrinter(QWidget *)
{
    ++printerDialogs;
    return takeFront(printerCopies, 0);
}

std::unique_ptr<QPagedPaintDevice> ScriptedServices::startPrintJob()
{
    if (!hasPrinter)
        return nullptr;
    // A refused job is not recorded, so printJobs and the numbers in their file names count only
    // the jobs that started.
    if (printerRefuses)
        return std::make_unique<QPdfWriter>(QDir::current().filePath(QStringLiteral("no-such-folder/refused.pdf")));
    const QString file = QDir::current().filePath(QStringLiteral("print-%1.pdf").arg(printJobs.size() + 1));
    printJobs << file;
    printJobTicks.push_back(tickMs());
    return std::make_unique<QPdfWriter>(file);
}

void ScriptedServices::setClipboardImage(const QImage &image)
{
    clipboardImage = image;
}

void ScriptedServices::setClipboardText(const QString &text)
{
    clipboardText = text;
}

bool ScriptedServices::openDocument(const QString &path)
{
    openedDocuments << path;
    return true;
}

void ScriptedServices::playSound(const QString &path)
{
    playedSounds << path;
}

void ScriptedServices::beep()
{
    ++beeps;
}

uint32_t ScriptedServices::tickMs()
{
    // The step is added before the time is read. With tickStep 10000, two readings a moment apart
    // differ by about 10000.
    tickOffset += tickStep;
    return (tickSource ? tickSource() : static_cast<uint32_t>(clock_.elapsed())) + tickOffset;
}

QDateTime ScriptedServices::localDateTime()
{
    return dateTimeAtTickZero.addMSecs(tickMs());
}

double ScriptedServices::random()
{
    if (!randomValues.empty())
        return takeFront(randomValues, 0.0);
    return randomSequence() / 4294967296.0; // below 1: the largest draw is 2^32 - 1
}

void ScriptedServices::endProgram()
{
    ++endRequests;
}

} // namespace quelb::toolkit
