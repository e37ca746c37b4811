// A ghost of the 3D maze. It waits in the house until the maze manager
// releases it, leaves, then alternates between resting (heading for a
// corner of its own outside the maze) and attacking (heading for a target
// derived from the maze hero) on the manager's attack clock. At each tile it
// takes the open direction that brings it closest to its target, never
// reversing by choice. A power pill makes it flee at random, flashing, and
// eatable; eaten, it returns home as eyes. The home-portal power-up flies it
// home, the freeze power-up stops it, and a dashing hero dazes it.
#pragma once
#include <array>
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"
#include "MiniGames/MazeTypes.h"

class CFRenderParms;
class CFWorldNodeEffect;
class CFWorldNodeProp;
struct _TBTexture;

enum EMazeGhostState : int32_t {
    MAZEGHOSTSTATE_HOME = 0,
    MAZEGHOSTSTATE_LEAVINGHOME = 1,
    MAZEGHOSTSTATE_REST = 2,
    MAZEGHOSTSTATE_EYES = 3,
    MAZEGHOSTSTATE_CONFINED = 4,
    MAZEGHOSTSTATE_ATTACK = 5,
    MAZEGHOSTSTATE_FLEE = 6,
};

enum EMazeGhostSpeedType : int32_t {
    MAZEGHOSTSPEED_NORMAL = 0,
    MAZEGHOSTSPEED_HOUSE = 1,
    MAZEGHOSTSPEED_FASTER = 2,
    MAZEGHOSTSPEED_FASTEST = 3,
    MAZEGHOSTSPEED_FLEE = 4,
    MAZEGHOSTSPEED_TUNNEL = 5,
    MAZEGHOSTSPEED_EYES = 6,
};

extern const float MAZE_GHOST_ALPHA;
extern const float MAZE_GHOST_CONFINE_FADE_DIST;

constexpr int MAZE_GHOST_RAND_TABLE_SIZE = 8192;
// The fleeing ghosts' random turns: 8,192 values in 0 to 255 from a lagged
// rule seeded with 1, 3, 3, 0 (MazeGhostRandTable.cpp); the 2D maze reads it too.
extern const std::array<uint32_t, MAZE_GHOST_RAND_TABLE_SIZE> s_GhostRandTable;
// The attack clock's moments of switching between rest and attack; -1 ends the list.
extern const float s_ghostAttackTiming[8];

class CPropMazeGhost : public CPropCharacter {
public:
    // A computer ghost (controller -1) drawn without back faces.
    CPropMazeGhost();
    // Releases its render parameters.
    ~CPropMazeGhost() override;
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void PreShutdown(int pass) override;
    // Only the character update outside the Active maze.
    void Update() override;
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // The ghost's play in one Active frame.
    virtual void UpdateServerGhost();

    // Each start of an attempt: at the start tile of its type, type 0 outside and resting.
    void Initialise(int);
    void ReactToPowerPill();
    void StopReactingToPowerPill();
    void ReactToPowerUp(int type);
    void StopReactingToPowerUp(int type);

    void SetState(EMazeGhostState state, int);
    void SetSpeedType(EMazeGhostSpeedType type) { m_speedType = type; }
    void ReleaseGhost();
    void ReturnedHome();
    void FaceForward();
    void StartResUp();
    void ResUp();
    void DazedSpin();
    void FleeColourUpdate();
    void UpdateDazeFleeAndResUp();
    void AlternateBetweenAttackAndRest();
    void StartAttack(int flip);
    void StartRest(int flip);
    void FlipDirection();
    void UpdateSpeed();
    void CheckMovement();
    void CheckPlayerMovement();
    void CheckStandardMovement(int restrictedAllowed);
    void CheckFleeMovement();
    void UpdateMovement();
    void UpdateConfineMovement();
    void UpdateTarget();
    void UpdateLeaveHomeTarget();
    void UpdateRestTarget();
    void UpdateAttackTarget();
    void UpdateEyesTarget();
    void TeleportToOtherSide();
    void CheckForGulpoCollision();
    void GetEaten(int counts);
    void GetDazed();
    void SwitchColour();
    void StartGlow();
    void StopGlow();

    // The ghost type of the class, 0 outside 0 to 3.
    int GhostType() const;
    // The class's dot threshold of release.
    int ReleaseThreshold() const;

    static const float ms_speeds[7];
    static const int32_t ms_textureFrames[7];

    CFWorldNodeProp* m_pEyesAttachment = nullptr;
    CFWorldNodeProp* m_pFrightenedAttachment = nullptr;
    CFRenderParms* m_pRenderParms = nullptr;
    int32_t m_controller = -1;
    int32_t m_flipPending = 0;
    int32_t m_fast = 0;
    int32_t m_fleeing = 0;
    int32_t m_frozen = 0;
    int32_t m_resurrecting = 0;
    int32_t m_confined = 0;
    int32_t m_dazed = 0;
    int32_t m_turning = 0;
    int32_t m_turnCompleted = 0;
    float m_turnFraction = 0.0f;
    float m_dazeTime = 0.0f;
    float m_colourTime = 0.0f;
    _TBTexture* m_pColourTexture = nullptr;
    int32_t m_tile[2] = {};
    int32_t m_previousTile[2] = {};
    int32_t m_targetTile[2] = {};
    int32_t m_attackPhase = 0;
    float m_eyesTime = 0.0f;
    int32_t m_playerBlocked = 0;
    int32_t m_requestKeepCount = 1;
    int32_t m_requestedDirection = MAZEDIR_NEGX;
    int32_t m_secondRequest = MAZEDIR_NONE;
    int32_t m_direction = MAZEDIR_NONE;
    int32_t m_previousDirection = MAZEDIR_NONE;
    EMazeGhostSpeedType m_speedType = MAZEGHOSTSPEED_NORMAL;
    CFWorldNodeEffect* m_pGlow = nullptr;
    EMazeGhostState m_state = MAZEGHOSTSTATE_HOME;
    EMazeGhostState m_previousState = MAZEGHOSTSTATE_HOME;
    int32_t m_routeFlag = 0;
    CFWorldNodeEffect* m_pResurrectionEffect = nullptr;
    int32_t m_colourFrame = 0;   // the colour texture's frame the ghost shows

private:
    // The body's opacity, and the attachments'.
    void SetBodyOpacity(float opacity);
    void SetAttachmentsOpacity(float opacity);
    // The eyes (normal) or the frightened face shown.
    void ShowFrightened(int on);
    // Whether the ghost is within 5 of its tile's centre.
    bool NearTileCentre() const;
    void DrawLocked(TFRoomViewInfo* view, bool midground);
};
