#include "platform/Log.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/Environment.h"
#include "platform/win32/LogFile.h"
#include "platform/win32/WideText.h"

namespace brelinde {

std::string LogFilePath() {
  std::string folder = EnvironmentVariable("LOCALAPPDATA").value_or("");
  if (folder.empty()) {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
      return {};
    folder = Narrow(buffer);
  }
  return folder + "\\Brelinde\\Brelinde.log";
}

bool AppendLogLine(const std::string& file, std::string_view line, uint64_t limit) {
  const std::wstring path = WidePath(file);
  // The folder is the user's own; made on the first line.
  const size_t slash = path.find_last_of(L'\\');
  if (slash != std::wstring::npos) CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u [%lu] ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond,
                static_cast<unsigned long>(GetCurrentProcessId()));
  const std::string text = stamp + std::string(line) + "\r\n";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (size > 0 && size + text.size() > limit)
      MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  // Appending: another show (a preview beside the saver) may write its lines meanwhile.
  HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  CloseHandle(handle);
  return ok;
}

void LogLine(std::string_view line) {
  // Never destroyed: a worker thread may still log while the process exits.
  static auto* mutex = new std::mutex;
  const std::lock_guard lock(*mutex);
  // stderr too: a console or a test that runs the program reads it there.
  const std::string text = "brelinde: " + std::string(line) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  const std::string file = LogFilePath();
  if (!file.empty()) AppendLogLine(file, line, kLogFileLimit);
}

}  // namespace brelinde
