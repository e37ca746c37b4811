// The on-screen console window as the scene end draws it.
#pragma once

// Draws the window when it exists and is enabled.
void bRenderConsoleWindow();
