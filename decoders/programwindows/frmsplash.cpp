/*
 * Shows a frameless splash window while the main window loads: a drawn logo, the caller's title
 * lines and a wait message, centred on the primary screen. Load fixes the order. The splash is
 * painted and the event loop gets one turn before the optional pause and the load. The splash is
 * closed only after the main window exists, just before that window is shown.
 */
#include "frmsplash.h"

#include "picturebox.h"
#include "wait.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace quelb::programwindows {

// A neutral logo: a few logic traces.
QImage QuelbLogo()
{
    QImage logo(120, 120, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 64));
    QPainter p(&logo);
    p.setPen(QPen(QColor(0, 255, 128), 3));
    for (int trace = 0; trace < 4; ++trace) {
        // Each trace has its own 14-pixel band and its own period. Trace 0 runs between y 18 and
        // 32 with period 12, and trace 3 between 96 and 110 with period 36.
        const int high = 18 + trace * 26, low = high + 14;
        const int period = 12 + 8 * trace;
        QPolygon wave;
        // level flips after each horizontal segment, and the polyline joins the segments into
        // vertical edges. The last segment is cut at x 112 so every wave ends at the same place.
        for (int x = 8, level = 0; x < 112; x += period, level ^= 1) {
            wave << QPoint(x, level ? high : low) << QPoint(std::min(x + period, 112), level ? high : low);
        }
        p.drawPolyline(wave);
    }
    return logo;
}

frmSplash::frmSplash(const std::vector<Title> &titles)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Quelb QV"));
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setLineWidth(2);
    outer->addWidget(frame);
    auto *rows = new QVBoxLayout(frame);
    rows->setContentsMargins(24, 16, 24, 16);

    auto *logo = new toolkit::PictureBox(frame);
    logo->setFixedSize(120, 120);
    logo->setPicture(QuelbLogo());
    rows->addWidget(logo, 0, Qt::AlignHCenter);
    for (const Title &title : titles) {
        auto *label = new QLabel(title.text, frame);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(title.points);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        rows->addWidget(label);
    }
    auto *message = new QLabel(
        QStringLiteral("Configuring Quelb QV Pod and Initializing Capture Buffers.  Please wait a moment..."), frame);
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    rows->addWidget(message);
    rows->addWidget(new QLabel(frame)); // kept empty
    adjustSize();
    // With no primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::Load(const std::function<QWidget *()> &loadMainWindow, const std::function<void()> &pause)
{
    show();
    // repaint paints at once, and the single yield lets the window system show the splash before
    // the load blocks.
    repaint();
    toolkit::yieldOnce();
    if (pause)
        pause();
    // The loader must return a window, because it is shown right after the splash closes.
    QWidget *main = loadMainWindow();
    close();
    main->show();
}

void frmSplash::paintEvent(QPaintEvent *event)
{
    painted_ = true;
    QWidget::paintEvent(event);
}

} // namespace quelb::programwindows
