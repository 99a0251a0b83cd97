#pragma once
// The frame every decoder window follows: the status label and its colours,
// the progress bar, "temp.fil" and how it is shown (in the text box, or
// past 30999 bytes as "temp.txt" in the desktop's viewer).
#include "decodecore/core.h"
#include "picturebox.h"
#include "services.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <string>

namespace quelb::decoders {

// "temp.fil" in the current directory, created anew without following a
// symbolic link or waiting on anything but a regular file; written as the
// decoder produces it.
class DecoderOutputFile final : public decode::TextSink {
public:
    DecoderOutputFile();
    ~DecoderOutputFile() override;
    DecoderOutputFile(const DecoderOutputFile &) = delete;
    DecoderOutputFile &operator=(const DecoderOutputFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void write(std::string_view text) override;
    // Writes what is pending and closes; false when a write failed.
    bool close();

private:
    void flush();
    int fd_ = -1;
    bool failed_ = false;
    std::string pending_;
};

// Status texts and their palette colours.
void setDecodeStatus(QLabel *status, const QString &text, int qbColor);

// A red bar from the left edge to the position's share of the range.
void drawDecodeProgress(toolkit::PictureBox *progress, int64_t position, const decode::DecodeRange &range);

// Shows the closed "temp.fil": appended to the text box, or, above 30999
// bytes, the notice in the box and "temp.txt" (a fresh copy) opened.
void showDecodeOutput(QPlainTextEdit *text, toolkit::Services &services);

// Decoder text as the text box shows it: CR LF, lone CR and lone LF each break a line.
QString boxText(const std::string &text);

} // namespace quelb::decoders
