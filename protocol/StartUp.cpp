#include "protocol/StartUp.h"

#include "platform/AbandonedWork.h"
#include "platform/Errors.h"
#include "platform/StartupTrace.h"
#include "protocol/CommandLine.h"
#include "protocol/ScreenSaver.h"

namespace brelinde {
namespace {

std::string ModuleName(const std::vector<std::string>& args) {
  if (args.empty()) return "brelinde";
  const std::string& path = args[0];
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunStartUp(const std::vector<std::string>& args, const StartUpModes& modes) {
  TraceStartup("main");
  if (modes.recover) {
    try {
      modes.recover();
    } catch (const std::exception&) {
      // Recovery reports for itself; it never stops a start.
    }
    TraceStartup("journals replayed");
  }
  try {
    std::vector<std::string> present;
    for (size_t i = 0; i < args.size(); ++i) {
      if (i == 0 || !args[i].empty()) present.push_back(args[i]);
    }
    ParseCommandLine(present);
    switch (RunMode) {
      case rmChangePassword:
        modes.change_password();
        break;
      case rmPreview:
      case rmSaver:
        modes.start_show();
        // A photo's read the show could not wait for is still running: the process ends here,
        // before destructors pull what it uses from under it.
        if (WorkAbandoned()) EndProcessNow(0);
        break;
      case rmNone:
      case rmConfig:
        modes.start_config();
        break;
    }
    return 0;
  } catch (const Exception& e) {
    modes.report_error(StartUpErrorReport(e, ModuleName(args)));
    return 1;
  } catch (const std::exception& e) {
    // Not one of ours (out of memory, say): reported the same way, as the base class.
    modes.report_error(StartUpErrorReport(Exception(e.what(), nullptr), ModuleName(args)));
    return 1;
  }
}

}  // namespace brelinde
