#pragma once
// The fonts the windows ask for by name ("Courier", "Courier New", "Arial",
// "MS Sans Serif", the window font) are drawn in families the set-up
// installs (the metric-compatible Liberation families), whatever else the
// machine has: every machine draws the same.
#include <QString>

namespace quelb::toolkit {

// The family drawn for a requested one; other families are drawn as asked.
QString ChosenFamily(const QString &requested);

// Puts the choice in force for the application (which must exist): each
// requested family maps to its chosen one, and the window font is the
// chosen sans-serif at 9 points. Every program and window test calls it once
// its application exists.
void ChooseFonts();

} // namespace quelb::toolkit
