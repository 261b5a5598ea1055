// The Windows entry's start-up: the arguments come from the process's own command line.
#pragma once

#include <string>
#include <vector>

#include "protocol/StartUp.h"

namespace brelinde {

// GetCommandLineA split by the screensaver's rules (element 0 is the program).
std::vector<std::string> ProcessArguments();

// Parses the process's command line and runs one mode; an error that stops start-up is reported
// in the "Anwendungsfehler" box unless modes bring their own report. Unless modes bring their own
// recovery, the journals of shows that died are replayed first. Returns the exit code.
int RunWindowsStartUp(StartUpModes modes);

}  // namespace brelinde
