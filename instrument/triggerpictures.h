#pragma once
// The pictures of the trigger buttons: don't care, high, low, rising and
// falling edge.
#include "capturesettings.h"

#include <QIcon>

namespace quelb::instrument {

// A square picture of size pixels; the trigger buttons use 21, the pulse
// counter's gate buttons 11.
QIcon drawTriggerPicture(TriggerCondition condition, int size = 21);

} // namespace quelb::instrument
