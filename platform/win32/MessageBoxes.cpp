#include "platform/win32/MessageBoxes.h"

#include <cstdio>

#include "platform/Errors.h"

namespace brelinde {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  for (const auto& [page, flags] :
       {std::pair<UINT, DWORD>{CP_UTF8, MB_ERR_INVALID_CHARS}, std::pair<UINT, DWORD>{CP_ACP, 0}}) {
    const int n = MultiByteToWideChar(page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, flags, text.data(), size, wide.data(), n);
    return wide;
  }
  return {};
}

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
