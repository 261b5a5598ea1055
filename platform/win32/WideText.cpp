#include "platform/win32/WideText.h"

#include <algorithm>
#include <utility>

namespace brelinde {
namespace {

// Below MAX_PATH with room for the 8.3 name CreateDirectoryW adds to its limit.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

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

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = Widen(utf8);
  // "\\?\" and "\\.\" paths go to the system as they are: no separator is turned there.
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]))
    return path;
  // Doubled separators (a root's "C:\" joined with "/name") collapse; a leading pair is UNC's.
  std::wstring clean;
  clean.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const wchar_t c = IsSeparator(path[i]) ? L'\\' : path[i];
    if (c == L'\\' && i > 1 && clean.back() == L'\\') continue;
    clean.push_back(c);
  }
  // A share's root with its closing backslash ("\\server\share\"), the form CreateFileW opens.
  if (clean.size() > 2 && clean[0] == L'\\' && clean[1] == L'\\' && clean.back() != L'\\' &&
      std::count(clean.begin() + 2, clean.end(), L'\\') == 1)
    clean.push_back(L'\\');
  if (clean.size() < kPlainPathLimit) return clean;
  // The prefixed form is taken literally: no relative parts, no "." or "..", so made full first.
  const DWORD n = GetFullPathNameW(clean.c_str(), 0, nullptr, nullptr);
  if (n == 0) return clean;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(clean.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return clean;
  full.resize(written);
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\')
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace brelinde
