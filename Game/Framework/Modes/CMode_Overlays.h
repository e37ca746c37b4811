// The overlay mode: lies just below the root game mode for the whole session
// and draws the game's 2D layer (Framework/Overlays) over every mode.
//
// It owns the one overlay manager and what all of the game's 2D text needs,
// from the package "resident", wanted at the top priority while the mode
// exists and kept through package flushes: the main font, the master string
// table and the button glyphs (only the A button is loaded). Each frame its
// update runs the manager's sets, and its render draws them and then the root
// game mode's loading screen over everything.
#pragma once
#include "feCore/CFMode.h"

class CFResource;
class CFStringTableResource;
class CFTextureResource;
class COverlayManager;

constexpr int OVERLAYS_BUTTON_TEXTURES = 23;
constexpr int OVERLAYS_BUTTON_A = 3;   // the one glyph loaded, the text's "@(X)"

class CMode_Overlays : public CFMode {
public:
    // Requests "resident", registers its clients and makes the manager.
    CMode_Overlays();
    // Releases "resident" and the clients, deletes the manager (and the sets still in it).
    ~CMode_Overlays() override;
    // The manager's update.
    void Update() override;
    // The manager's draw, then the root game mode's loading screen.
    void Render() override;

    // Clears the glyph table and registers the A button's texture client.
    void AddStandardButtonTextures();

    static COverlayManager* m_pOverlayManager;
    static CFResource* m_pMainFont;
    static CFStringTableResource* m_pStringTable;
    static CFTextureResource* m_pTextures[OVERLAYS_BUTTON_TEXTURES];
    static const char* const s_pResidentPackageName;
};

CFFactoryClass* ClassFactory_CMode_Overlays();
