/*
 * Carries decoder text to the screen through a scratch file. DecoderOutputFile buffers writes to
 * "temp.fil" and pushes them out in 64 KiB batches. showDecodeOutput reopens the file for reading,
 * so the writer must be closed first or its pending bytes will be missing. Small outputs are
 * appended to the text box; larger ones are copied to "temp.txt" and handed to the desktop's
 * document opener. Both scratch files are opened through toolkit::OpenRegularFile with links
 * refused. The status-label and progress-bar helpers complete the frame.
 */
#include "decoderframe.h"

#include "colors.h"
#include "safeopen.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace quelb::decoders {
namespace {

// Files larger than this many bytes go to the viewer instead of the text box.
constexpr qint64 kTextBoxLimit = 30999;
// 65536 bytes: the write-buffer threshold and also the copy chunk size.
constexpr size_t kFlushBytes = 1 << 16;

// A scratch file of the current directory opened on `file`, as the one safe
// open allows it: a regular file, no link followed, never waiting.
bool openScratch(QFile &file, const char *name, toolkit::OpenFor purpose)
{
    const int fd = toolkit::OpenRegularFile(name, purpose, toolkit::Links::Refuse);
    if (fd < 0)
        return false;
    const QIODevice::OpenMode mode = purpose == toolkit::OpenFor::Read ? QIODevice::ReadOnly : QIODevice::WriteOnly;
    // On success the QFile owns the descriptor and closes it; on failure it is closed here so it
    // does not leak.
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

// Copies the rest of `from` into a fresh "temp.txt"; false when any of it
// could not be written.
bool copyToViewerFile(QFile &from)
{
    // Whatever stood there (a planted link included) goes first.
    QFile::remove(QStringLiteral("temp.txt"));
    QFile to;
    if (!openScratch(to, "temp.txt", toolkit::OpenFor::Replace))
        return false;
    for (;;) {
        const QByteArray chunk = from.read(static_cast<qint64>(kFlushBytes));
        if (chunk.isEmpty())
            break;
        if (to.write(chunk) != chunk.size())
            return false;
    }
    // An empty read also happens on a read error, so the source's error state decides whether the
    // copy was complete.
    return from.error() == QFileDevice::NoError && to.flush();
}

} // namespace

// A failed open leaves fd_ negative. isOpen reports this, and flush then just discards what was
// buffered.
DecoderOutputFile::DecoderOutputFile()
    : fd_(toolkit::OpenRegularFile("temp.fil", toolkit::OpenFor::Replace, toolkit::Links::Refuse))
{
}

DecoderOutputFile::~DecoderOutputFile() { close(); }

void DecoderOutputFile::write(std::string_view text)
{
    pending_.append(text);
    if (pending_.size() >= kFlushBytes)
        flush();
}

void DecoderOutputFile::flush()
{
    const char *data = pending_.data();
    size_t left = pending_.size();
    // Short writes advance through the buffer and EINTR retries. After the first failure, failed_
    // stays set and all later output is dropped. The buffer is cleared in every case, so memory
    // stays bounded.
    while (fd_ >= 0 && !failed_ && left > 0) {
        const ssize_t done = ::write(fd_, data, left);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            failed_ = true;
            break;
        }
        data += done;
        left -= static_cast<size_t>(done);
    }
    pending_.clear();
}

bool DecoderOutputFile::close()
{
    // A second close returns the result of the first.
    if (fd_ < 0)
        return !failed_;
    flush();
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    return !failed_;
}

void setDecodeStatus(QLabel *status, const QString &text, int qbColor)
{
    status->setText(text);
    toolkit::setBackColor(status, toolkit::paletteColor(qbColor));
    status->repaint();
}

void drawDecodeProgress(toolkit::PictureBox *progress, int64_t position, const decode::DecodeRange &range)
{
    const double x = progress->width() * decode::progressFraction(position, range);
    progress->box(0, 0, x, progress->height(), toolkit::paletteColor(4), true);
    progress->repaint();
}

QString boxText(const std::string &text)
{
    // Latin-1 maps each byte to exactly one character, so bytes above 127 are never rejected as
    // bad UTF-8.
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF is replaced first so the pair becomes one break; handling lone CR first would turn it
    // into two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void showDecodeOutput(QPlainTextEdit *text, toolkit::Services &services)
{
    const auto report = [&](const QString &what, const QString &name) {
        services.messageBox(text->window(), what + QDir::current().absoluteFilePath(name) + QStringLiteral("."));
    };
    QFile file;
    if (!openScratch(file, "temp.fil", toolkit::OpenFor::Read)) {
        report(QStringLiteral("Could not read the decoder's output file "), QStringLiteral("temp.fil"));
        return;
    }
    if (file.size() > kTextBoxLimit) {
        text->setPlainText(
            QStringLiteral("The decoded data is too large for this window and will open in a new window."));
        if (!copyToViewerFile(file)) {
            report(QStringLiteral("Could not write "), QStringLiteral("temp.txt"));
            return;
        }
        services.openDocument(QDir::current().absoluteFilePath(QStringLiteral("temp.txt")));
        return;
    }
    const QByteArray content = file.readAll();
    text->setPlainText(text->toPlainText() + boxText(content.toStdString()));
}

} // namespace quelb::decoders
