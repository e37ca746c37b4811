// The playable-character base: what every character the player can steer
// (the hero, the playable ghosts, the robot rival, the henchman) shares.
//
// Each frame the update (CPropPlayableCharacterUpdate.cpp) turns the pad
// into a stick vector relative to the camera, serves the one prompt a prop
// offered (talk, maze, prompt box, save point), and turns the current
// state's movement record (SStatePhysicsProperties, one slot per state) into
// a target velocity that the body blends toward, frame-rate independently,
// and a heading the body turns to. The state machine then runs: the generic
// states (PlayerStates.h) and the subclass's own states, whose Update ends
// with the subclass's CheckActions, the one place where the pad chooses the
// next state. The update also keeps the camera's look-at target and the hint
// camera's preset in step with the state, starts the death drop below the
// world and searches for a ledge when the character walks off an edge.
//
// Ledges, edges and walls are found with short rays through the sector's
// simulation (CPropPlayableCharacterLedges.cpp); results stay in the
// character (m_rayHit..., m_ledgeNormal, m_ledgePoint, m_ledgeFlags).
//
// Only the current character of the level world's character manager reads
// the pad and moves the camera. Defeated enemies score in combos
// (AddEnemyScoreType); falling 1000 below the level's lowest height asks
// the game once for a restart at the last checkpoint (DeathDrop).
#pragma once
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"

class CControllers;
class CFRenderParms;
class CFWorldNodeSimulation;
class CPlayer;
class CPromptAndTriggerBox;
class CPropMunShop;
class CPropNPC;
class CPropSavePoint;
class CPropSyphonControlPoint;
class CState;
class FP_CCameraLookAtInfo;
class FP_CHintCamera;
struct TActorEventData;

// Movement flag bits of a state's record.
enum : uint32_t {
    PSF_NO_MOVE = 0x80000000,          // the target velocity is zero
    PSF_NO_TURN = 0x40000000,          // the body keeps its orientation
    PSF_ANIM_SPEED = 0x20000000,       // the speed comes from the animation's root motion
    PSF_ANIM_DIRECTION = 0x10000000,   // with PSF_ANIM_SPEED, so does the direction
    PSF_FORCED = 0x08000000,           // the stick is ignored: along the facing, or by root motion
    PSF_IMPULSE = 0x04000000,          // the stick pushes the body every frame instead of blending
    PSF_AFTER_TOUCH = 0x02000000,      // the stick may steer back against the motion
};

// The movement of one state: flags, speed (hundreds of units a second),
// turn per sixtieth, velocity blend factor, and the hint-camera preset
// wanted (0 the default, 1 keep the current one for 2 s, else the preset).
struct SStatePhysicsProperties {
    uint32_t flags;
    float speed;
    float turnSpeed;
    float inertia;
    uint32_t cameraState;
};

// The record slots of the generic states; subclasses use 12 and up.
enum EPlayerStateSlot : int {
    PLAYERSLOT_BREATHE = 0,
    PLAYERSLOT_WALK = 1,
    PLAYERSLOT_RUN = 2,
    PLAYERSLOT_JUMP = 3,
    PLAYERSLOT_CUTSCENE = 4,
    PLAYERSLOT_FALLING = 5,
    PLAYERSLOT_RECOIL = 6,
    PLAYERSLOT_LEDGEGRAB = 7,
    PLAYERSLOT_LEDGEGRABDROP = 8,
    PLAYERSLOT_LEDGEGRABSHUFFLE = 9,
    PLAYERSLOT_LANDING = 10,
    PLAYERSLOT_LEDGEGRABJUMP = 11,
    PLAYERSLOT_GENERIC_COUNT = 12,
};

// The generic tunables (g_GENERICSTATE_<STATE>_<FIELD>): one row per
// state, row n the record of slot n.
struct SGenericStateTunables {
    const char* name;
    SStatePhysicsProperties properties;
};
extern SGenericStateTunables g_GENERICSTATE_[PLAYERSLOT_GENERIC_COUNT];

// The ledge and edge bits of m_ledgeFlags.
enum : uint32_t {
    LEDGE_CHECK_BIG_WALL = 0x80000000,
    LEDGE_BIG_WALL = 0x40000000,
    LEDGE_CHECK_EDGE = 0x20000000,
    LEDGE_ON_EDGE = 0x10000000,
    LEDGE_SEARCH_AIRBORNE = 0x08000000,
    LEDGE_SEARCH_WALK_OFF = 0x04000000,
    LEDGE_LEVEL = 0x02000000,
    LEDGE_UNEVEN = 0x01000000,
};

