// The operating-system services on Windows: each call is the Windows service of the same name.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/System.h"

namespace brelinde {

// The one SystemParametersInfoA call the program makes goes through this pointer, so a test can
// record it without changing the system's state.
using SystemParametersInfoFn = BOOL(WINAPI*)(UINT action, UINT param, PVOID data, UINT flags);
// So does the shell's ShellExecuteA, which opens web pages.
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                          LPCSTR directory, INT show);

class Win32System : public System {
 public:
  explicit Win32System(SystemParametersInfoFn spi = ::SystemParametersInfoA,
                       ShellExecuteFn shell_execute = ::ShellExecuteA)
      : spi_(spi), shell_execute_(shell_execute) {}

  std::string TempPath() override;
  std::string CreateTempFile(const std::string& dir, const std::string& prefix) override;
  bool RemoveFile(const std::string& path) override;

  TPoint GetCursorPos() override;
  int ShowCursor(bool show) override;
  WindowHandle GetForegroundWindow() override;
  bool SetForegroundWindow(WindowHandle window) override;
  bool EnableWindow(WindowHandle window, bool enable) override;
  std::optional<TRect> GetWindowRect(WindowHandle window) override;
  int GetSystemMetrics(int index) override;

  std::optional<uint32_t> GetVersionPlatformId() override;
  std::string SystemDirectory() override;
  LibraryHandle LoadLib(const std::string& path) override;
  void* GetProcAddress(LibraryHandle library, const std::string& name) override;
  void FreeLibrary(LibraryHandle library) override;

  void SetScreenSaverRunning(bool running) override;
  bool OpenUrl(WindowHandle owner, const std::string& url) override;

  std::string StateFolder() override;
  std::string ProcessTag() override;
  bool ProcessRunning(const std::string& tag) override;

 private:
  SystemParametersInfoFn spi_;
  ShellExecuteFn shell_execute_;
};

// The scratch variable that receives the previous screensaver-running state; nothing reads it.
extern UINT SaverRunningScratch;

// Window handles travel as signed 32-bit numbers, sign-extended as Windows does it.
inline HWND ToHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(window));
}
inline WindowHandle FromHwnd(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<INT_PTR>(window));
}

// The system's text for an error code of GetLastError, without the trailing line break.
std::string SystemErrorText(DWORD code);

}  // namespace brelinde
