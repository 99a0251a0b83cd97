#include "triggerpictures.h"

#include <QPainter>
#include <QPixmap>

namespace quelb::instrument {

QIcon drawTriggerPicture(TriggerCondition condition, int size)
{
    // The levels sit a quarter in from the top and the bottom; small pictures
    // draw one-pixel lines, which scaling down would only blur.
    const int top = size / 4, bottom = size - 1 - size / 4, left = size / 7, right = size - 1 - size / 7;
    const int middle = size / 2, penWidth = size >= 16 ? 2 : 1;
    QPixmap picture(size, size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    switch (condition) {
    case High:
        p.drawLine(left, top, right, top);
        break;
    case Low:
        p.drawLine(left, bottom, right, bottom);
        break;
    case Rise:
        p.drawPolyline(QPolygon({{left, bottom}, {middle, bottom}, {middle, top}, {right, top}}));
        break;
    case Fall:
        p.drawPolyline(QPolygon({{left, top}, {middle, top}, {middle, bottom}, {right, bottom}}));
        break;
    case DontCare:
        // Either level: a grey X between the high and the low line, as wide
        // as they are on a small picture.
        const int inset = penWidth > 1 ? 2 : 0;
        p.setPen(QPen(penWidth > 1 ? Qt::gray : Qt::darkGray, penWidth));
        p.drawLine(left + inset, top, right - inset, bottom);
        p.drawLine(left + inset, bottom, right - inset, top);
        break;
    }
    return QIcon(picture);
}

} // namespace quelb::instrument
