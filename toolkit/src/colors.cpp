/*
 * Colour and size helpers: an &HBBGGRR value is split into its three bytes, fixed tables feed the
 * palette and the signal colours, and twips are scaled to pixels with numtext's half-even
 * rounding.
 */
#include "colors.h"

#include "numtext.h"

#include <QWidget>

namespace quelb::toolkit {

QColor bgrColor(uint32_t bbggrr)
{
    // The low byte is red: 0x0000FF gives QColor(255, 0, 0).
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

QColor paletteColor(int index)
{
    static const QColor palette[16] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
        {128, 0, 0},   {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
        {128, 128, 128}, {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    };
    return index >= 0 && index < 16 ? palette[index] : palette[0];
}

QColor SignalBackColor(int signal)
{
    static constexpr uint32_t colours[8] = {0x000000, 0x004080, 0x0000C0, 0x0080FF,
                                            0x00FFFF, 0x00FF00, 0xFF0000, 0xC000C0};
    // Only the low three bits index the table, so signal 9 gets entry 1 and a negative signal
    // still lands in 0..7.
    return bgrColor(colours[signal & 7]);
}

QColor SignalTextColor(int signal)
{
    return signal == 4 || signal == 5 ? Qt::black : Qt::white;
}

void setBackColor(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

int twips(int value)
{
    // Example: 23 twips is 23 / 15 ≈ 1.53 px, which rounds to 2; 30 twips gives exactly 2.
    return static_cast<int>(numtext::roundHalfEven(static_cast<double>(value) / TwipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace quelb::toolkit
