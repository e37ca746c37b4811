// The hero: the playable character the player steers through the levels
// (entity class 204). On the playable-character base (movement records,
// generic states, ledges) he adds his own states (his moves in GulpoStates.h
// and the files beside it), his own frame around
// the base's (CPropGulpoUpdate.cpp), the choice of the next state from the pad (CheckActions,
// CPropGulpoActions.cpp), his movement records and the wall-kick and
// wall-climb probes (CPropGulpoWallTests.cpp), the power pills
// (CPropGulpoPills.cpp), the hits he takes and deals, his collisions by the
// other's class, the chomp and the ghost chain (CPropGulpoDamage.cpp), and his face through the
// attachment manager of the static world, which may be missing: then the
// face calls do nothing and CheckActions keeps the hero inert.
//
// Fix-up pass 0 makes the states, transforms and the level's hint camera;
// the later passes take the attachment manager, the shared resources, the
// loops and the attack effects, and make the hero the current character.
// Every pass ends with the collision groups and the pill glows of the level.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CEffectManager.h"
#include "Effects/FP_CWibbleEffect.h"
#include "bDisplay/bRenderState.h"

class CFActorNodeTransform;
class CFActorResource;
class CFAnimatingActorResource;
class CFRenderParms;
class CFResourceClient;
class CFSoundResource;
class CFTextureResource;
class CFTransform;
class CFWorldNode;
class CFWorldNodeEffect;
class CGulpoAttachmentManager;
class CMunDotSpline;
class CMunTrail;
class CPropGhostCallerPoint;
class CPropRevRollPlate;
class CState;
struct _TBAnimTreeNode;
struct _TFNodeInstancePtr;
struct _TBTexture;
enum EFResourceClientReason : int;

// The hero's movement-record slots past the generic ones; 28 is never filled.
enum EGulpoStateSlot : int {
    GULPOSLOT_BUTTBOUNCE = 12,
    GULPOSLOT_REVROLL,
    GULPOSLOT_STATICREVROLL,
    GULPOSLOT_DIE,
    GULPOSLOT_REVKICK,
    GULPOSLOT_CALLGHOST,
    GULPOSLOT_CELEBRATE,
    GULPOSLOT_WALLKICK,
    GULPOSLOT_PUNCH,
    GULPOSLOT_POLESWING,
    GULPOSLOT_POLESWINGJUMP,
    GULPOSLOT_BDOINGJUMP,
    GULPOSLOT_BDOINGJOURNEY,
    GULPOSLOT_FOLLOWMUNCHAIN,
    GULPOSLOT_SKIDROLL,
    GULPOSLOT_EATGHOST,
    GULPOSLOT_UNUSED28,
    GULPOSLOT_FIREMANPOLE,
    GULPOSLOT_FIREMANPOLEDROP,
    GULPOSLOT_JUMPFROMSLOPEROLL,
    GULPOSLOT_COUNT = 32,
};

// The hero's tunables (g_<GROUP>_<STATE>_<FIELD>), one row per filled slot.
struct SGulpoStateTunables {
    int slot;
    const char* name;
    SStatePhysicsProperties properties;
};
constexpr int GULPO_TUNABLE_ROWS = 24;
extern SGulpoStateTunables g_GULPOSTATE_[GULPO_TUNABLE_ROWS];

extern float t_climbCheck;
extern float g_ENTER_WALL_KICK_SLIDE_VEL;
extern float g_WallSlideCutOutSpeed;

// The power pills, and the state with none.
constexpr int GULPO_PILL_TYPES = 6;
constexpr int GULPO_PILL_ELECTRIC = 5;
constexpr float GULPO_NO_PILL_TIME = -232323.23f;
// The ghost chain's score step: running while ghosts are eaten during one classic pill, else at rest.
constexpr int GULPO_GHOST_CHAIN_RUNNING = 9;
constexpr int GULPO_GHOST_CHAIN_AT_REST = 24;
extern const char* const g_pillTypeNames[GULPO_PILL_TYPES];

