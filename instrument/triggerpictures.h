#pragma once
// The pictures of the trigger buttons: don't care, high, low, rising and
// falling edge.
#include "capturesettings.h"

#include <QIcon>

namespace quelb::instrument {

QIcon drawTriggerPicture(TriggerCondition condition);

} // namespace quelb::instrument
