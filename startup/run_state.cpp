// The run's one state record; see run_state.h.
#include "startup/run_state.h"

namespace {

RunState g_runState;

}  // namespace

RunState& TheRunState() { return g_runState; }
