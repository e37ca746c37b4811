// The engine's main function, run by bRun.
#pragma once

void fMain(void* context);
