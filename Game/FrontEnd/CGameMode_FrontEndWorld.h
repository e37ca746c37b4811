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

    // Updated and rendered, and opaque to nothing: as made, and again once
    // its screens are made (loaded, a game world hides what is below it).
    void SetFrontEndFlags();
};
