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
    case ToolbarPicture::New: // a blank sheet
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{4, 2}, {13, 2}, {17, 6}, {17, 19}, {4, 19}}));
        break;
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
    case ToolbarPicture::SetHigh: // a step up to the high level
        p.setPen(QPen(Qt::darkGreen, 2));
        p.drawPolyline(QPolygon({{2, 17}, {8, 17}, {8, 4}, {19, 4}}));
        break;
    case ToolbarPicture::SetLow: // a step down to the low level
        p.setPen(QPen(Qt::darkRed, 2));
        p.drawPolyline(QPolygon({{2, 4}, {8, 4}, {8, 17}, {19, 17}}));
        break;
    case ToolbarPicture::Clock: // a square wave
        p.setPen(QPen(Qt::darkBlue, 2));
        p.drawPolyline(QPolygon({{1, 16}, {5, 16}, {5, 5}, {10, 5}, {10, 16}, {15, 16}, {15, 5}, {20, 5}}));
        break;
    case ToolbarPicture::Pulse: // one pulse
        p.setPen(QPen(Qt::darkBlue, 2));
        p.drawPolyline(QPolygon({{1, 16}, {7, 16}, {7, 5}, {14, 5}, {14, 16}, {20, 16}}));
        break;
    case ToolbarPicture::Copy: // two sheets
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 10, 12);
        p.drawRect(8, 7, 10, 12);
        break;
    case ToolbarPicture::Paste: // a board with a sheet on it
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(3, 3, 12, 15);
        p.setBrush(Qt::white);
        p.drawRect(9, 8, 9, 11);
        break;
    case ToolbarPicture::Select: // the arrow of the tool's pointer
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({{6, 2}, {6, 17}, {10, 13}, {14, 19}, {16, 18}, {12, 12}, {17, 12}}));
        break;
    case ToolbarPicture::SelectAll: // a band over a whole trace
        p.setBrush(Qt::lightGray);
        p.drawRect(1, 3, 19, 15);
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(QPolygon({{2, 14}, {7, 14}, {7, 7}, {13, 7}, {13, 14}, {19, 14}}));
        break;
    case ToolbarPicture::Undo: // a turning arrow
        p.setPen(QPen(Qt::black, 2));
        p.drawArc(4, 4, 14, 13, 90 * 16, -270 * 16);
        p.drawPolyline(QPolygon({{7, 1}, {11, 4}, {7, 8}}));
        break;
    }
    return QIcon(pixmap);
}

} // namespace quelb::siggen
