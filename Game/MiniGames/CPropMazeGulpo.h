// The hero as the runner of a 3D maze: he moves from tile centre to tile
// centre of the maze grid under stick control, turns corners, reverses,
// stops at walls, wraps through the tunnels, dashes across dash strips,
// speeds up under power pills and the speed power-up, chomps as he eats,
// dies when a ghost catches him and respawns at the start, and celebrates
// a cleared maze. His timers count sixtieths of a second; a timer not
// running holds MAZE_TIMER_NONE. With the mirror power-up a twin runs on the
// other side of the maze, reflected about the start point.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"
#include "MiniGames/MazeTypes.h"

class CFActorNodeTransform;
class CFActorResource;
class CFRenderParms;
class CFSoundResource;
class CFTextureResource;
class CFWorldNodeEffect;
class CGulpoAttachmentManager;
class CPropAttachment;
struct _TBAnimTreeNode;

enum EMazeGulpoSpeedType : int32_t {
    MAZEGULPO_NORMAL = 0,
    MAZEGULPO_POWERPILL = 1,
    MAZEGULPO_SPEEDPOWERUP = 2,
    MAZEGULPO_DASHING = 3,
};

extern const float MAZE_GULPO_CHOMP_SPEED;
extern const float MAZE_GULPO_TURN_SPEED;
extern const float MAZE_GULPO_DISTANCE_BEFORE_ON_TILE;
extern const float MAZE_GULPO_DASHSTRIP_DASH_TIME;
extern const float MAZE_GULPO_DASHSTRIP_SLOW_DOWN;
extern const float MAZE_GULPO_POWER_PILL_ZOOM;
extern const int MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED;

class CPropMazeGulpo : public CPropCharacter {
public:
    CPropMazeGulpo();
    ~CPropMazeGulpo() override;
    // Pass 0 a lighting rig; later passes the breathing default and the
    // environment map; the last pass the head transform, face attachments
    // and pill glows; every pass the pellet sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On the engine's shutdown pass a running pill or power-up ends and his shine is given up.
    void PreShutdown(int pass) override;
    // The maze's play in its Active state; lighting, environment and the character update always.
    void Update() override;
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // An animation-tree actor of 11 slots.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;

    // Each start of an attempt: enabled, shown, in the maze, spawned.
    void Initialise(int);
    // The start (and the respawn after a catch) at the maze's start tile, setting off towards -X.
    void Spawn();
    void UpdateSpeedAndTimers();
    void SetSpeedType(EMazeGulpoSpeedType type) { m_speedType = type; }
    // The stick's dominant axis asks a direction, the other a second one.
    void EvaluateInput();
    void CheckMovement();
    void UpdateMovement();
    void BecomeStationary();
    // True (and the strip used up) when the hero's tile is the strip for his direction.
    int CheckForDashStrip();
    void TeleportToOtherSide();
    void Chomp();
    void UpdateChomp();
    void StopChomp();
    void EatMunDot() { Chomp(); }
    void EatFruit(int) { Chomp(); }
    void EatPowerPill();
    void PowerPillExpired(int resetChain);
    void EatPowerUp(int type);
    void PowerUpExpired(int type);
    // A catch (caught 1: respawns when the animation ends) or the last life (0).
    void Death(int caught);
    void Celebrate();
    void StopCelebrating();
    void Running() { m_moving = 1; }
    int IsLocal() const { return m_remote ? 0 : 1; }
    // Non-zero while the maze is lost or the hero caught.
    int RespawningOrDead() const;
    void Render_MidgroundMirror(TFRoomViewInfo* view, CPropAttachment* head);

    // The speeds of the four speed types, units per second.
    static const float ms_speeds[4];
    static CFWorldNodeEffect* ms_pNewPillGlows[4];
    static int32_t ms_numPillGlowElements;

    int32_t m_remote = 0;
    int32_t m_yellowLights = 1;
    int32_t m_animationMode = 0;
    float m_blinkTime = 0.0f;
    CGulpoAttachmentManager* m_pFaceAttachments = nullptr;
    _TBAnimTreeNode* m_pFaceAnimNode = nullptr;   // the "Face" state node of his own actor
    EMazeGulpoSpeedType m_speedType = MAZEGULPO_NORMAL;
    float m_mirrorPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_turnFraction = 0.0f;
    int32_t m_tile[2] = {};
    int32_t m_previousTile[2] = {};
    int32_t m_requestKeepCount = 0;
    int32_t m_caught = 0;
    int32_t m_chomping = 0;
    int32_t m_celebrating = 0;
    int32_t m_moving = 0;
    int32_t m_blocked = 0;
    int32_t m_turning = 0;
    int32_t m_turnCompleted = 0;
    int32_t m_reversing = 0;
    int32_t m_mirrorFrame = 0;
    int32_t m_inputHold = 0;
    int32_t m_requestedDirection = MAZEDIR_NONE;
    int32_t m_secondRequest = MAZEDIR_NONE;
    int32_t m_direction = MAZEDIR_NONE;
    int32_t m_previousDirection = MAZEDIR_NONE;
    CFActorNodeTransform* m_pHeadTransform = nullptr;
    float m_dashTime = MAZE_TIMER_NONE;
    float m_powerPillTime = MAZE_TIMER_NONE;
    float m_powerUpTime = MAZE_TIMER_NONE;
    int32_t m_powerUpType = MAZEPOWERUP_NONE;
    CFSoundResource* m_pPelletSound = nullptr;
    // His shine: the hero's environment map over his skin, turned to follow the camera.
    CFTextureResource* m_pEnvMapTexture = nullptr;
    CFRenderParms* m_pEnvRenderParms = nullptr;
    float m_envMatrix[4][4] = {};
    // Test hook: the stick (x, y in -1..1) when no pad is read.
    float m_stick[2] = {0.0f, 0.0f};

private:
    // Whether the hero may step from his tile in the direction.
    bool CanLeave(int dir) const;
    // The head plays the chomp or celebration once, its morphs following it, and the eyes of the hero's own
    // actor play it under his face node.
    void PlayFaceAnimation(const char* name, float speed);
    // The face node goes and the head's morphs come to rest.
    void StopFaceAnimation();
    void FaceMinusZ();
    // The environment map's matrix from the camera's view of him.
    void UpdateEnvironmentMap();
    // Before drawing (on): his shine's matrix, and his own rig (yellow when his lights are) in force; after
    // (off): the level's lighting back.
    void LitByOwnRig(bool on);
    // The actor placed from its transform again at its next pass (the mirror twin moves it within a frame).
    static void RepositionActor(CFActorResource* actor);
};
