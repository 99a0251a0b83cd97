/*
 * All drawing goes into image_, which only ever grows to follow the widget and is painted whole on
 * each repaint. Each drawing call first runs beginDrawing, which grows the image. Once keeping is
 * back on after a spell off, it also puts back the image saved when keeping went off. Coordinates
 * pass through toPixels on the way in and toUnits on the way out, for the print position and the
 * mouse signals too.
 */
#include "picturebox.h"

#include "colors.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace quelb::toolkit {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the widget with the image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(backColor_);
}

void PictureBox::setBackColor(const QColor &color)
{
    backColor_ = color;
    clear();
}

void PictureBox::setKeeping(bool keep)
{
    if (keep == keeping_)
        return;
    keeping_ = keep;
    // Turning keeping off saves the current image; until keeping is on again, drawings change only
    // image_.
    if (!keep) {
        ensureSize();
        kept_ = image_;
    }
}

void PictureBox::beginDrawing()
{
    ensureSize();
    if (keeping_ && unkeptShown_) {
        image_ = kept_;
        kept_ = QImage();
        // The widget may have grown since the snapshot, so the restored image is grown again.
        ensureSize();
    }
    // An unkept drawing marks image_ for replacement at the first drawing after keeping returns;
    // setKeeping(true) by itself restores nothing.
    unkeptShown_ = !keeping_;
}

void PictureBox::clear()
{
    beginDrawing();
    image_.fill(backColor_);
    currentX = currentY = 0;
    update();
}

double PictureBox::toPixels(double value) const
{
    return scale_ == Scale::Twips ? value / TwipsPerPixel : value;
}

double PictureBox::toUnits(double pixels) const
{
    return scale_ == Scale::Twips ? pixels * TwipsPerPixel : pixels;
}

template <typename Draw>
void PictureBox::draw(const QColor &color, Draw &&drawing)
{
    beginDrawing();
    QPainter painter(&image_);
    if (drawMode_ == DrawMode::Invert)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(color, penWidth_, dotted_ ? Qt::DotLine : Qt::SolidLine);
    // Flat caps end a line at its end points, not half a pen width beyond them.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    drawing(painter);
    update();
}

void PictureBox::line(double x1, double y1, double x2, double y2, const QColor &color)
{
    draw(color, [&](QPainter &p) {
        p.drawLine(QPointF(toPixels(x1), toPixels(y1)), QPointF(toPixels(x2), toPixels(y2)));
    });
}

void PictureBox::box(double x1, double y1, double x2, double y2, const QColor &color, bool filled)
{
    draw(color, [&](QPainter &p) {
        // normalized lets the two corners come in any order.
        const QRectF rect = QRectF(QPointF(toPixels(x1), toPixels(y1)), QPointF(toPixels(x2), toPixels(y2))).normalized();
        if (filled)
            p.fillRect(rect, color);
        else
            p.drawRect(rect);
    });
}

void PictureBox::circle(double x, double y, double radius, const QColor &color)
{
    draw(color, [&](QPainter &p) {
        p.drawEllipse(QPointF(toPixels(x), toPixels(y)), toPixels(radius), toPixels(radius));
    });
}

void PictureBox::setPicture(const QImage &picture)
{
    beginDrawing();
    QPainter painter(&image_);
    // rect() is the widget's area; a larger image keeps its old drawing outside it.
    painter.drawImage(rect(), picture);
    update();
}

void PictureBox::print(const QString &text, bool newLine)
{
    const QFontMetrics metrics(font());
    draw(foreColor_, [&](QPainter &p) {
        p.setFont(font());
        // currentY is the top of the line, so the baseline lies one ascent below it.
        p.drawText(QPointF(toPixels(currentX), toPixels(currentY) + metrics.ascent()), text);
    });
    if (newLine) {
        currentX = 0;
        // In pixel scale with a line height of 16, currentY goes from 0 to 16.
        currentY += toUnits(metrics.height());
    } else {
        currentX += toUnits(metrics.horizontalAdvance(text));
    }
}

int PictureBox::buttonMask(Qt::MouseButtons buttons)
{
    // Left and middle held together give 1 | 4 = 5.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    pressModifiers_ = event->modifiers();
    emit mouseDown(buttonMask(event->button()), toUnits(event->position().x()), toUnits(event->position().y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(buttonMask(event->buttons()), toUnits(event->position().x()), toUnits(event->position().y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp(buttonMask(event->button()), toUnits(event->position().x()), toUnits(event->position().y()));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&PictureBox::doubleClicked)))
        emit doubleClicked();
    else
        mousePressEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    ensureSize();
}

void PictureBox::ensureSize()
{
    // Growing keeps the drawing; the new part shows the back colour. The size
    // is checked before each drawing too: a hidden box gets no resize event.
    if (width() <= image_.width() && height() <= image_.height())
        return;
    // For example, an image of 300 by 200 and a widget of 250 by 260 give 300 by 260.
    QImage grown(qMax(width(), image_.width()), qMax(height(), image_.height()), QImage::Format_RGB32);
    grown.fill(backColor_);
    QPainter(&grown).drawImage(0, 0, image_);
    image_ = grown;
}

} // namespace quelb::toolkit
