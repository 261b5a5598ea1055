/*
 * Shows error boxes through MessageBoxW with the UTF-8 texts widened; a box without an owner is
 * task-modal, and a start-up report goes to stderr first.
 */
#include "platform/win32/MessageBoxes.h"

#include <cstdio>

#include "platform/Errors.h"

namespace brelinde {

void ShowErrorBox(HWND owner, std::string_view text, std::string_view title) {
  MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(),
              MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

void ReportStartUpError(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  ShowErrorBox(nullptr, report, msg::kApplicationErrorTitle);
}

}  // namespace brelinde
