// The operating-system services on Linux with X11.
#pragma once

#include <functional>

#include "platform/System.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace brelinde {

class PosixSystem : public System {
 public:
  PosixSystem();
  ~PosixSystem() override;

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
  _XDisplay* Conn();  // our own connection, opened on first use; nullptr without a display

  _XDisplay* display_ = nullptr;
  bool display_tried_ = false;
  int cursor_count_ = 0;
  unsigned temp_counter_ = 0;
};

// The system of a show on Wayland, installed (SetSystem) for as long as it lives: a Wayland client
// learns where the pointer is only from its own windows' events, so the shell says where it is.
class WaylandPointerSystem final : public PosixSystem {
 public:
  explicit WaylandPointerSystem(std::function<TPoint()> pointer);
  ~WaylandPointerSystem() override;
  WaylandPointerSystem(const WaylandPointerSystem&) = delete;
  WaylandPointerSystem& operator=(const WaylandPointerSystem&) = delete;

  TPoint GetCursorPos() override { return pointer_(); }

 private:
  std::function<TPoint()> pointer_;
};

// The per-user temp folder used when TMPDIR is not set: created for its owner only.
std::string DefaultTempFolder();

// A base folder of the user's by the XDG rules: $variable when it is an absolute path, else
// under_home below the home folder; no trailing '/'. Empty when there is no home to place it in.
std::string XdgBaseFolder(const char* variable, const char* under_home);

}  // namespace brelinde
