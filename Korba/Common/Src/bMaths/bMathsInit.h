// Start-up and shutdown of the maths module.
#pragma once

void bInitMaths();
void bShutdownMaths();