// What hurts a character asks of its recoil.
struct SRecoilInfo {
    float orientation[4];   // to turn to
    float speed;            // horizontal, hundreds of units a second
    float launchSpeed;      // vertical, hundreds of units a second
    int32_t steerable;      // 0: along the facing, the stick ignored
};

// The logical controls' pad channels, one per game action.
constexpr int PLAYERCONTROL_COUNT = 26;
extern const int g_playerControls[PLAYERCONTROL_COUNT];
constexpr int PLAYERCONTROL_NOLEDGEGRAB = 1;   // held: no ledge is grabbed

// The points of each enemy type (EEnemyType 0 to 22; later types score 0).
constexpr int ENEMYTYPE_COUNT = 24;
constexpr int ENEMYTYPE_NONE = 24;
constexpr int ENEMYSCORE_COUNT = 23;
extern const int g_EnemyScores[ENEMYSCORE_COUNT];

constexpr int PLAYER_BASIC_ANIM_COUNT = 6;
extern const char* const g_playableCharacterBasicAnims[PLAYER_BASIC_ANIM_COUNT];
extern const char* const g_playerIdleAnimForMood[3];
enum EPlayerBasicAnim : int {
    PLAYERANIM_BREATHE = 0,
    PLAYERANIM_WALK,
    PLAYERANIM_RUN,
    PLAYERANIM_JUMPLAUNCH,
    PLAYERANIM_JUMPFALL,
    PLAYERANIM_JUMPLAND,
};

extern float PLAYER_WALK_THRESHOLD;
extern float PLAYER_RUN_THRESHOLD;
extern float g_JUMPVELOCITY;
extern float g_LEDGEGRABJUMPVELOCITY;
extern float STANDINGVECLERP;
extern float g_STANDING_SURFACE_THRESHOLD;
extern float MAX_FALL_SPEED;
extern float MIN_CAM_LERP_VELOCITY;
extern float g_wallKickAfterTouchVel;
extern float MAX_DIST_TO_WALL;
extern float MAX_LEDGE_DEPTH_XZ;
extern float MAX_LEDGE_HEIGHT;
extern float g_LEDGE_GRAB_SPEED_THRESHOLD;

class CPropPlayableCharacter : public CPropCharacter {
public:
    // The field defaults; notified of contacts and collisions, in the current
    // level world's character manager, the basic animations' CRCs computed.
    CPropPlayableCharacter();
    // Out of the character manager; the records, the generic states, the look-at target and render parameters freed.
    ~CPropPlayableCharacter() override;

    // Reads nothing of its own.
    void ParseNode(CFMode_World* world) override;
    // The character's; on pass 0 the look-at target, rig, records, generic states, flags and collision group.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Makes the seven generic states (breathe, walk, run, cutscene, falling, recoil, landing) once.
    void CreateGenericStates();
    // One frame of movement, prompts, camera and state machine (CPropPlayableCharacterUpdate.cpp).
    void Update() override;
    // The node's teleport; then heading, last position and movement follow.
    void Teleport() override;
    // Back at the reset node, when there is one.
    void Reset() override;
    // Through the portal, then the sector's polling flags checked.
    void MoveThroughPortal(CFWorldNodePortal* portal, CFWorldNodeRoom* room) override;
    // The character's passes lit by its own rig (yellow when asked).
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // A tree actor with 11 animation slots.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // The base's record; the death drop may start again.
    void LoadNode(char** cursor) override;
    // Into the cutscene state (out of the simulation with save data).
    void EnterCutScene(sCutsceneSaveData* record, const float* position, int rootMotion) override;
    // Back into the sector's simulation; breathe.
    void ExitCutScene(sCutsceneSaveData* record) override;
    // The base's handling; then the wall most against the stick.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // The body loads as the base's; then body flag 0x800.
    int Load(_TBPackageIndex* package) override;

