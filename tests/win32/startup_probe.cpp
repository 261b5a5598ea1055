// The Windows entry's start-up with modes that only say what they were asked to run, for
// startup.sh: the command line as Windows hands it over, the run mode, the handle, the exit code
// and the start-up error box.
#include <cstdio>

#include "protocol/ScreenSaver.h"
#include "shells/win32/Entry.h"

int main() {
  using namespace brelinde;
  const auto say = [](const char* what) {
    std::printf("%s %d %d\n", what, static_cast<int>(RunMode), static_cast<int>(ParentWindow));
  };
  StartUpModes modes;
  modes.change_password = [&] { say("password"); };
  modes.start_show = [&] { say("show"); };
  modes.start_config = [&] { say("config"); };
  return RunWindowsStartUp(modes);
}
