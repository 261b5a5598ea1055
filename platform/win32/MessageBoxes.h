// Error boxes on Windows: MessageBoxW, with the program's UTF-8 texts converted.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace brelinde {

// The title of the boxes in which the show and the dialog report an error.
inline constexpr const char* kApplicationTitle = "Brelinde";

// UTF-16 of text: UTF-8 where the bytes are UTF-8 (the program's own texts), else the ANSI code
// page's (paths and names that the A functions of the system gave).
std::wstring Widen(std::string_view text);

// An error box owned by owner (nullptr: none); returns when the user has closed it.
void ShowErrorBox(HWND owner, std::string_view text, std::string_view title);

// Start-up's error report: on stderr, and in a box titled "Anwendungsfehler".
void ReportStartUpError(const std::string& report);

}  // namespace brelinde
