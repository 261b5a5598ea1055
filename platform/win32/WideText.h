// The core's text is UTF-8 on Windows; the system's wide calls take UTF-16. Converted at the call.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace brelinde {

// UTF-16 of text: UTF-8 where the bytes are UTF-8 (the program's own texts, the names the wide
// calls gave), else the ANSI code page's (paths and names that the A functions of the system gave).
std::wstring Widen(std::string_view text);
// UTF-8 of wide text.
std::string Narrow(std::wstring_view wide);

// A UTF-8 path as the wide file calls take it: '/' made '\\', and a path too long for MAX_PATH
// made absolute with the "\\?\" (or "\\?\UNC\") prefix, which lifts the limit.
std::wstring WidePath(std::string_view utf8);

}  // namespace brelinde
