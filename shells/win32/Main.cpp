// Brelinde.scr: parse the command line, run exactly one mode, exit code.
#include <windows.h>

#include "protocol/ScreenSaver.h"
#include "shells/win32/ConfigDialog.h"
#include "shells/win32/Entry.h"
#include "shells/win32/ShowWindow.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  brelinde::StartUpModes modes;
  modes.change_password = [] { brelinde::ChangePassword(); };
  modes.start_show = [] { brelinde::StartShow(); };
  modes.start_config = [] { brelinde::StartConfig(); };
  return brelinde::RunWindowsStartUp(modes);
}
