// Start-up and shutdown of text printing with each display open and close.
#pragma once

void bInitFont();
void bShutdownFont();
