#pragma once
// Numbers as the windows show them: the shared number-to-text rule (one
// blank before a value that is not negative) as a QString.
#include "numtext.h"

#include <QString>

namespace quelb::toolkit {

inline QString numberText(double value)
{
    return QString::fromStdString(numtext::str(value));
}

} // namespace quelb::toolkit
