/*
 * Timestamps start-up steps to stderr when the trace variable is set; the once variant skips any
 * step whose flag is already set.
 */
#include "platform/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace brelinde {

void TraceStartup(const char* step) {
  // Read once, at the first call; setting the variable later changes nothing.
  static const bool on = std::getenv("BRELINDE_STARTUP_TRACE") != nullptr;
  if (!on) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::fprintf(stderr, "brelinde: start-up %lld %s\n", static_cast<long long>(ns), step);
}

void TraceStartupOnce(const char* step, bool& done) {
  if (done) return;
  done = true;
  TraceStartup(step);
}

}  // namespace brelinde
