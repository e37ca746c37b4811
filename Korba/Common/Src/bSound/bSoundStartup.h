// The steps of sound start-up and shutdown, replaceable for tests, and the
// patch tables' start.
#pragma once

struct TBSoundStartup {
    int (*initSpecificWave)();
    void (*shutdownSpecificWave)();
    int (*initGenericWave)();
    void (*shutdownGenericWave)();
    int (*initSpecificMusic)();
    void (*shutdownSpecificMusic)();
};
extern const TBSoundStartup bDefaultSoundStartup;
// What bInitSound and bShutdownSound call; the real steps unless replaced.
extern TBSoundStartup bSoundStartup;

// Stops every playing patch if the patch tables were set up, then clears them.
void bInitSoundPatchTables();
