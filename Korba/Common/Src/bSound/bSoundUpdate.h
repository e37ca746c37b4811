// The sound layer's work once a frame, before the flip.
#pragma once

void bsUpdate();
