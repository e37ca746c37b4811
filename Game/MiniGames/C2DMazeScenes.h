// The 2D maze's two scene players, owned by its manager. Both drive the
// manager's hero and ghosts with the manager's scene flag set: the movers
// then take no input, do not steer, pass the walls and play no sounds.
//
// C2DGulpoCoffeeBreak plays the intermission after some levels: a ghost
// chases the hero off the left edge, then the hero comes back twice his size
// and chases the frightened ghost to the right, while the intermission tune
// plays twice.
//
// C2DGulpoFrontend runs the attract screen while the manager is in mode 0:
// it reveals its title texts and the ghosts' roster one overlay at a time,
// plays a short chase in which the hero eats a pill and then the ghosts, and
// after a while starts the self-playing demo. Cross starts a game; Circle
// leaves to the museum, first asking to save a new high score into the
// options block through the confirm and load/save screens.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"

class C2DMazeManager;
class CFWorldNodeOverlay;

constexpr int MAZE2D_ATTRACT_OVERLAYS = 22;
constexpr int MAZE2D_REVEAL_TIMES = 24;

// The attract overlays, by their place in C2DGulpoFrontend::s_OverlayNames.
enum : int {
    ATTRACT_HIGHSCORE = 0,
    ATTRACT_HIGHSCOREVALUE = 1,
    ATTRACT_CREDITSVALUE = 4,
    ATTRACT_POWERPILL1 = 19,
    ATTRACT_POWERPILL2 = 21,
};

// The attract screen's states.
enum E2DMazeFrontendState : int32_t {
    MAZEFRONTEND_SETUP = 0,
    MAZEFRONTEND_ATTRACT = 1,
    MAZEFRONTEND_START = 2,
    MAZEFRONTEND_ASKING = 3,
    MAZEFRONTEND_SAVING = 4,
};

class C2DGulpoCoffeeBreak {
public:
    explicit C2DGulpoCoffeeBreak(C2DMazeManager* manager);

    // Sets the scene up; every intermission is the same scene, whatever the kind.
    void InitCoffeeBreak(int kind);
    // One frame of the scene; 1 once it has ended, else 0.
    int UpdateCoffeeBreak();

    // The file name of the tune.
    static const char* const s_TuneName;

    C2DMazeManager* m_pManager;
    int32_t m_phase = 0;
    CSoundUser m_soundUser;
    int32_t m_tuneChannel = -1;

private:
    // Plays the tune and keeps its channel.
    void PlayTune();
};

class C2DGulpoFrontend {
public:
    // Looks the overlays up by name in the manager's world; state 0.
    explicit C2DGulpoFrontend(C2DMazeManager* manager);

    // One frame; 0 when a game is to start, otherwise 1.
    int Update();
    // The attract chase: the hero and the four ghosts enter from the right.
    void InitIntro();
    // One frame of the chase, and the pills' blink.
    void UpdateIntro();

    static const char* const s_OverlayNames[MAZE2D_ATTRACT_OVERLAYS];
    static const bool s_OverlayScaled[MAZE2D_ATTRACT_OVERLAYS];
    static const float s_revealTime[MAZE2D_REVEAL_TIMES];

    C2DMazeManager* m_pManager;
    CFWorldNodeOverlay* m_pOverlays[MAZE2D_ATTRACT_OVERLAYS] = {};
    int32_t m_state = MAZEFRONTEND_SETUP;
    int32_t m_introPhase = 0;
    float m_timer = 0.0f;
    int32_t m_revealIndex = 0;

private:
    void SetUp();
    void Attract();
    void Leave();
    void Asking();
    void Saving();
    // Back to the museum's view: the backdrop hidden, no scene, state 0.
    void BackToMuseum();
    // The exit question on the confirm screen, the load/save screen's background behind it; state 3.
    void Ask();
    // Shows, enables, puts into drawing (or the reverse) the hero's and ghosts' overlays; 24 by 24, full colour.
    void SetMovers(int on);
};