// A pill's shadow: colour, size and type.
struct SPillShadow {
    int red, green, blue;
    float size;
    int type;
};
extern const SPillShadow pillShadowParameters[GULPO_PILL_TYPES];

// A pill's statistic and HUD icon: the byte of its count among the unlockables' five pill counts (-1 none),
// the count past which its collector card unlocks, the card, the icon shown at the start (-1 none) and the
// collectible type whose count the icon shows.
struct SPillStatistic {
    int countByte;
    int cardAfter;
    int card;
    int icon;
    int collectible;
};
extern const SPillStatistic g_pillStatistics[GULPO_PILL_TYPES];

// The hero's damage and collision tunables.
extern int g_GULPO_INVINCIBLE;
extern float g_GENERICSTATE_RECOIL_SPEED;
extern float g_RECOILVELOCITY;
extern float g_RECOIL_REVROLL_SPEED_Y;
extern float g_RECOIL_REVROLL_SPEED;
extern float g_RECOIL_FACING_THRESHOLD;
extern float g_PUNCH_RECOIL_SPEED;
extern float g_PUNCH_RECOIL_EFFECT_DIST;
extern float g_REVROLL_RECOIL_SPEED_Y;
extern float g_REVROLL_RECOIL_SPEED_XZ;
extern float g_REVROLL_RECOIL_TIME;
extern float g_RECOILEFFECTOFFSET;
extern int g_GULPO_DAMAGE_BIG_EFFECT_THRESHOLD;
extern float g_GULPO_ENEMY_SKID_VEL;
extern float GULPO_REVROLL_INTO_WALL_WIBBLE_DURATION;
extern float GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_IN;
extern float GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_OUT;

// The climb bit of m_ledgeFlags, and the surface bits the rays read.
constexpr uint32_t LEDGE_CLIMB = 0x00400000;
constexpr uint32_t SURFACE_CLIMBABLE = 0x10000;
constexpr uint32_t SURFACE_NO_WALLKICK = 0x20000;

class CPropGulpo : public CPropPlayableCharacter {
public:
    // The base's, then the hero's sounds, shadow, hang drops and records; lives and health.
    CPropGulpo();
    ~CPropGulpo() override;

    // Pass 0: states, transforms, the hint camera; later passes: attachments, resources, current character.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Detaches the face first; on the last pass frees the states, transforms, trail and resources.
    void PreShutdown(int pass) override;
    // The base's record, then the current reset point's CRC; 1.
    int SaveNode(char** cursor) override;
    // The base's record, then back at the saved reset point when the level has it.
    void LoadNode(char** cursor) override;
    // The hit taken (CPropGulpoDamage.cpp): 1, or 0 when ignored (immune, blinking, dying, chrome).
    int Damage(SDamage* damage) override;
    // The base's answer, the attack or standing on an enemy, then by the other's class; 0 ignores the collision.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The base's handling, then for each contact the attack or standing, plates and spawners.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // Into play: dynamic body and the HUD's main mode.
    void ActivateCharacter() override;
    // Out of play: the pill ends, the body static and out of contacts.
    void DeactivateCharacter() override;
    // The face goes to code and the head's jaw follows the sample's lip-sync track.
    void StartLipSync(unsigned int sampleCrc) override;

    // The hero's frame around the base's (CPropGulpoUpdate.cpp): pill clock, slow motion,
    // wall tests, steep slopes, tilt, hurt blink, face, shadow and look; the frame time is back as it was on return.
    void Update() override;
    // Slow motion's gravity and contact stiffness, then the prop's; the frame time is back on return.
    void PostUpdate() override;
    // The shadow's step of a running change.
    void UpdateShadowTransition();
    // The face's scripted animations ending: the held dot, the chomp and the head animation.
    void UpdateFaceAnimations();
    // The chrome pill's look while its icon shows, else the specular light's highlight.
    void UpdateChromeLook();

