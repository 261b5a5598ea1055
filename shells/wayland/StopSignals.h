// The signals that stop a show, for the Wayland show and the Qt shell's alike.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace brelinde {

// The stop signals end the show in order, on the user-interface thread: the handler only writes
// a byte that the event loop reads. Made first thing, so that no signal finds the default action
// once the show has changed something; the loop reads the bytes once it runs.
class StopSignals {
 public:
  StopSignals();

  // Calls stop on the event loop for every signal from now on (once the application object
  // exists).
  void Watch(std::function<void()> stop);

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brelinde
