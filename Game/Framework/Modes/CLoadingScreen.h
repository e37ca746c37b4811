// The loading screen: drawn over everything while a level or a checkpoint
// loads, the muncher eats a row of ten dots on a black background.
//
// States: 0 idle, 1 fading in, 2 running (the muncher crosses the row and
// starts again), 3 fading out; Start goes to 1, Stop to 3, the fade-out ends
// idle. While it is not idle the game's controllers are off. The background
// stays fully dark while the sprites fade out.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"

class CFTextureResource;

constexpr int LOADINGSCREEN_DOTS = 10;
constexpr int LOADINGSCREEN_VERTICES = 4 + 4 * LOADINGSCREEN_DOTS + 4;
constexpr float LOADING_SCREEN_FADE_SPEED = 4.0f;   // per second

enum ELoadingScreenState : int32_t {
    LOADINGSCREEN_IDLE = 0,
    LOADINGSCREEN_FADEIN = 1,
    LOADINGSCREEN_RUNNING = 2,
    LOADINGSCREEN_FADEOUT = 3,
};

class CLoadingScreen {
public:
    // Registers the dot and muncher textures of "resident", for no mode.
    CLoadingScreen();
    // Releases the two textures.
    ~CLoadingScreen();

    // The row at its start, faded out; the vertices rebuilt.
    void Reset();
    // Fades in from the row's start; controllers off, the "LOADING" text shown.
    // The argument the script actions pass is not used.
    void Start(int unused = 0);
    // Hides the "LOADING" text and fades out.
    void Stop();
    // True in state 0.
    bool IsIdle() const { return m_state == LOADINGSCREEN_IDLE; }
    // Runs the state by the frame time.
    void Update();
    // Builds the background, dot and muncher quads from the state.
    void GenerateVertices();
    // Draws the quads; nothing when idle.
    void Render();

    _TBPrimVertex m_vertices[LOADINGSCREEN_VERTICES];
    int32_t m_state;
    float m_width;
    CFTextureResource* m_pMuncherTexture;
    CFTextureResource* m_pDotTexture;
    float m_offset;
    float m_left;
    float m_height;
    float m_fade;
    float m_animTime;

private:
    // Advances the muncher's animation by the unscaled frame time.
    void Animate(float dt);
};