    // Drawing (CPropGulpoRender.cpp): nothing behind; the hero in the chrome tint when it shows;
    // in front the hero, his trail and the bubble of a ghost call.
    void Render_Background(TFRoomViewInfo* view) override;
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Bound with the hero's skins while the chrome pill runs: the tint's passes; 0 keeps the tint on the stage.
    static int TextureSetCallback(_TBTexture* texture, int stage, void* hero);
    // Ends a draw in the chrome tint: the alpha and the states the tint changed come back.
    static void FinishedRenderingChromeTint();
    // The next state from the pad (CPropGulpoActions.cpp).
    void CheckActions() override;
    // The base's records, then the hero's (CPropGulpoWallTests.cpp).
    void InitPhysicsPropertiesForStates() override;
    // Hangs from the ledge found.
    void LedgeGrab() override;
    // 0 during the electric attack, a cutscene flag or game state 25.
    int IdleAllowed() override;
    // Loses all health: the die state and its sound (not in a cutscene or dying).
    void Kill() override;
    int IsDead() override;

    // State queries: 1 when the current state is the one named.
    int IsRevRolling();
    int IsRevRollCharging();
    int IsStaticRevRolling();
    int IsRevvingOnRevPlate() { return IsStaticRevRolling(); }
    // The static rev roll's speed while it runs, else 0.
    int GetStaticRevRollSpeed();
    int IsSkidRolling();
    int IsBDoinging();
    int IsBDoingJourneying();
    int IsButtBouncing();
    int IsInJump();
    int IsInDeath();
    // Following a dot chain (the spline, or any when null).
    int IsFollowingMunChain(CMunDotSpline* spline);
    // Requests the dot-chain follow unless following already.
    void FollowMunChain(CMunDotSpline* spline);
    // Keeps the caller point and requests the call-ghost state.
    void CallGhost(CPropGhostCallerPoint* point);
    // Requests the celebration of the kind.
    void Celebrate(int kind);
    // Asks the static rev roll to end.
    void ExitStaticRevRoll();
    // 1 with more than 25 sixtieths of pill left while rev rolling, breathing, walking or running.
    int CanEatSpectralCreatures();
    // 0 in the first 10 sixtieths of a wall kick.
    int CanLedgeGrabInWallKickStateYet();
    // The rev roll's own velocity: the body's over the standing surface's (w 1).
    void RevRollVelocity(float* out);

    // The wall probes (CPropGulpoWallTests.cpp): m_canWallKick, and the climb bit's answer.
    void CheckToSeeIfGulpoCanWallKick();
    int CheckToSeeIfGulpoCanWallClimb();

    // Power pills (CPropGulpoPills.cpp): a pill of the type (0 to 5) starts, a running one ending first.
    void EatPill(int type);
    // The running pill ends: loops, look, trail, chain, shadow and glows back; no pill.
    void PillExpired();
    // The level's glows of the pill type go to the hero's head and on; flash with the icon; off.
    void StartPillGlow(int type);
    void FlashPillGlow(int on);
    void StopPillGlow();
    // The skins of the hero's class and of his head's class, as loaded now (null when not).
    void ReadSkinTextures();
    // Takes the chrome tint's bind callback off the skins that still carry it for this hero.
    void RemoveChromeCallbacks();
    // The electric attack (CPropGulpoElectricAttack.cpp): four bolts from the hands, started with
    // Circle under the electric pill, seeking the nearest enemy, turret or switch in front.
    void ElectricAttackStart();
    // A frame of the attack: ended when Circle is let go or the state no longer allows it, else the bolts
    // find and shock their target.
    void ElectricAttackUpdate();
    // The bolts let go and hide, the animations and face return; the last turret shocked stays recorded.
    void ElectricAttackEnd();
    // Ends the attack if it runs and stops the bolts and glows for good.
    void DeleteElectricityEffects();
    // A point about the aim point, 300 ahead and 60 up, 60 aside at a random angle.
    void ScatterAboutAim(float* out) const;
    // The move state's animation from the basic animations: breathe, landing or walk as the default, run played.
    void RestoreMoveAnim();
    // Each bolt target onto a random node of the target's actor (kept where it is without one).
    void MoveBoltsOnto(CPropObjectBase* target);
    // The hand and bolt-target transforms released.
    void ReleaseElectricTransforms();

