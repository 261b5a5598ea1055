// The log file of platform/Log.h on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brelinde {

// The log's size limit: a file that would grow past it is renamed to "<file>.1" (replacing the
// one before) and a new one begun.
inline constexpr uint64_t kLogFileLimit = uint64_t{256} << 10;

// %LOCALAPPDATA%\Brelinde\Brelinde.log (UTF-8); empty when the system names no such folder.
std::string LogFilePath();

// Appends "<date> <time> [<process>] <line>" and a line break to file (UTF-8 name), rotating at
// limit bytes first; false when it cannot be written. The caller keeps one thread at a time.
bool AppendLogLine(const std::string& file, std::string_view line, uint64_t limit);

}  // namespace brelinde
