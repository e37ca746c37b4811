// The front end's world: the world file that holds the screens' markers and
// panels ("FrontEndWorld" at boot, "InGameMenus" while a level is played,
// "MuseumMenus" in the museum). A game world with no static world, updated
// and rendered, hiding nothing below it.
#pragma once
#include "Framework/Worlds/CBaseWorld.h"

class CGameMode_FrontEndWorld : public CBaseWorld {
public:
    // The world of the name, under the mode name "CFModeStackEntry_World".
    explicit CGameMode_FrontEndWorld(const char* worldName);
    // Loaded: the front end stays drawn over the level it serves, so the
    // opacity a loaded world takes is given up again.
    void WorldLoaded() override;
};
