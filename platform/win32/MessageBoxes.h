// Error boxes on Windows: MessageBoxW, with the program's UTF-8 texts converted.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/WideText.h"

namespace brelinde {

// The title of the boxes in which the show and the dialog report an error.
inline constexpr const char* kApplicationTitle = "Brelinde";

// An error box owned by owner (nullptr: none); returns when the user has closed it.
void ShowErrorBox(HWND owner, std::string_view text, std::string_view title);

// Start-up's error report: on stderr, and in a box titled "Anwendungsfehler".
void ReportStartUpError(const std::string& report);

}  // namespace brelinde
