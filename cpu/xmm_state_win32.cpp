/*
 * Answers from Windows' own SSE2 report, taken as implying saved XMM registers.
 */
#include "cpu/xmm_state.h"

#include <windows.h>

bool OsSavesXmmState() { return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0; }
