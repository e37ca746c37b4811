// The end boss: a walking boss carrying two captive ghosts.
//
// It fights through the boss base's phases; the phase's mode slots pick one
// of three attacks (CEndBossStates.h): the laser mode (walk to a patrol
// point, turn to the hero, charge lightning, sweep one or two beams), the
// pounce (a jump onto the pounce target with a landing shock) and the rocket
// launch (rounds of salvos of mortar rockets from a rack built at load from
// one placed rocket, each diving onto a free target marker or the hero).
//
// Each ghost hangs on the boss over a destructible component on its side;
// breaking that component releases the ghost under the cut camera for a few
// seconds (the boss's vulnerability held meanwhile), after which the ghost
// turns to the viewer, finishes its animation and goes. The camera timer
// tells the boss cameras apart: above 0 the launch view runs, below 0 the
// release view, 0 none (only then may rockets go for the hero).
#pragma once
#include <cstdint>

#include "Enemies/CPropBoss.h"

class CECEndgameBoss;
class CECEndGameBossPhase;
class CEndBossLaserMode;
class CEndBossLaserState;
class CEndBossLaunchMode;
class CEndBossPounceMode;
class CEndBossWalkState;
class CFWorldNodeGroup;
class CPropMortarRocket;
class CPropPlayableCharacter;
class CSimpleAnimObject;
struct _TBCollisionNode;

extern float g_END_GAME_BOSS_LAUNCHER_OFFSET[2][4];
extern float g_END_GAME_BOSS_ROCKET_LAUNCH_SPEED;
extern float g_END_GAME_BOSS_LAUNCHER_ANGLE;
extern float g_END_GAME_BOSS_ROCKET_FINAL_SPEED;
extern float g_END_GAME_BOSS_ROCKET_UP_TIME;
extern float g_END_GAME_BOSS_ROCKET_SEPERATION;
extern float g_END_GAME_BOSS_ROCKET_CAM_TRANSITION_TIME;
extern float g_END_GAME_BOSS_ROCKET_LIGHT_ATTENUATION;
extern int32_t g_END_GAME_BOSS_ROCKET_LIGHT_R, g_END_GAME_BOSS_ROCKET_LIGHT_G, g_END_GAME_BOSS_ROCKET_LIGHT_B;
extern float g_END_GAME_BOSS_ROCKET_FLY_SOUND_MAX_RANGE;
extern float g_END_GAME_BOSS_GHOST_RELEASE_PLAYER_OFFSET[4];
extern float g_END_GAME_BOSS_GHOST_RELEASE_CAM_OFFSET[4];
extern float g_END_GAME_BOSS_GHOST_RELEASE_CAM_Y_OFFSET;
extern float g_END_GAME_BOSS_GHOST_RELEASE_CAM_TIME;
extern float g_END_GAME_BOSS_TURN_ANIM_SPEED_FAC;

constexpr int END_BOSS_GHOSTS = 2;

class CPropEndGameBoss : public CPropBoss {
public:
    // Four laser lightnings, death explosions over "e_root", the five modes and states.
    CPropEndGameBoss();
    // The modes and states and the rack array; the rockets are world nodes and stay.
    ~CPropEndGameBoss() override;

    // The boss base's; on the last pass the idle sound, ghosts, cameras, the rocket rack and the look-at height.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The boss base's, released ghosts turning away, the rockets' set-up, the boss cameras, the gunfire overlay.
    void Update() override;
    // An animation-tree actor.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // The boss base's; a broken ghost component releases its ghost. The base's answer.
    int ComponentDamaged(CPropDestructableObject* component, SDamage* damage) override;
    // The boss base's, then the body's no-gravity flag cleared.
    void Start() override;
    // Mode values 1 and 6 the laser mode (single, double beam), 5 the launch, 7 the pounce; else none.
    CState* FindStateForMode(int slot) override;
    // The boss base's; the landing effect off, flying rockets destroyed, the pounce recovering for 1 s.
    void Zapped() override;
    // Each ghost that exists takes the animation as its default.
    void AnimateGhosts(unsigned int animCrc) override;

