/*
 * Reads environment variables on POSIX; expanding references returns the text unchanged.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace brelinde {

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives nullopt, while a set but empty one gives an empty string.
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string ExpandEnvironmentReferences(std::string_view text) { return std::string(text); }

}  // namespace brelinde
