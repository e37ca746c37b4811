// A ghost of the 2D maze game: a plain object moving one sprite over the
// maze. It steers at cell centres (toward a target while it hunts, at random
// while frightened, home as eyes once eaten, by fixed rules in and at the
// door of the house), and meets the hero.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"

class C2DMazeManager;
class CFWorldNodeTextureOverlay;

enum EGhostType : int32_t { GHOSTTYPE_0 = 0, GHOSTTYPE_1, GHOSTTYPE_2, GHOSTTYPE_3 };

enum E2DGhostStatus : int32_t {
    GHOST2D_CHASE = 0,
    GHOST2D_SCATTER = 1,
    GHOST2D_WAITING = 2,
    GHOST2D_EYES = 3,
    GHOST2D_LEAVING = 4,
    GHOST2D_ENTERING = 5,
    GHOST2D_EATEN = 6,
};

// Seconds a game pauses for an eaten ghost.
constexpr float EATMONSTER_PAUSE_TIME = 1.0f;

class C2DGhost {
public:
    C2DGhost(C2DMazeManager* manager, CFWorldNodeTextureOverlay* overlay, EGhostType type);

    // Start place, direction and status of the level; normal look.
    void Initialise();
    // The ghost's frame: steering, moving, walls, placing, meeting the hero, its look.
    void MoveMonster();
    // Decides the direction; answers n.
    int SelectMoveDir(int n);
    // Steers toward the target cell (one decision per cell).
    void MoveMONSTERattack(float tx, float ty);
    // Steers at random through the ghosts' random table.
    void MoveMONSTERijike();
    // Whether the cell in the direction is open to this ghost.
    int MapCheck(int direction) const;
    // Releases the next house ghost by the dots eaten.
    void AppearMonster();
    void CheckForGulpoCollision();
    void UpdateAnimation(int force);
    void SetPosition();
    // Puts the ghost into a scene at (x, y), placed: out (status 0), not frightened, no reverse request,
    // first frame at once, normal look.
    void EnterScene(float x, float y);
    // The cell the type-2 ghost chases: the cell ahead of the hero plus the step from ghost 0's cell to it.
    static void Type2Target(int heroX, int heroY, int heroDirection, int ghost0X, int ghost0Y, int* tx, int* ty);

    static const float s_GhostStart[4][2];
    static const int s_GhostInitialDir[4];
    static const int s_GhostStatus[3][4];
    static const int8_t s_GhostUV[4][4][2][2];          // type, direction, frame, (u, v)
    static const int8_t s_GhostAlteredUV[3][4][2][2];   // look, direction, frame, (u, v)

    C2DMazeManager* m_pManager;
    CFWorldNodeTextureOverlay* m_pOverlay;
    EGhostType m_type;
    int32_t m_look = -1;
    int32_t m_animDirty = 0;
    CSoundUser m_soundUser;
    uint32_t m_eatSound;
    int32_t m_prevDirection = 0;
    int32_t m_direction = 0;
    int32_t m_nextDirection = -1;
    int32_t m_frame = 0;
    float m_frameTimer = 0.0f;
    float m_position[2] = {};
    float m_prevPosition[2] = {};
    float m_speed = 0.0f;
    int32_t m_speedColumn = 6;
    int32_t m_status = GHOST2D_SCATTER;
    int32_t m_reverse = 0;
    int32_t m_frightened = 0;

private:
    // A reverse request at a cell centre; 1 when handled.
    int HandleReverse();
    int& DecisionKey() const;
};