    // What the hero's attack does to the other (CPropGulpoDamage.cpp): damage, impact, wall recoil.
    void CheckCauseCollisionDamage(CPropObjectBase* other, _TBCollision* collision, int isCollision);
    // The punch's impact sound by stage and by what was struck, and its rumble.
    void PlayAttackImpactSound(CPropObjectBase* other, int amount);
    // The impact's sparks, ray, glow and teleport in front of the hero, by size.
    void StartAttackImpactEffects(float distance, float height, const SDamage* damage, int big);
    // Landing on an enemy: the skid roll away from it.
    void CheckStandingOnEnemy(CFWorldNode* other);
    // The face and the head chomp once (the argument is not used).
    void Chomp(int unused);
    // A ghost is eaten (1): the chain's count and points; 0 only clears the flag.
    void SetChompingGhost(int chomping);
    // Eases the head and spine tilt: toward the turn (1) or upright (0).
    void TiltGulpo(int tilt);
    // The normal look: the hero's skin with the environment map on top, and the face's four parts likewise.
    void SetSpecularEnvModes();
    // The hero's actor client's callback: once a requirement of the actor has arrived, the normal look.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* requirement, void* hero);
    // The actor of the face's part (0 head to 4 the held dot), or null.
    CFActorResource* FacePartActor(int part) const;
    // The shadow changes to the colour, size and type over 0.3 s (through black between types).
    void StartShadowTransition(int r, int g, int b, float size, int type);
    // The rev effects go on at the head, 50 lower, following the hero (the grit with the floor below); nothing without one.
    void InitRevDustEffect();
    void InitRevGritEffect();
    // The rev effects switch off (nothing without one).
    void UninitRevDustEffect();
    void UninitRevGritEffect();
    // The effect turns as the hero and, when he has a head, sits 50 below it; both rev effects so.
    void PlaceRevEffect(CFWorldNodeEffect* effect);
    void PlaceRevEffects();
    // The head node's world position into out; false (out untouched) without an actor or head.
    bool HeadPosition(float* out);

    // The face, through the attachment manager (nothing without one).
    void SetMouthShape(int shape);
    void SetEyeShapes(int shape);
    void Blink();
    void MorphWithCode(int code);
    // The attachment manager's blink state; 1 (ready) without one.
    int BlinkState();
    // The trail fades off or starts.
    void TrailOff();
    void TrailActivate();
    // The idle prop is put away.
    void DropIdleProp() {}
    // "animevent_chompghost": the level's current character, when the hero, eats a ghost.
    static void EventChompGhost(TActorEventData* event);

    // Finds the level's pill glows ("gw_NewPillGlow_<type>_<n>").
    static void GlobalInitAtLevelStart();
    // Once per session, at the root game mode's start: the hero has nothing to set up then.
    static void GlobalInit() {}

    static int ms_numPillGlowElements[GULPO_PILL_TYPES];
    static CFWorldNode* ms_pNewPillGlows[GULPO_PILL_TYPES][4];
    static TBRenderStateBlock ms_RenderStateBlock_Bubble;
    static int ms_chromeDrawPass;
    static int ms_renderedChromeTint;

