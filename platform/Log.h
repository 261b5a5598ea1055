// The program's notices: a photo not shown, a folder gone or back, a mirror that could not be made.
#pragma once

#include <string_view>

namespace brelinde {

// Writes one notice: "brelinde: <line>" on stderr, and on Windows, where a .scr has no console,
// also a line with the time and the process in %LOCALAPPDATA%\Brelinde\Brelinde.log (bounded in
// size; the full file before is kept once, as Brelinde.log.1). Safe from any thread.
void LogLine(std::string_view line);

}  // namespace brelinde
