// Where start-up spends its time: with BRELINDE_STARTUP_TRACE set in the environment, each step
// writes one line to stderr, "brelinde: start-up <ns since the epoch> <step>", which
// bench/startup_trace.sh turns into times since the process began. Without it a step costs one
// test of a flag.
#pragma once

namespace brelinde {

void TraceStartup(const char* step);
// Steps that come once however often their place runs (the first paint).
void TraceStartupOnce(const char* step, bool& done);

}  // namespace brelinde
