#pragma once
// The pictures of the toolbar buttons: drawn, so no image files are needed.
#include <QIcon>

namespace quelb::siggen {

enum class ToolbarPicture {
    New, Open, Save, Print, SetHigh, SetLow, Clock, Pulse, Copy, Paste, ZoomAndScroll, Select, SelectAll, Undo
};
QIcon drawToolbarPicture(ToolbarPicture picture);

} // namespace quelb::siggen
