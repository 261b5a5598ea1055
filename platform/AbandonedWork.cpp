/*
 * A process-wide flag records that work was left running, and EndProcessNow ends the process after
 * flushing the standard streams.
 */
#include "platform/AbandonedWork.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace brelinde {
namespace {

std::atomic<bool> g_abandoned{false};

}  // namespace

void NoteAbandonedWork() { g_abandoned = true; }

bool WorkAbandoned() { return g_abandoned; }

void EndProcessNow(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace brelinde
