#include "platform/Log.h"

#include <cstdio>
#include <string>

namespace brelinde {

void LogLine(std::string_view line) {
  // One call per line: lines of several threads do not interleave.
  const std::string text = "brelinde: " + std::string(line) + "\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace brelinde
