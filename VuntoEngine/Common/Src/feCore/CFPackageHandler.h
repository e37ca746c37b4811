// The package scheduler: loads and unloads packages by priority for modes.
#pragma once

class CFMode;

class CFPackageHandler {
public:
    void fInitialise();
    void fUpdate();
    void fShutdown();
    // Requests the named package for a mode (none: for the program).
    void SetPackagePriority(const char* name, int priority, CFMode* mode, int unloadNow);
    // Withdraws every request of the mode.
    void ClearPriorites(CFMode* mode);
};

extern CFPackageHandler* fePackageHandler;
