#include "platform/win32/Win32System.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <optional>

#include "platform/Errors.h"

namespace brelinde {

UINT SaverRunningScratch = 0;

namespace {

constexpr UINT kSpiSetScreenSaverRunning = 97;

[[noreturn]] void ThrowTempFolder(const std::string& dir, DWORD code) {
  throw EInOutError(Format(msg::kTempFolderUnusable, {dir, SystemErrorText(code)}));
}

}  // namespace

std::string SystemErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : "Fehler " + std::to_string(code);
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  return out;
}

std::string Win32System::TempPath() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n > MAX_PATH)
    ThrowTempFolder("%TEMP%", n == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
  std::string dir(buffer, n);
  // GetTempPathA does not check the folder; a missing one is reported here, not at the first file.
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowTempFolder(dir, GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) ThrowTempFolder(dir, ERROR_DIRECTORY);
  return dir;
}

std::string Win32System::CreateTempFile(const std::string& dir, const std::string& prefix) {
  // The service makes "<three of prefix><hex>.tmp" with CREATE_NEW: a name in use, a link
  // included, is never taken over.
  char buffer[MAX_PATH];
  if (GetTempFileNameA(dir.c_str(), prefix.c_str(), 0, buffer) == 0)
    ThrowTempFolder(dir, GetLastError());
  return buffer;
}

bool Win32System::RemoveFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A read-only file is deleted too; a link's target keeps its attributes.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) != 0;
}

TPoint Win32System::GetCursorPos() {
  POINT p{};
  if (!::GetCursorPos(&p)) return {};
  return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

int Win32System::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

WindowHandle Win32System::GetForegroundWindow() { return FromHwnd(::GetForegroundWindow()); }

bool Win32System::SetForegroundWindow(WindowHandle window) {
  return ::SetForegroundWindow(ToHwnd(window)) != 0;
}

bool Win32System::EnableWindow(WindowHandle window, bool enable) {
  if (!IsWindow(ToHwnd(window))) return false;
  ::EnableWindow(ToHwnd(window), enable ? TRUE : FALSE);
  return true;
}

std::optional<TRect> Win32System::GetWindowRect(WindowHandle window) {
  RECT r{};
  if (window == 0 || !::GetWindowRect(ToHwnd(window), &r)) return std::nullopt;
  return TRect{static_cast<int32_t>(r.left), static_cast<int32_t>(r.top),
               static_cast<int32_t>(r.right), static_cast<int32_t>(r.bottom)};
}

int Win32System::GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

std::optional<uint32_t> Win32System::GetVersionPlatformId() {
  OSVERSIONINFOA info{};
  static_assert(sizeof info == 148);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return std::nullopt;
  return info.dwPlatformId;
}

std::string Win32System::SystemDirectory() {
  char buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
  return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

LibraryHandle Win32System::LoadLib(const std::string& path) {
  return reinterpret_cast<LibraryHandle>(LoadLibraryA(path.c_str()));
}

void* Win32System::GetProcAddress(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void Win32System::FreeLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

void Win32System::SetScreenSaverRunning(bool running) {
  // The previous state lands in the scratch variable; the result is of no use to the caller.
  (void)spi_(kSpiSetScreenSaverRunning, running ? 1 : 0, &SaverRunningScratch, 0);
}

bool Win32System::OpenUrl(WindowHandle owner, const std::string& url) {
  // The owner's window parents any box the shell shows, such as no browser being registered.
  const auto result = reinterpret_cast<INT_PTR>(
      shell_execute_(ToHwnd(owner), "open", url.c_str(), nullptr, nullptr, SW_SHOW));
  return result > 32;
}

// The journal of a show lives in the user's local application data, which roams nowhere.
std::string Win32System::StateFolder() {
  char buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
    return std::string();
  return std::string(buffer) + "\\Brelinde";
}

namespace {

// A process's creation time: with its id it names that process and no later one that reuses the
// id, across reboots too.
std::optional<uint64_t> CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace

std::string Win32System::ProcessTag() {
  const auto created = CreationTime(GetCurrentProcess());
  return std::to_string(GetCurrentProcessId()) + " " + std::to_string(created.value_or(0));
}

bool Win32System::ProcessRunning(const std::string& tag) {
  unsigned long pid = 0;
  unsigned long long created = 0;
  if (std::sscanf(tag.c_str(), "%lu %llu", &pid, &created) != 2 || pid == 0) return false;
  // A process that this user cannot look at is no show of this user's.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                     CreationTime(process) == std::optional<uint64_t>(created);
  CloseHandle(process);
  return alive;
}

std::string CodeAddressText(const void* address) {
  HMODULE module = nullptr;
  if (!address || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<LPCSTR>(address), &module))
    return std::string();
  // The loader may have moved the file (ASLR): the address where the file itself would put it.
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto at = static_cast<unsigned long long>(headers->OptionalHeader.ImageBase) +
                  static_cast<unsigned long long>(static_cast<const BYTE*>(address) - base);
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)), at);
  return text;
}

}  // namespace brelinde