    CFWorldNode* m_pRibbonTrailEffect = nullptr;
    float m_specularEnvMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    int32_t m_onSteepSlope = 0;
    int32_t m_chomping = 0;
    int32_t m_timeScaleRestoring = 0;
    int32_t m_canWallKick = 0;
    float m_wallContactNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_wallContactPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CPropRevRollPlate* m_pRevRollPlate = nullptr;
    CFAnimatingActorResource* m_pGhostCallerActor = nullptr;
    CFWorldNodeEffect* m_pRevDustEffect = nullptr;
    CFWorldNodeEffect* m_pRevGritEffect = nullptr;
    CFActorNodeTransform* m_pHeadTransform = nullptr;
    CFActorNodeTransform* m_pRightFingersTransform = nullptr;
    CFActorNodeTransform* m_pLeftFingersTransform = nullptr;
    CPropGhostCallerPoint* m_pGhostCallerPoint = nullptr;
    CGulpoAttachmentManager* m_pAttachmentManager = nullptr;
    int32_t m_ghostScoreStep = GULPO_GHOST_CHAIN_AT_REST;
    uint8_t m_ghostComboCount = 0;
    float m_ghostComboTime = 0.0f;
    int32_t m_electricAttackActive = 0;
    // Kept as handles: the copies belong to the effect manager and may go first.
    SEffectHandle m_pElectricBolts[4] = {};
    SEffectHandle m_pElectricGlows[4] = {};
    CFTransform* m_pHandTransforms[2] = {};
    CFTransform* m_pBoltTargets[4] = {};
    CFWorldNode* m_pLastShockedEnemy = nullptr;
    CFWorldNode* m_pLastShockedTurret = nullptr;
    int32_t m_chompingGhost = 0;
    CFSoundResource* m_pPelletLoopSound = nullptr;
    CFSoundResource* m_pPelletEndLoopSound = nullptr;
    CFSoundResource* m_pElectricAttackLoopSound = nullptr;
    CFSoundResource* m_pChromeLoopSound = nullptr;
    CFSoundResource* m_pSlowPelletLoopSound = nullptr;
    CFSoundResource* m_pRibbonLoopSound = nullptr;
    CFSoundResource* m_pElectricPelletLoopSound = nullptr;
    CFSoundResource* m_pStompPelletLoopSound = nullptr;
    int32_t m_pelletEndLoopStarted = 0;
    int32_t m_chromeLookShown = 0;
    int32_t m_chromeTintAlphaRef = 0;
    int32_t m_chromeTintAlpha = 0;
    FP_CWibbleEffectData m_wibbleData;
    int32_t m_shadowTransitionActive = 0;
    float m_shadowTransitionTime = 0.0f;
    int32_t m_shadowFromColour[3] = {};
    int32_t m_shadowToColour[3] = {};
    int32_t m_shadowFromType = 0;
    int32_t m_shadowToType = 0;
    float m_shadowFromSize = 0.0f;
    float m_shadowToSize = 0.0f;
    CFActorResource* m_pCoinActor = nullptr;
    float m_pillTimer = GULPO_NO_PILL_TIME;
    int32_t m_pillType = -1;
    int32_t m_pillFlashOn = 0;
    _TBAnimTreeNode* m_pFaceAnimNode = nullptr;
    CFTextureResource* m_pPillChromeTexture = nullptr;
    CFTextureResource* m_pChromeTintTexture = nullptr;
    CFTextureResource* m_pEnvMapTexture = nullptr;
    CFTextureResource* m_pBubbleTexture = nullptr;
    _TBTexture* m_pBodyTexture = nullptr;
    _TBTexture* m_pHeadTexture = nullptr;
    // The face's own modes: the hero's render parameters stay as the body wants them.
    CFRenderParms* m_pFaceRenderParms = nullptr;
    TBRenderStateBlock m_midgroundStateBlock;   // state 8 = 1
    float m_tiltQuat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_tiltAngle = 0.0f;   // the lean TiltGulpo turns toward, in radians about z
    // Handles the actor keeps up to date as its instance comes and goes.
    _TFNodeInstancePtr* m_pHeadNode = nullptr;
    _TFNodeInstancePtr* m_pSpineNode = nullptr;
    _TFNodeInstancePtr* m_pAttachNode = nullptr;
    CState* m_pStateGenericJump = nullptr;
    CState* m_pStateLedgeGrab = nullptr;
    CState* m_pStateLedgeGrabDrop = nullptr;
    CState* m_pStateLedgeGrabShuffle = nullptr;
    CState* m_pStateLedgeGrabJump = nullptr;
    CState* m_pStateButtBounce = nullptr;
    CState* m_pStateRevRoll = nullptr;
    CState* m_pStateDie = nullptr;
    CState* m_pStateRevKick = nullptr;
    CState* m_pStateCallGhost = nullptr;
    CState* m_pStateCelebrate = nullptr;
    CState* m_pStateWallKick = nullptr;
    CState* m_pStatePunch = nullptr;
    CState* m_pStatePoleSwing = nullptr;
    CState* m_pStatePoleJump = nullptr;
    CState* m_pStatePoleDrop = nullptr;
    CState* m_pStateBDoingJump = nullptr;
    CState* m_pStateBDoingJourney = nullptr;
    CState* m_pStateFollowMunChain = nullptr;
    CState* m_pStateStaticRevRoll = nullptr;
    CState* m_pStateClimbBreathe = nullptr;
    CState* m_pStateClimbShuffle = nullptr;
    CState* m_pStateClimbDismount = nullptr;
    CState* m_pStateSkidRoll = nullptr;
    CState* m_pStateEatGhost = nullptr;
    CState* m_pStatePoleSlide = nullptr;
    CState* m_pStateFiremanPoleDrop = nullptr;
    CState* m_pStateJumpFromSlopeRoll = nullptr;
    int32_t m_headAnimPlaying = 0;
    int32_t m_dotAnimPlaying = 0;
    CMunTrail* m_pTrail = nullptr;

