// Runs one registry step of the settings store or the show's side effects in a process of its
// own, on the real user registry, for registry_round_trip.sh to check with Wine's reg. Every step
// prints a line ("done" for the writing ones), so that the script can tell a tool that never ran.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/SettingsStore.h"
#include "platform/Errors.h"
#include "show/Vazuror.h"

int main(int argc, char** argv) {
  using namespace brelinde;
  const std::string step = argc > 1 ? argv[1] : "";
  try {
    if (step == "save" && argc == 4) {
      SaveStoredSettings(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (step == "read") {
      std::printf("%d\n", ReadStoredEffect());
    } else if (step == "show-start") {
      MuteNavigationSound();
      EnablePageTransitions();
    } else if (step == "show-end") {
      RestoreNavigationSound();
      RestorePageTransitions();
    } else {
      std::fprintf(stderr,
                   "usage: registry_tool save PAGE EFFECT | read | show-start | show-end\n");
      return 2;
    }
    if (step != "read") std::printf("done\n");
  } catch (const Exception& e) {
    std::printf("%s: %s\n", e.ClassName(), e.what());
    return 1;
  }
  return 0;
}