    // One rocket from the current launcher onto a free target or the hero; nothing when none can go.
    void LaunchRocket();
    // Every rocket of the rack is taken out of the world until launched.
    void SetupRockets();
    // The turn animation toward the point at a speed following the turn rate.
    void AnimateTurnToPoint(const float* point, float turnRate);
    // Whether an exploding rocket may set the boss light.
    bool AllowRocketExplodeLight() const;

    // The class of the boss, and its current phase as an end-boss phase (null when not one).
    const CECEndgameBoss* EndClass() const;
    const CECEndGameBossPhase* EndPhase() const;
    // The boss light at the position, full intensity, of the attenuation and colour.
    void SetLight(const float* position, float attenuation, int red, int green, int blue);

    float m_turnAnimSpeed = 0.0f;   // read by the script action that plays its animation sounds
    int32_t m_savedShorten = 0;
    CPropDestructableObject* m_ghostComponents[END_BOSS_GHOSTS] = {};
    CSimpleAnimObject* m_ghosts[END_BOSS_GHOSTS] = {};
    uint32_t m_turnAnim = 0;
    CEndBossLaserMode* m_laserMode = nullptr;
    CEndBossPounceMode* m_pounceMode = nullptr;
    CEndBossLaunchMode* m_launchMode = nullptr;
    CEndBossLaserState* m_laserState = nullptr;
    CEndBossWalkState* m_walkState = nullptr;
    int32_t m_rocketCount = 0;
    CPropMortarRocket** m_rockets = nullptr;
    CFWorldNodeGroup* m_rocketTargets = nullptr;
    int32_t m_launcher = 0;
    _TBCollisionNode* m_rocketCollisionNode = nullptr;
    int32_t m_rocketsSetUp = 0;
    int32_t m_firstRocketCamera = 1;
    float m_cameraTimer = 0.0f;
    CFWorldNode* m_rocketCamera = nullptr;
    CFWorldNode* m_cutCamera = nullptr;
    CFWorldNodeEffect* m_landingEffect = nullptr;

    // Load steps: the ghosts matched to their components; the rack from the target group and first rocket.
    void FixupGhosts();
    void BuildRack();
    // Update steps: the ends of the launch and release views; the laser state's gunfire overlay moved to apply
    // after its siblings.
    void UpdateCameraTimer();
    void OrderGunfireOverlay();

private:
    // A released (or unmatched) ghost turns to the viewer until its animation ends, then goes.
    void UpdateReleasedGhost(int i);
    // The ghost is freed: its animation, the hero held before it, the release view.
    void ReleaseGhost(int i);
    // A free target member for the rocket, or null after a whole round of tries.
    CFWorldNode* PickTarget(CPropMortarRocket* rocket);
    // Whether the hero's shadow point may take the rocket: in the arena, no other target near.
    bool HeroTargetFree(CPropMortarRocket* rocket, const float* point);
};

// The camera node's camera pushed from where the node stands now.
void EndBossPushNodeCamera(CFWorldNode* cameraNode, float time);
// The camera node placed at the local point of the boss, looking at the point with Y up.
void EndBossPlaceCamera(CFWorldNode* cameraNode, CPropBoss* boss, const float* localOffset, const float* lookAt);
// The boss matrix times the local point.
void EndBossLocalToWorld(float* out, const CPropBoss* boss, const float* local);
// The heading of a direction, and of the boss's forward vector, as the turn animation measures them.
float EndBossHeadingTo(const CPropBoss* boss, const float* point);
float EndBossHeading(const CPropBoss* boss);
// The hero: the level world's current player character, or null.
CPropPlayableCharacter* EndBossHero();
// A one-shot sound at the boss through its sound user.
void EndBossSound(CPropBoss* boss, const char* name, unsigned int flags = 0xC0000000u);
