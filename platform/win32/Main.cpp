// Brelinde.scr: parse the command line, run exactly one mode, exit code.
#include <windows.h>

#include "platform/Errors.h"
#include "platform/win32/Entry.h"
#include "platform/win32/ShowWindow.h"
#include "protocol/ScreenSaver.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  brelinde::StartUpModes modes;
  modes.change_password = [] { brelinde::ChangePassword(); };
  modes.start_show = [] { brelinde::StartShow(); };
  // The settings dialog has no Windows shell yet: say so instead of showing nothing.
  modes.start_config = [] {
    throw brelinde::Exception(std::string(brelinde::msg::kNoSettingsDialog));
  };
  return brelinde::RunWindowsStartUp(modes);
}