    // Reads the pad and requests the next state; once a frame from the current state.
    virtual void CheckActions() = 0;
    // Asks the game once for a restart at the last checkpoint.
    virtual void DeathDrop();
    // Fills the generic records from the tunables.
    virtual void InitPhysicsPropertiesForStates();
    // Hangs from the ledge found; nothing here.
    virtual void LedgeGrab();
    // Whether the idle animations may play; 1.
    virtual int IdleAllowed();
    // Nothing here.
    virtual void Kill();
    // 0 here.
    virtual int IsDead();
    // 0 here.
    virtual int AllowDebugFly();

    // Requests the recoil state (nothing without a player record or with health below 0).
    void Recoil(SRecoilInfo* info);
    // 1 when falling at 20 a sixtieth or more with no ground contact.
    int StartedFalling();
    // 1 when the current state is the generic breathe, walk or run state.
    int IsInBreathe();
    int IsWalking();
    int IsRunning();
    // Breathe, walk or run by the stick; 1 when a change was requested.
    int CheckBreatheWalkRun();
    // The walk animation's speed from the stick.
    void DoAnalogueWalk();
    // The vertical speed t seconds after a launch at v (hundreds of units a second).
    float MaxVerticalSpeedAfterJump(float t, float v);
    // Scores a defeated enemy of the type in the running combo.
    void AddEnemyScoreType(int type, float* position);
    // The combo starts again.
    void ResetEnemyScore();
    // Starts the named effect at the last contact point, attached to the character.
    void PlayImpactEffect(const char* name);
    // The animation events: the current character's attack window opens and closes.
    static void EventAttackStart(TActorEventData* event);
    static void EventAttackEnd(TActorEventData* event);

    // Ray casts and ledges (CPropPlayableCharacterLedges.cpp).
    // q = the heading's rotation about world up (useUp 0) or about m_upVector.
    void RotatePlayerOrientedToFloor(float* q, int useUp);
    // A ray through the sector's simulation (and the far sector of a portal on its way); 1 on a hit.
    int RayCastCheckGeneral(float* start, float* end, int wantBodyVelocity);
    // A ray through one simulation node's simulation (none: no hit).
    int RayCastCheckGeneral(float* start, float* end, int wantBodyVelocity, CFWorldNodeSimulation* simulation);
    // The ledge test, at the midpoint first after fast vertical motion; 0 while the no-grab control is held.
    int CheckToSeeIfPlayerCanLedgeGrab(int faceForward, float (*direction)[4], int allowOneSided, int ignoreGround);
    // The ledge test at the position.
    int CheckToSeeIfPlayerCanLedgeGrab2(int faceForward, float (*direction)[4], int allowOneSided, int ignoreGround);
    // The nearest wall behind or to a side within 200, into the wall; 1 when one was found.
    int FindClosestLedge(float* direction);
    // 1 when the ground drops away in front (resultWhenHigh when the ground below is far or missing).
    int IsCharacterStandingOnLedge(float distance, float height, int resultWhenHigh);
    // 1 when a wall stands in front, 300 up.
    int IsCharacterStandingInFrontOfBigWall();
    // The horizontal part of v less its part along the wall; the normal's height zeroed.
    void RemoveSidewaysComponent(float* out, float* v, float* normal);

    // Whether this is the hero: its class is the hero's and it is a hero node.
    bool IsHero() const;
    // Whether this is the current character of the level's (the latest) character manager.
    bool IsCurrentCharacter() const;
    // The controller's stick magnitude, 0 without one.
    float StickMagnitude() const;
    // The body's horizontal speed in hundreds of units a second.
    float HorizontalSpeed() const;
    // The name CRC of the current state, 0 without one.
    uint32_t CurrentStateCRC() const;
    // Requests the state (immediate, not forced); whether it was taken.
    bool RequestState(CState* state, void* data = nullptr);
    // The look-at target's height follows the position.
    void SetLookAtHeight();

