#include "show/ShowRun.h"

#include "platform/Forms.h"
#include "platform/Log.h"
#include "platform/System.h"
#include "protocol/ScreenSaver.h"
#include "show/Vazuror.h"

namespace brelinde {

void RunShow(ShowHost& host) {
  const bool saver = RunMode == rmSaver;
  if (saver) {
    SetSaverRunning(true);
    Sys().ShowCursor(false);
  }
  // While the show runs, its window reports errors (it lets go of the input for the box first).
  ExceptionHandlerScope reports;
  TVazuror* show = nullptr;
  try {
    host.CreateShowWindow();
    reports.Install([&host](const std::exception& e) { host.ShowError(e); });
    show = &host.CreateShow();
    // Every other monitor shows the same pages. The show is whole without them: a mirror that
    // cannot be made leaves it on its own monitor alone.
    if (saver) {
      try {
        host.CreateMirrors();
      } catch (const std::exception& e) {
        LogLine(e.what());
      }
    }
  } catch (...) {
    // The window could not be created: nothing may stay as if a show ran.
    if (saver) {
      Sys().ShowCursor(true);
      SetSaverRunning(false);
    }
    throw;
  }
  try {
    host.RunModal();
  } catch (...) {
    // The run's own error is the one to raise; a failure of the end is reported beside it.
    Guarded(FinishShow);
    throw;
  }
  // However the run ended, the show does not outlive it.
  if (!show->Ended()) Guarded(FinishShow);
}

}  // namespace brelinde
