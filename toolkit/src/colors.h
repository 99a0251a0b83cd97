#pragma once
// Colours and measures of the window layouts: &HBBGGRR colours, the 16-colour
// palette, the signal name labels' colours, and twips (15 to a pixel).
#include <QColor>
#include <QRect>
#include <cstdint>

class QWidget;

namespace quelb::toolkit {

constexpr int TwipsPerPixel = 15;

// A colour written &HBBGGRR (red &HFF, green &HFF00, blue &HFF0000).
QColor bgrColor(uint32_t bbggrr);

// Entry 0..15 of the palette; other numbers give black.
QColor paletteColor(int index);

// The colours of a signal's name labels, signal 0 to 7: the back colour,
// and black text on the light ones (4 and 5), white on the others.
QColor SignalBackColor(int signal);
QColor SignalTextColor(int signal);

// Paints the widget's background in the colour (a label's BackColor).
void setBackColor(QWidget *widget, const QColor &color);

// Twips to pixels, halves to the even neighbour.
int twips(int value);
QRect twipsRect(int left, int top, int width, int height);

} // namespace quelb::toolkit
