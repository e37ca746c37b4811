// The hero of the 2D maze game: a plain object moving one sprite through the
// maze, steered by the left stick, by the demo route, or by the scenes. He
// turns at cell centres, stops at walls, eats what lies under him, opens
// and shuts his mouth, and plays the death that ends a life.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"

class C2DMazeManager;
class CFWorldNodeTextureOverlay;

constexpr int MAZE2D_DEMO_STEPS = 61;

// A step of the demo route: a direction and the column (left, right) or row (up, down) where it ends; -1 never.
struct S2DDemoStep {
    int8_t direction;
    int8_t stop;
};

class C2DGulpo {
public:
    C2DGulpo(C2DMazeManager* manager, CFWorldNodeTextureOverlay* overlay);

    // Start place (13.5, 23) facing left, the route's start, the level's speed.
    void Initialise();
    // The hero's frame: input (or route), turn, mouth, move, walls, eat.
    void MoveGulpo();
    // The fright's speed column while a fright runs, the normal one otherwise.
    void SpeedControl();
    // The wanted direction from the demo route.
    void DemoMove();
    // The death sequence while caught, else the mouth frame.
    void UpdateMouth();
    void SetPosition();
    // The wanted direction for stick values (x right, y down); `current` when neither wins.
    static int StickDirection(float x, float y, int current);

    static const int8_t s_MouthUV[4][4][2];
    static const int8_t s_BigHeadUV[4][2];
    static const int8_t s_DeadUV[16][2];
    static const S2DDemoStep moveTbl[MAZE2D_DEMO_STEPS];

    C2DMazeManager* m_pManager;
    CFWorldNodeTextureOverlay* m_pOverlay;
    uint32_t m_munchSound, m_fruitSound, m_deathSound;
    CSoundUser m_soundUser;
    float m_position[2] = {13.5f, 23.0f};
    float m_prevPosition[2] = {13.5f, 23.0f};
    int32_t m_direction = 1;
    int32_t m_demoStep = 0;
    int32_t m_bigHead = 0;
    int32_t m_wantedDirection = 1;
    float m_speed = 0.0f;
    int32_t m_speedColumn = 0;
};
