// Writing and reading whole files with the Windows file services.
#include "platform/Files.h"

#include <windows.h>

#include "platform/Errors.h"
#include "platform/win32/Win32System.h"

namespace brelinde {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool Close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

[[noreturn]] void ThrowCreate(const std::string& path, DWORD code) {
  throw EFCreateError(Format(msg::kFileCreateError, {path, SystemErrorText(code)}));
}

}  // namespace

void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes) {
  // The handle is to the name itself, a link included; a link is refused before anything is
  // written, so nothing is ever written through it. Truncation waits for that check.
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) ThrowCreate(path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) ThrowCreate(path, GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    ThrowCreate(path, ERROR_CANT_RESOLVE_FILENAME);
  if (!SetEndOfFile(file.get())) ThrowCreate(path, GetLastError());
  const std::byte* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file.get(), p, chunk, &written, nullptr)) ThrowCreate(path, GetLastError());
    p += written;
    left -= written;
  }
  if (!file.Close()) ThrowCreate(path, GetLastError());
}

void WriteWholeFile(const std::string& path, std::string_view text) {
  WriteWholeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

std::string ReadWholeFile(const std::string& path) {
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const auto fail = [&path] {
    throw EInOutError(Format(msg::kFileReadError, {path, SystemErrorText(GetLastError())}));
  };
  if (file.get() == INVALID_HANDLE_VALUE) fail();
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buf, sizeof buf, &n, nullptr)) fail();
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

}  // namespace brelinde
