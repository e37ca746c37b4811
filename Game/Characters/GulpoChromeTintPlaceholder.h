// Placeholder until the hero's drawing work: the end of a draw in the hero's
// chrome tint puts the tint's draw pass back to none.
#pragma once

#include "Characters/CPropGulpo.h"

inline void GulpoFinishedRenderingChromeTint() { CPropGulpo::ms_chromeDrawPass = -1; }
