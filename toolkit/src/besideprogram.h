#pragma once
// Files installed beside the program (the manual, the tutorial videos),
// opened with the desktop's viewer.
#include "services.h"

#include <QString>

namespace quelb::toolkit {

// The user manual every program's Help opens.
inline constexpr char ManualFileName[] = "qvmanual.pdf";

// A missing file or viewer shows nothing, as the desktop decides.
void OpenBesideProgram(Services &services, const QString &name);

} // namespace quelb::toolkit
