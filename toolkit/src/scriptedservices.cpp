#include "scriptedservices.h"

#include <QPdfWriter>

namespace quelb::toolkit {

namespace {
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

MessageAnswer ScriptedServices::messageBox(QWidget *, const QString &text, MessageButtons,
                                           const QString &)
{
    messages << text;
    return takeFront(messageAnswers, MessageAnswer::Ok);
}

QString ScriptedServices::inputBox(QWidget *, const QString &, const QString &, const QString &)
{
    return takeFront(inputAnswers, QString());
}

QString ScriptedServices::openFileName(QWidget *, const QString &, const QString &)
{
    return takeFront(fileAnswers, QString());
}

QString ScriptedServices::saveFileName(QWidget *, const QString &, const QString &)
{
    return takeFront(fileAnswers, QString());
}

std::unique_ptr<QPagedPaintDevice> ScriptedServices::startPrinting(QWidget *)
{
    if (printFile.isEmpty())
        return nullptr;
    return std::make_unique<QPdfWriter>(printFile);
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

uint32_t ScriptedServices::tickMs()
{
    return static_cast<uint32_t>(clock_.elapsed()) + tickOffset;
}

void ScriptedServices::endProgram()
{
    ++endRequests;
}

} // namespace quelb::toolkit
