// The front end's world: the world file that holds the screens' markers and
// panels ("FrontEndWorld" at boot, "InGameMenus" while a level is played,
// "MuseumMenus" in the museum). A game world with no static world, updated
// and rendered, hiding nothing below it.
#pragma once
#include "Framework/Worlds/CBaseWorld.h"

class CFWorldNodeTextureOverlay;

class CGameMode_FrontEndWorld : public CBaseWorld {
public:
    // The world of the name, under the mode name "CFModeStackEntry_World".
    explicit CGameMode_FrontEndWorld(const char* worldName);
    // Screens still made from this world's nodes are unloaded before the nodes go.
    void PostPop(void* parameter) override;

    // Updated and rendered, and opaque to nothing: as made, and again once
    // its screens are made (loaded, a game world hides what is below it).
    void SetFrontEndFlags();

    // The node of the name (its lower-case CRC) in the root game mode's current front-end world, or null.
    static CFWorldNode* GetNodeByName(const char* name);
    // The node of the name CRC there, or null (0 names none).
    static CFWorldNode* GetNodeByCrc(unsigned int crc);
    // That node when it is a texture overlay, else null.
    static CFWorldNodeTextureOverlay* GetTextureOverlay(const char* name);
};