    // The hero's 28 states in the order pass 0 makes them.
    static constexpr int STATE_COUNT = 28;
    // Makes the 28 states (once), as pass 0 does.
    void CreateStates();
    CState** StateSlot(int i);

    // Whether the current state is the one given (by name CRC).
    bool InState(const CState* state) const;

private:
    // Pass 0 of the fix-up, and the later passes.
    void FixupFirstPass(CFMode_World* world);
    void FixupLaterPass(CFMode_World* world);
    // Frees the states and transforms of pass 0.
    void DeleteStates();
    // Takes the shared textures and actors of "s1_world", the loops and the attack effects (once).
    void RegisterResources();
    void CreateLoopSounds();
    void StartAttackEffects();
    // Gives the shared textures and actors back.
    void ReleaseResources();
    // The pill's parts (CPropGulpoPills.cpp).
    void MakeSpectralCreaturesEdible();
    void StartChromeLook();
    void StartSlowMotion();
    void StartRibbon();
    void ShowPillIcon(int type);
    void CountPill(int type);
    // Damage's recoil, when the hero is airborne, flagged or revving on a plate.
    void RecoilFromDamage(const SDamage* damage);
    // The common end of CollidedWith: 0 lets the hero pass through a reeling enemy, a dying one when
    // rolling, or a destroyed prop when rolling.
    int PassThrough(CPropObjectBase* other, int result);
    // The rev-roll plate's test of the hero's position.
    void CheckRevRollPlate(EFEntityClassId otherClass, CPropObjectBase* other);
    // The hero hurts himself on a spectral spawner (type 32).
    void HurtBySpawner(CPropObjectBase* spawner, const float* point);
    // The recoil back out of a wall the hero faces (the normal into it), pushed for the seconds, launched at the speed.
    void PushedFromWall(const float* into, float speed, float seconds, float launch);
    // Rolling into a wall: the shockwave at the point, the bass thump and the wibble.
    void RevRollWallImpact(const float* point, const float* into);
};

// The hero's face attachments, when the character is a hero that has them; else null.
CGulpoAttachmentManager* HeroFaceManager(CPropCharacter* character);