    int32_t m_mood = 2;
    int32_t m_attackActive = 0;
    int32_t m_deathDropStarted = 0;
    int32_t m_attackDamageKind = 0;
    uint32_t m_basicAnimCRCs[PLAYER_BASIC_ANIM_COUNT] = {};
    CControllers* m_pController = nullptr;
    float m_upVector[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    CPlayer* m_pPlayer = nullptr;
    float m_stickDirection[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
    float m_hurtTimer = 0.0f;
    float m_timeScale = 0.0f;
    float m_savedSimulationStep = 1.0f / 60.0f;
    int32_t m_ignoreTimeScale = 0;
    float m_timeScaleTarget = 1.0f;
    float m_timeScaleRate = 0.0f;
    float m_jumpGravityScale = 1.0f;
    float m_jumpVelocity;
    float m_ledgeGrabJumpVelocity;
    CState* m_pBreatheState = nullptr;
    CState* m_pWalkState = nullptr;
    CState* m_pRunState = nullptr;
    CState* m_pCutSceneState = nullptr;
    CState* m_pFallingState = nullptr;
    CState* m_pRecoilState = nullptr;
    CState* m_pLandingState = nullptr;
    CFWorldNode* m_pResetNode = nullptr;
    float m_extraVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_gravityFactor = 1.0f;
    CPropNPC* m_pTalkNPC = nullptr;
    int32_t m_shopPending = 0;
    int32_t m_promptPending = 0;
    int32_t m_savePointPending = 0;
    int32_t m_mazeEntryPending = 0;
    CPropMunShop* m_pShop = nullptr;
    CPromptAndTriggerBox* m_pPromptBox = nullptr;
    CPropSavePoint* m_pSavePoint = nullptr;
    CPropSyphonControlPoint* m_pMazeEntry = nullptr;
    float m_wallNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_wallNormalValid = 0;
    float m_cameraHoldTime = 0.0f;
    CFRenderParms* m_pRenderParms = nullptr;
    int32_t m_lastEnemyType = ENEMYTYPE_NONE;
    int8_t m_comboCount = 0;
    float m_lastEnemyScoreTime = 0.0f;
    float m_lastLedgeCheckPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_levelLedgeHangDrop = 0.0f;
    float m_unevenLedgeHangDrop = 0.0f;
    float m_ledgeHangDrop = 0.0f;
    int32_t m_analogueWalk = 1;
    float m_analogueWalkMinAnimSpeed = 0.1f;
    float m_analogueWalkMaxAnimSpeed = 2.2f;
    float m_stickSpeedTimer = 0.0f;
    int32_t m_useYellowLights = 0;
    float m_lastPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_positionDelta[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_rayWantsBodyVelocity = 0;
    int32_t m_headingFromStick = 1;
    int32_t m_idleFallback = 1;
    uint32_t m_ledgeFlags = 0;
    int32_t m_enemyTypeTargets[ENEMYTYPE_COUNT] = {};
    SStatePhysicsProperties* m_pStateProperties = nullptr;
    SStatePhysicsProperties* m_pCurrentProperties = nullptr;
    int32_t m_rayHit = 0;
    float m_rayHitNormal[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float m_rayHitPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_rayHitSurface = 0;
    float m_rayHitBodyVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_rayHitBodyAngularVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_rayHitBodyDirection[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_rayHitBodySpeed = 0.0f;
    FP_CCameraLookAtInfo* m_pLookAtInfo = nullptr;
    float m_ledgeNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_ledgePoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_ledgeSide[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_jumpSoundCRC = 0;
    uint32_t m_landSoundCRC = 0;
    int32_t m_alwaysUpdate = 0;
    // Cleared by a cutscene that gives the character only the basic character update.
    int32_t m_controlled = 1;
    float m_surfaceDisplacement[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_surfaceRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // The position's point at the height above it, ahead along the direction by the distance (w = 1).
    void PointAbove(float* out, float height) const;

private:
    // Serves the first pending prompt; the others wait.
    void ServePrompts(bool crossPressed);
    // The stick relative to the camera into m_stickDirection.
    void ReadStick();
    // The target velocity of the current record (steps 7 to 12 of the update).
    void TargetVelocity(float* target, float d, float s);
    // Blends the body toward the target and turns it (steps 13 to 16).
    void MoveBody(float* target, float d, float s);
    // The world's lights from the character's own rig (yellow when asked), or back to the world's.
    void LitByOwnRig(bool on);
    // Keeps the hint camera's preset as the record wants.
    void UpdateHintCameraSetting(float s);
};

// The general ray's hit callback: keeps the nearest hit of a mesh or box
// other than the character's own body (and that body's velocity at the
// character when asked); 0, so the cast goes on.
int RayCollisionCallbackGeneral(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                                _TBCollision* hits, int count, void* character);

// The level world's hint camera, or null.
FP_CHintCamera* LevelHintCamera();
