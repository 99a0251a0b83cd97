#pragma once
// The pictures of the toolbar buttons: drawn, so no image files are needed.
#include <QIcon>

namespace quelb::siggen {

enum class ToolbarPicture { Open, Save, Print, ZoomAndScroll };
QIcon drawToolbarPicture(ToolbarPicture picture);

} // namespace quelb::siggen
