#pragma once
// Controls whose text always shows whole: a status label that wraps and, when
// wrapping is not enough, draws its text smaller, in black or white as its
// back colour needs; and a drop-down list of fixed entries, which takes no
// typing and opens as wide as its widest entry.
#include <QComboBox>
#include <QLabel>

class QPainter;

namespace quelb::toolkit {

// The largest point size, from the font's own down to a readable floor, at
// which text wrapped at word boundaries fits the area; the floor when none does.
double fittingPointSize(const QFont &font, const QString &text, const QSize &area);

// Draws text centred and wrapped at word boundaries in the area, at the
// fitting point size of the font.
void drawFittedText(QPainter &painter, const QRect &area, const QFont &font, const QString &text);

// Black on light back colours, white on dark ones.
QColor contrastingTextColor(const QColor &back);

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    StatusLabel(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget *parent);

    // The width the open list needs so that no entry is cut.
    int popupWidthForEntries() const;

    void showPopup() override;
};

} // namespace quelb::toolkit
