#pragma once
// Looking for drawn text in a picture whatever font draws it: smoothed
// glyphs of a thin or a bold face reach their ink colour in few pixels, if
// any, but every stroke leaves pixels between the background and the ink.
#include <QColor>
#include <QImage>
#include <QRect>

namespace quelb::toolkit {

// Whether some pixel of `region` is ink of the given colour laid at least a
// third of the way over the background: a blend of the two, not of another
// colour.
bool HasInk(const QImage &image, const QRect &region, const QColor &ink, const QColor &background);

} // namespace quelb::toolkit
