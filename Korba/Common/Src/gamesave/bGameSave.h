// The memory-card save layer, as far as the kernel asks it.
#pragma once

int bGameSaveActive();
// Started and stopped with the input module.
int bInitGameSave();
int bShutdownGameSave();
