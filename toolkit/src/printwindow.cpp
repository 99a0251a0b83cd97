/*
 * Grabs one of the program's windows as an image, or takes lines of text, and prints it through a
 * job that Services starts. Each function that cannot start a job or begin painting on it shows
 * the same message and prints nothing. Picture sizes are worked out in twips and turned into
 * printer dots by the job's resolution.
 */
#include "printwindow.h"

#include "colors.h"
#include "numtext.h"
#include "services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace quelb::toolkit {

QSizeF PrintedPictureSize(double printableWidth, double windowWidth, double windowHeight)
{
    if (printableWidth >= windowWidth)
        return {numtext::roundHalfEven(windowWidth), numtext::roundHalfEven(windowHeight)};
    // For example, a printable width of 8000 with a window of 10000 by 6000 gives 8000 by 4800.
    return {printableWidth, printableWidth / windowWidth * windowHeight};
}

void ShowPrintingProblem(Services &services, QWidget *owner)
{
    services.messageBox(owner, QStringLiteral("There was a problem printing to your printer."));
}

void PrintFormImage(Services &services, QWidget *mainWindow, const std::function<void(int)> &delay)
{
    // The wait comes before the active window is looked up, so a window that closes during it is
    // not grabbed.
    delay(1000);
    // Only our own windows are pictured: whatever another program shows
    // stays off the paper and the clipboard.
    QWidget *active = QApplication::activeWindow();
    if (active == nullptr)
        active = mainWindow;
    services.setClipboardImage({});
    const QImage picture = active->grab().toImage();
    services.setClipboardImage(picture);

    std::unique_ptr<QPagedPaintDevice> job = services.startPrintJob();
    QPainter painter;
    if (!job || !painter.begin(job.get())) {
        ShowPrintingProblem(services, mainWindow);
        return;
    }
    // An inch is 1440 twips, so at 600 dots per inch one dot is 2.4 twips. Dividing the twip size
    // by this gives dots again.
    const double twipsPerDot = 1440.0 / job->logicalDpiX();
    const QSizeF size = PrintedPictureSize(job->width() * twipsPerDot,
                                           mainWindow->frameGeometry().width() * double(TwipsPerPixel),
                                           mainWindow->frameGeometry().height() * double(TwipsPerPixel));
    painter.drawImage(QRectF(QPointF(0, 0), size / twipsPerDot), picture);
    painter.end();
}

void PrintWindowPicture(Services &services, QWidget *window)
{
    const QImage picture = window->grab().toImage();
    std::unique_ptr<QPagedPaintDevice> job = services.startPrintJob();
    QPainter painter;
    if (!job || !painter.begin(job.get())) {
        ShowPrintingProblem(services, window);
        return;
    }
    const QRect page = painter.viewport();
    const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    // Only a picture wider than the page is scaled; a narrower one keeps its own size.
    painter.drawImage(QRect(QPoint(0, 0), picture.width() <= page.width() ? picture.size() : size), picture);
}

void PrintTextPages(Services &services, QWidget *owner, const std::vector<std::vector<std::string>> &pages)
{
    std::unique_ptr<QPagedPaintDevice> job = services.startPrintJob();
    QPainter painter;
    if (!job || !painter.begin(job.get())) {
        ShowPrintingProblem(services, owner);
        return;
    }
    // Columns of the listings line up only in a fixed pitch, also where
    // Courier New is missing.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font, job.get());
    for (size_t p = 0; p < pages.size(); ++p) {
        // A page is started only between pages, so no blank page ends the job.
        if (p > 0)
            job->newPage();
        // The first baseline lies one ascent down, so the first line's top meets the page's top.
        int y = metrics.ascent();
        for (const std::string &line : pages[p]) {
            painter.drawText(0, y, QString::fromStdString(line));
            y += metrics.lineSpacing();
        }
    }
}

void PrintWithDialog(Services &services, QWidget *mainWindow, const std::function<void(int)> &delay)
{
    // A cancelled dialog gives 0 copies, so nothing prints.
    const int copies = services.choosePrinter(mainWindow);
    for (int copy = 0; copy < copies; ++copy)
        PrintFormImage(services, mainWindow, delay);
}

} // namespace quelb::toolkit
