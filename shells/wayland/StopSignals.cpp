#include "shells/wayland/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace brelinde {
namespace {

int g_signal_pipe[2] = {-1, -1};

void OnStopSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

// Every signal whose default action ends the process. SIGTERM (a screensaver daemon stopping us),
// SIGINT and SIGHUP are the usual ones; SIGUSR1 asks a saver to reset, which for us is an end
// too (the host starts a new process).
constexpr int kStopSignals[] = {
    SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,   SIGALRM,
    SIGPIPE, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGSTKFLT, SIGPWR,
};

}  // namespace

StopSignals::StopSignals() {
  if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : kStopSignals) ::sigaction(signo, &action, nullptr);
  // A write beyond the file-size limit then fails like one on a full disk, with a report.
  ::signal(SIGXFSZ, SIG_IGN);
}

void StopSignals::Watch(std::function<void()> stop) {
  if (g_signal_pipe[0] < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [stop = std::move(stop)] {
    char bytes[16];
    while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    stop();
  });
}

}  // namespace brelinde
