#include "triggerpictures.h"

#include <QPainter>
#include <QPixmap>

namespace quelb::instrument {

QIcon drawTriggerPicture(TriggerCondition condition)
{
    constexpr int Size = 21;
    constexpr int Top = 5, Bottom = Size - 6, Left = 3, Right = Size - 4, Middle = Size / 2;
    QPixmap picture(Size, Size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    switch (condition) {
    case High:
        p.drawLine(Left, Top, Right, Top);
        break;
    case Low:
        p.drawLine(Left, Bottom, Right, Bottom);
        break;
    case Rise:
        p.drawPolyline(QPolygon({{Left, Bottom}, {Middle, Bottom}, {Middle, Top}, {Right, Top}}));
        break;
    case Fall:
        p.drawPolyline(QPolygon({{Left, Top}, {Middle, Top}, {Middle, Bottom}, {Right, Bottom}}));
        break;
    case DontCare:
        // Either level: a grey X between the high and the low line.
        p.setPen(QPen(Qt::gray, 2));
        p.drawLine(Left + 2, Top, Right - 2, Bottom);
        p.drawLine(Left + 2, Bottom, Right - 2, Top);
        break;
    }
    return QIcon(picture);
}

} // namespace quelb::instrument
