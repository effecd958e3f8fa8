// Linux has saved the SSE state (FXSAVE) on every x86 since 2.4, and SSE2
// is part of x86-64 itself.
#include "cpu/xmm_state.h"

bool OsSavesXmmState() { return true; }
