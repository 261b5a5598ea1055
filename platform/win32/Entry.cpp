/*
 * Takes the process command line from Windows, splits it, and runs the start-up with it, reporting
 * errors through ReportStartUpError unless another reporter is given.
 */
#include "platform/win32/Entry.h"

#include <windows.h>

#include "platform/win32/MessageBoxes.h"
#include "protocol/CommandLine.h"

namespace brelinde {

std::vector<std::string> ProcessArguments() { return SplitCommandLine(GetCommandLineA()); }

int RunWindowsStartUp(StartUpModes modes) {
  if (!modes.report_error) modes.report_error = ReportStartUpError;
  return RunStartUp(ProcessArguments(), modes);
}

}  // namespace brelinde
