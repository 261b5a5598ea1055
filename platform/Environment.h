// The process's environment in the core's text: bytes on Linux, UTF-8 on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brelinde {

// The variable's value; nullopt when it is not set. On Windows read through the wide call, so a
// folder named in any script survives whatever the code page.
std::optional<std::string> EnvironmentVariable(const char* name);

// Windows' %NAME% references replaced by the variables' values (ExpandEnvironmentStringsW; one
// that is not set stays as it is). Linux has no such references: the text as it is.
std::string ExpandEnvironmentReferences(std::string_view text);

}  // namespace brelinde
