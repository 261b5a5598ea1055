// Work a show could not wait for when it ended: a photo's read blocked on a hung network mount,
// say. Its thread is left to itself, and the process then ends at once after the show, without the
// destructors of objects that thread may still be using.
#pragma once

namespace brelinde {

void NoteAbandonedWork();
bool WorkAbandoned();

// Flushes the standard streams and ends the process with code, running no destructor.
[[noreturn]] void EndProcessNow(int code);

}  // namespace brelinde
