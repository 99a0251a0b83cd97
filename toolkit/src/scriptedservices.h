#pragma once
// Services for tests: answers are queued in advance, everything asked is
// recorded, printing goes to a PDF file, and the tick follows real time plus
// an offset a test may add to.
#include "services.h"

#include <QElapsedTimer>
#include <QStringList>
#include <deque>

namespace quelb::toolkit {

class ScriptedServices final : public Services {
public:
    ScriptedServices();

    MessageAnswer messageBox(QWidget *owner, const QString &text, MessageButtons buttons,
                             const QString &title) override;
    QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    QString openFileName(QWidget *owner, const QString &title, const QString &filter) override;
    QString saveFileName(QWidget *owner, const QString &title, const QString &filter) override;
    std::unique_ptr<QPagedPaintDevice> startPrinting(QWidget *owner) override;
    void setClipboardImage(const QImage &image) override;
    void setClipboardText(const QString &text) override;
    bool openDocument(const QString &path) override;
    void playSound(const QString &path) override;
    uint32_t tickMs() override;
    void endProgram() override;

    // Script: answers taken in order; when a queue is empty the default is
    // Ok / cancelled / no file / the printer dialog cancelled.
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<QString> fileAnswers;
    QString printFile;              // empty: the printer dialog is cancelled
    uint32_t tickOffset = 0;

    // Record.
    QStringList messages;           // text of each message box
    QStringList openedDocuments;
    QStringList playedSounds;
    QImage clipboardImage;
    QString clipboardText;
    int endRequests = 0;

private:
    QElapsedTimer clock_;
};

} // namespace quelb::toolkit
