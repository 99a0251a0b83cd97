#include "toolbarpictures.h"

#include <QPainter>
#include <QPixmap>

namespace quelb::siggen {

QIcon drawToolbarPicture(ToolbarPicture picture)
{
    constexpr int Size = 21;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    switch (picture) {
    case ToolbarPicture::Open: // a folder
        p.setBrush(QColor(255, 220, 120));
        p.drawPolygon(QPolygon({{2, 6}, {8, 6}, {10, 8}, {18, 8}, {18, 17}, {2, 17}}));
        break;
    case ToolbarPicture::Save: // a disk
        p.setBrush(QColor(80, 80, 160));
        p.drawRect(3, 3, 15, 15);
        p.setBrush(Qt::white);
        p.drawRect(6, 3, 9, 6);
        break;
    case ToolbarPicture::Print: // a printer with its sheet
        p.setBrush(Qt::white);
        p.drawRect(6, 2, 9, 7);
        p.setBrush(Qt::gray);
        p.drawRect(2, 9, 17, 7);
        break;
    case ToolbarPicture::ZoomAndScroll: // the west-east arrow of the tool's pointer
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(3, 10, 17, 10);
        p.drawPolyline(QPolygon({{7, 6}, {3, 10}, {7, 14}}));
        p.drawPolyline(QPolygon({{13, 6}, {17, 10}, {13, 14}}));
        break;
    }
    return QIcon(pixmap);
}

} // namespace quelb::siggen
