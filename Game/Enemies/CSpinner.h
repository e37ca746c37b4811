// The spinner: a spinning robot top. Its body spins about the "spine" node,
// leans forward as it speeds up and projects a flickering beam from its
// "head" node onto the ground ahead (green on patrol, red in the chase). It
// hurts a playable character by running into him (not the hero in his butt
// bounce) and bounces off other spinners.
//
//   patrol (300 to 500 a second) -> chase: on a spline the generic chase;
//   without one it charges in a straight line, brakes when it loses sight
//   of the player, turns on the spot 10 degrees a frame and gives up after
//   half a turn -> patrol ... ; hurt (generic) -> patrol; death.
//
// Types 6 and 7 carry an electricity arc (CSpinnerElectricityEffect) that
// the spinner restarts every 2 s (shown) or 4 s (hidden); it is open to
// ordinary attacks only while the arc was shown at the last restart. A
// type-7 spinner restarts its arc once. The arc sits at the "spine" node.
// Effects are kept by handle: a copy may delete itself.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"

class CFSoundResource;
class CSpinner;

// The spinner's distance (in hundreds of units) from its patrol target within which it slows down.
extern float g_decDist;

class CAISpinnerPatrolState : public CAIGenericPatrolState {
public:
    // No animations or pauses; the walk rate is set by each update.
    explicit CAISpinnerPatrolState(CSpinner* owner);
    // Turn speed 0.16, a green beam, then the generic entry.
    void EnterState(void* owner, void* data) override;
    // Speeds up to 500 or slows to 300 by the spline's end or the target's distance; the generic update.
    int Update(void* owner) override;

    CSpinner* m_spinner;
};

// The phases of a chase without a patrol spline.
enum : int32_t {
    SPINNERCHASE_CHARGING = 0,
    SPINNERCHASE_BRAKING = 1,
    SPINNERCHASE_SEARCHING = 2,
};

class CAISpinnerChaseState : public CAIGenericChaseState {
public:
    // No animations, speed 450.
    explicit CAISpinnerChaseState(CSpinner* owner);
    // Hunting and charging, turn speed 0.2, a red beam, then the generic entry.
    void EnterState(void* owner, void* data) override;
    // On a spline the generic update; else charge, brake, search; then kept in bounds; 0.
    int Update(void* owner) override;

    CSpinner* m_spinner;
    int32_t m_phase = SPINNERCHASE_CHARGING;
    int32_t m_isHunting = 1;   // 0 ends the chase
    float m_turned = 0.0f;     // radians turned while searching, summed in single precision
};

class CAISpinnerDeathState : public CAIState {
public:
    using CAIState::CAIState;
    // The arc stops; broken parts, the explosion at the head, the crash sounds and the spawner's dots.
    void EnterState(void* owner, void* data) override;
    // Released to its pool as dead, out of its spawner as died; 0.
    int Update(void* owner) override;
};

class CSpinner : public CAIBase {
public:
    // The states, spin rate 5 pi a second, sight height 120, turn speed 0.16, a green beam.
    CSpinner();
    // Both loop sounds stop; the arc lets go of its owner.
    ~CSpinner() override;

    // Not electrified, the player inside the outline (if any) and in the sight cone.
    int EnterChaseCondition() override;
    // No longer hunting, the player outside the outline, or without one out of sight; true without a player.
    int ExitChaseCondition() override;
    // Never: its damage comes from collisions.
    int AttackCondition() override;
    int FinishAttackCondition() override;
    // The generic hurt's finished flag.
    int FinishHurtCondition() override;
    // Pass 0: the type from the master's tier and the actor callback; later passes: the beam and loop sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The update in nine steps (see the source).
    void Update() override;
    // The base's, then the beam quad unless skipped this frame, dying or without a head node.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The spawner class's settings; the arc (types 6 and 7) and the impact effect started hidden.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // Reasons 5, 8, 9 and 13 take the amount; 0 and 1 only while knock-back is allowed; 1 when accepted.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The prop's; a playable character (not butt-bouncing) is damaged; another spinner bounces it off (0).
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // Cause 12, amount 1 to a playable character, unless dying or out of health; its Damage result, or 0.
    int InflictDamage(CPropObjectBase* target, SDamage* damage) override;
    // The loop sound starts; the base's.
    void RestoreEnemy() override;
    // The loop sound stops, the impact effect hides and the arc stops and is forgotten.
    void ReleaseEnemy() override;

    // On the actor's reload the node pointers are forgotten.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);

    // Sets the beam colour (0 to 255 a channel).
    void SetBeamColour(int red, int green, int blue);
    // The arc's and the impact effect's nodes while they live; else null.
    CFWorldNodeEffect* ElectricityEffect() const;
    CFWorldNodeEffect* ImpactEffect() const;

    _TBActorNodeInstance* m_spineNode = nullptr;
    float m_spinAngle = 0.0f;
    float m_spinRate = 0.0f;
    float m_targetSpinRate;
    float m_beamPhase = 0.0f;
    _TBActorNodeInstance* m_headNode = nullptr;
    _TBPrimVertex m_beamVertices[4] = {};
    int32_t m_beamColour[3] = {0, 128, 0};
    float m_speed = 0.0f;
    float m_electricityTimer = 0.0f;
    int32_t m_skipBeamDraw = 0;
    float m_beamMatrix[4][4];
    int32_t m_isElectrified = 0;
    CFSoundResource* m_loopSound = nullptr;
    CFSoundResource* m_grindSound = nullptr;
    SEffectHandle m_impactEffect = {};
    SEffectHandle m_electricityEffect = {};

    static TBRenderStateBlock ms_RenderStateBlock_Laser;

private:
    // Step 6: the lean into the target orientation, and the impact effect and grind sound of a fast chase.
    void Lean();
    // Hides and disables the impact effect and stops the grind sound.
    void HideImpact();
    // Step 8: the beam's world matrix from the head node.
    void UpdateBeamMatrix();
};
