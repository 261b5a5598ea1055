/*
 * Reads and expands environment variables through the wide Windows calls, converting with Widen
 * and Narrow; each call is retried with the size Windows reports until the result fits.
 */
#include "platform/Environment.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace brelinde {

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Widen(name);
  // The size can grow between the calls when another thread sets the variable meanwhile.
  std::wstring value;
  for (DWORD size = 256;;) {
    value.resize(size);
    // A return of 0 means both a missing and an empty variable; clearing the error first tells
    // them apart, so an empty variable yields an empty string.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (n < size) {
      value.resize(n);
      return Narrow(value);
    }
    size = n;
  }
}

std::string ExpandEnvironmentReferences(std::string_view text) {
  const std::wstring wide = Widen(text);
  std::wstring out;
  for (DWORD size = static_cast<DWORD>(wide.size()) + 64;;) {
    out.resize(size);
    const DWORD n = ExpandEnvironmentStringsW(wide.c_str(), out.data(), size);
    // When expansion fails, the text comes back unchanged.
    if (n == 0) return std::string(text);
    if (n <= size) {
      out.resize(n - 1);  // n counts the NUL
      return Narrow(out);
    }
    size = n;
  }
}

}  // namespace brelinde
