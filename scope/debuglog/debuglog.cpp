/*
 * Writes the tick-stamped debug entries. OpenDebugLog must run first, since it sets enabled_, and
 * WriteDebugLog does nothing while enabled_ is false.
 */
#include "debuglog.h"

#include "localfile.h"

#include <string>

namespace quelb::scope {

using toolkit::LocalFile;

void DebugLog::OpenDebugLog()
{
    enabled_ = LocalFile("logit.txt", LocalFile::Mode::Read).isOpen() &&
               LocalFile("log.txt", LocalFile::Mode::Truncate).isOpen();
}

void DebugLog::WriteDebugLog(std::string_view text)
{
    if (!enabled_)
        return;
    // The tick is cast to signed 32 bits, so 0xFFFFFFFE prints as -2.
    std::string line = std::to_string(static_cast<int32_t>(tick_()));
    line += "  ";
    line += text;
    line += "\r\n";
    LocalFile file("log.txt", LocalFile::Mode::Append);
    if (!file.isOpen())
        return;
    // An entry that ends exactly at the limit is still appended.
    if (file.size() + static_cast<int64_t>(line.size()) > LimitBytes && !file.truncate())
        return;
    file.write(line);
}

} // namespace quelb::scope
