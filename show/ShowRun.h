// The start and the end of one show, written once for every shell: the saver flag and the hidden
// cursor of the full-screen show, the error reports while it runs, the modal run, and the final
// FinishShow however the run ends. The shell makes the windows (ShowHost).
#pragma once

#include <exception>

namespace brelinde {

class TVazuror;

// What a shell does for one show.
class ShowHost {
 public:
  virtual ~ShowHost() = default;

  // Makes the show window (and whatever the shell needs before it). Throws when it cannot.
  virtual void CreateShowWindow() = 0;
  // Makes the page view and the show form on the window and hands the form to the window; the
  // host keeps both until it is destroyed. Throws when it cannot.
  virtual TVazuror& CreateShow() = 0;
  // Makes the mirrors on the other monitors (full-screen show only). Throws when one cannot be
  // made; the show then runs on its own monitor alone.
  virtual void CreateMirrors() = 0;
  // Reports an error raised while a message was handled (the show window's error box).
  virtual void ShowError(const std::exception& e) = 0;
  // Runs the show window until the show ends.
  virtual void RunModal() = 0;
};

// Runs one show in host and returns when it has ended. A window that cannot be made leaves
// nothing changed (flag and cursor back) and raises its error; once the show runs, it ends with
// FinishShow on every path, and an error of the run itself is raised after that.
void RunShow(ShowHost& host);

}  // namespace brelinde
