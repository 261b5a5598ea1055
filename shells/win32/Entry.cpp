#include "shells/win32/Entry.h"

#include <windows.h>

#include "platform/win32/MessageBoxes.h"
#include "protocol/CommandLine.h"
#include "show/RecoveryJournal.h"

namespace brelinde {

std::vector<std::string> ProcessArguments() { return SplitCommandLine(GetCommandLineA()); }

int RunWindowsStartUp(StartUpModes modes) {
  if (!modes.report_error) modes.report_error = ReportStartUpError;
  // Whatever the mode, what a show that died left behind is put back first.
  if (!modes.recover) modes.recover = RecoverAbandonedShows;
  return RunStartUp(ProcessArguments(), modes);
}

}  // namespace brelinde
