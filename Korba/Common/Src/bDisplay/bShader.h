// The stage builder and colour-channel set-up shared by the render states and
// drawing (built with the actor shaders and lights).
#pragma once

void bInitShaderSelector();
void bSetNumberOfActiveStages(int stages, int mode);
void bUpdateColourChannelStatus();
