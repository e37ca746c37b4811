// The playable henchman: fix-up, activation, the end of a possession, the
// pad, touches while it hits, and its punch and activate states.
#include "Characters/CPropHenchMan.h"

#include <cmath>

#include "Characters/CPropMoxa.h"
#include "Characters/PlayerStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CHenchman.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/SDamage.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// The cameraState in these rows does not reach the live records: InitPhysicsPropertiesForStates
// keeps the value already there.
SCharacterStateTunables g_HENCHMANSTATE_[2] = {
    {HENCHMANSLOT_PUNCH, "PUNCH", {0x68000000, 6.5f, 0.2f, 0.26f, 0}},
    {HENCHMANSLOT_ACTIVATE, "ACTIVATE", {0x68000000, 0.0f, 0.1f, 0.26f, 0}},
};

namespace {

// The controls the henchman reads (entries of g_playerControls).
enum : int {
    CONTROL_PUNCH = 11,
    CONTROL_END = 20,
    CONTROL_ACTIVATE = 21,
};

constexpr uint32_t kHenchManFlagRender = 0x20000000;
constexpr uint32_t kHenchManAlwaysDirty = 0x3C000000;
constexpr int kEnemyTargetsCleared = 20;   // types 0 to 19 no longer target it
constexpr float kAnimBlend = 0.12f, kAnimClear = 0.3f;
constexpr float kTurnReachSq = 1000000.0f;   // 1000 across the floor, squared
// The share of the remaining way to the switch covered per sixtieth of a second.
constexpr float kSwitchStep = 0.1f;

bool PressedControl(const CPropPlayableCharacter* c, int control)
{
    // Without a pad channel the control counts as not pressed.
    const _TBIInputChannel* pad = PadChannel(c->m_pController, g_playerControls[control]);
    return pad && pad->pressed != 0;
}

// The placement transform (the next one), else the committed one.
CFTransform* Placement(CFWorldNode* node) { return node->fNextTransform ? node->fNextTransform : node->fTransform; }

// The body back in (1) or out of (0) the collision space.
void Collides(CPropObjectBase* prop, bool on)
{
    // The second argument picks the flag to change and the third gives its new value, so passing 0
    // clears the no-collision flag and makes the body solid.
    if (_TBBody* body = prop->GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, on ? 0u : uint32_t(BBODYFLAG_NOCOLLISION));
}

// The node's placement takes the position and orientation; then it moves there into the sector and room of
// the one given (placed at once when it is in a sector).
void PlaceIn(CFWorldNode* node, const CFWorldNode* into, const float* position, const float* orientation)
{
    CFTransform* placement = Placement(node);
    if (!placement)
        return;
    // The placement is filled before the move because MoveObjectToSector is handed that same
    // transform.
    placement->SetPosition(position);
    placement->SetOrientation(orientation);
    MoveObjectToSector(node, into->fSector, into->fRoom, placement);
}

// The placement turns toward the heading on the floor by the current record's turn speed.
void TurnToHeading(CPropHenchMan* henchman)
{
    // Callers set m_heading first; q is the orientation wanted for it. Without a current record
    // the turn speed is 0.
    float q[4];
    henchman->RotatePlayerOrientedToFloor(q, 0);
    TurnPlacementToward(henchman, q, henchman->m_pCurrentProperties ? henchman->m_pCurrentProperties->turnSpeed : 0.0f);
}

}   // namespace

CPropHenchMan::CPropHenchMan()
{
    // The trailing parentheses zero the records, so a slot that nothing fills reads as zeros and
    // not as leftover memory.
    m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[HENCHMANSLOT_COUNT]();
}

CPropHenchMan::~CPropHenchMan()
{
    // PreShutdown may already have done this. A second call finds null pointers and deletes
    // nothing.
    DeleteStates();
    // The character manager's slot must not name it once it is gone.
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
        characters && characters->m_pPlayableHenchman == this)
        characters->m_pPlayableHenchman = nullptr;
}

void CPropHenchMan::DeleteStates()
{
    // Requests still queued may point at the states about to be deleted, so the queue is emptied
    // first.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    // The loop walks the addresses of the members, not their values, so the null is written back
    // into the object. CreateStates depends on that null to know that it must build them again.
    for (CState** state : {&m_pStatePunch, &m_pStateActivate}) {
        delete *state;
        *state = nullptr;
    }
}

void CPropHenchMan::InitPhysicsPropertiesForStates()
{
    CPropPlayableCharacter::InitPhysicsPropertiesForStates();
    // The camera words of these two records are not set.
    for (const SCharacterStateTunables& row : g_HENCHMANSTATE_)
        if (m_pStateProperties) {
            // Assigning the row replaces the whole record, so the camera value is taken out before
            // and put back after.
            const uint32_t camera = m_pStateProperties[row.slot].cameraState;
            m_pStateProperties[row.slot] = row.properties;
            m_pStateProperties[row.slot].cameraState = camera;
        }
}

void CPropHenchMan::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropPlayableCharacter::PostLoadFixup(world, pass);
    // Flags, states and registration wait for the last pass; earlier passes get the base's work
    // alone.
    if (pass != fLastFixupPassNumber)
        return;
    fFlags |= kHenchManFlagRender;
    if (fActorResource)
        fActorResource->fActorFlags |= kHenchManAlwaysDirty;
    // Gives the henchman a valid record before a state has picked its own; TurnToHeading reads its
    // turn speed through this pointer.
    if (m_pStateProperties)
        m_pCurrentProperties = &m_pStateProperties[PLAYERSLOT_BREATHE];
    CreateStates();
    if (CCharacterManager* characters = CCharacterManager::m_pCharacterManager)
        characters->m_pPlayableHenchman = this;
}

void CPropHenchMan::CreateStates()
{
    // The punch state stands for both: they are made and deleted together, so a second call cannot
    // leak a pair.
    if (m_pStatePunch)
        return;
    m_pStatePunch = new ("File", 0, BALLOC_GAME) CHenchManStatePunch;
    m_pStateActivate = new ("File", 0, BALLOC_GAME) CHenchManStateActivate;
}

void CPropHenchMan::PreShutdown(int pass)
{
    // The base shuts down first, while the states still exist.
    CPropPlayableCharacter::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        DeleteStates();
}

void CPropHenchMan::Update() { CPropPlayableCharacter::Update(); }

void CPropHenchMan::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                                  int n)
{
    CPropPlayableCharacter::InContactWith(otherClass, other, contact, n);
    // The damage kind is the switch for contact damage. The punch's Hit and the activate state's
    // EnterState set it, and both LeaveState methods clear it, so plain walking into a prop does
    // no harm.
    if (!m_attackDamageKind || !other)
        return;
    const int kind = m_attackDamageKind;
    // The three punch kinds pass through unchanged. Another nonzero kind is reported as script
    // damage, so the cause and the amount looked up for it agree.
    const EDamagedBy cause = kind == DAMAGEDBY_BITE || kind == DAMAGEDBY_SCRATCH || kind == DAMAGEDBY_SHOCK
                                 ? EDamagedBy(kind)
                                 : DAMAGEDBY_SCRIPT;
    // The record lives on the stack, so it is valid just for the duration of the call. Damage is
    // dealt per contact report and not once per punch.
    SDamage damage = {cause, SDamage::GetDamage(cause), {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, this};
    other->Damage(&damage);
}

void CPropHenchMan::ActivateCharacter()
{
    m_inactive = 0;
    RequestState(m_pBreatheState);
    for (int i = 0; i < kEnemyTargetsCleared; i++)
        m_enemyTypeTargets[i] = 0;
    // Without an enemy to stand in for, the henchman keeps its own placement.
    if (CHenchman* enemy = m_pPossessedEnemy; enemy && enemy->fTransform) {
        // Heading and orientation come from the same quaternion. Otherwise the henchman would
        // start to turn away from the enemy's pose on the first update that steers by m_heading.
        float turned[4];
        bmVectorCopy(turned, enemy->fTransform->fOrientation);
        m_heading = GetAngleAroundYFromQuat(turned);
        PlaceIn(this, enemy, enemy->fTransform->fPosition, turned);
    }
    // The body becomes solid after the move, so it does not collide at the place where it was
    // waiting.
    Collides(this, true);
    CPropCharacter::ActivateCharacter();
}

void CPropHenchMan::DeactivateCharacter()
{
    m_inactive = 1;
    CPropCharacter::DeactivateCharacter();
}

void CPropHenchMan::EndPossession()
{
    // Hidden and made non-solid before the enemy is put on the same spot, so the two bodies do not
    // push each other apart.
    fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    Collides(this, false);
    if (!fTransform)
        return;
    if (CHenchman* enemy = m_pPossessedEnemy) {
        // The enemy gets its place before UnPossess runs, so it resumes from where the henchman
        // stands. The pointer is then cleared, so a second call does not move the enemy again.
        PlaceIn(enemy, this, fTransform->fPosition, fTransform->fOrientation);
        enemy->UnPossess();
        m_pPossessedEnemy = nullptr;
    }
    m_heading = GetAngleAroundYFromQuat(Placement(this)->fOrientation);
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    // The ghost is copied and the member cleared here, before the paths split, so neither way out
    // leaves an old ghost behind.
    CPropMoxa* ghost = m_pPossessingGhost;
    m_pPossessingGhost = nullptr;
    if (!ghost) {
        // No ghost to hand back to: the main character takes over.
        if (characters)
            characters->SetCurrentCharacter();
        return;
    }
    float forward[4], away[4], behind[4];
    Facing(this, forward);
    bmVectorNegate(away, forward);
    away[3] = 1.0f;
    // Negative distance along the facing: at the origin facing (0, 0, 1) the ghost lands at (0, 0,
    // -200) and looks along (0, 0, -1), its back to the henchman.
    Offset(behind, fTransform->fPosition, forward, -HENCHMAN_GHOST_BEHIND, 0.0f);
    float turned[4];
    bmDirectionToQuat(turned, away, 0.0f);
    // The ghost is moved into the henchman's sector and room before it becomes the current
    // character.
    PlaceIn(ghost, this, behind, turned);
    if (characters)
        characters->SetCurrentCharacter(ghost);
}

void CPropHenchMan::CheckActions()
{
    // While inactive the pad is ignored. Ending the possession is tested before the movement check
    // below, so it also works in the middle of a punch or activation.
    if (m_inactive)
        return;
    // 1.
    if (PressedControl(this, CONTROL_END))
        EndPossession();
    // 2.
    if (!IsInBreathe() && !IsWalking() && !IsRunning())
        return;
    // The order sets the priority: with both buttons pressed, the punch wins. Walking is
    // considered when neither is.
    if (PressedControl(this, CONTROL_PUNCH))
        RequestState(m_pStatePunch);
    else if (PressedControl(this, CONTROL_ACTIVATE))
        RequestState(m_pStateActivate);
    else
        CheckBreatheWalkRun();
}

// The punch.

void CHenchManStatePunch::Hit(CPropHenchMan* henchman, const char* animation, int phase, int kind)
{
    PlayAnim(henchman, bkStringCRC(animation, 0), 0, 0, kAnimBlend, 1.0f, kAnimClear);
    m_phase = phase;
    // Kind 0 marks an "end" animation. It leaves the damage kind as it was, so contacts during the
    // recovery still count as the hit before it, until the next hit or LeaveState.
    if (kind) {
        henchman->m_attackDamageKind = kind;
        m_comboRequest = 0;
        m_timer = 0.0f;
    }
}

void CHenchManStatePunch::EnterState(void* owner, void*)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    UseSlot(henchman, HENCHMANSLOT_PUNCH);
    m_comboRequest = 0;
    m_timer = 0.0f;
    Hit(henchman, "punch1", 0, DAMAGEDBY_BITE);
}

int CHenchManStatePunch::Update(void* owner)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    // 1.
    m_timer += CFSystem::deltaT60ths;
    // 2.
    CGameMode_World* level = CGameMode_World::Current();
    CEnemyManager* enemies = level ? level->m_pEnemyManager : nullptr;
    CAIBase* enemy = enemies && henchman->fTransform
                         ? enemies->GetClosestEnemy(henchman->fTransform->fPosition, 1, 1, nullptr, 0.0f, nullptr)
                         : nullptr;
    if (enemy && enemy->fTransform && henchman->fTransform) {
        float d[4], f[4];
        bmVectorSub(d, enemy->fTransform->fPosition, henchman->fTransform->fPosition);
        // Taken before d is normalised, since the distance is lost afterwards. Height is left out
        // of it.
        const float across = d[0] * d[0] + d[2] * d[2];
        bmVectorNorm(d, d);
        Facing(henchman, f);
        // Turns to an enemy in the front half that is less than 1000 away across the floor. An
        // offset of 600 and 700 gives 850000 and counts; 800 and 700 gives 1130000 and does not.
        // The angle is 0 toward -z and a quarter turn toward +x.
        if (d[0] * f[0] + d[1] * f[1] + d[2] * f[2] > 0.0f && across < kTurnReachSq)
            henchman->m_heading = Aabs(std::atan2(d[0], -d[2]));
    }
    // 3.
    TurnToHeading(henchman);
    // 4.
    const bool punch = PressedControl(henchman, CONTROL_PUNCH);
    const bool playing = IsAnimPlaying(henchman) != 0;
    // Even phases are hits and odd ones their recovery. Punch1 without a press goes 0, 1, then
    // breathe; with one press in time it goes 0, 2, 3, then breathe; with a press during each of
    // the first two hits it goes 0, 2, 4.
    switch (m_phase) {
    case 0:
    case 2:
        if (playing) {
            // A press during the hit is remembered, and the next hit waits until this animation
            // has finished.
            if (punch)
                m_comboRequest = 1;
        } else if (m_comboRequest) {
            if (m_phase == 0)
                Hit(henchman, "punch2", 2, DAMAGEDBY_SCRATCH);
            else
                Hit(henchman, "punch3", 4, DAMAGEDBY_SHOCK);
        } else {
            // Phase 0 becomes 1 and phase 2 becomes 3, the matching recovery.
            Hit(henchman, m_phase == 0 ? "punch1end" : "punch2end", m_phase + 1, 0);
        }
        break;
    case 1:
    case 3:
        // In the recovery a press cuts the animation short and starts the next hit at once.
        if (playing && punch) {
            if (m_phase == 1)
                Hit(henchman, "punch2", 2, DAMAGEDBY_SCRATCH);
            else
                Hit(henchman, "punch3", 4, DAMAGEDBY_SHOCK);
        } else if (!playing) {
            henchman->RequestState(henchman->m_pBreatheState);
        }
        break;
    default:
        // Phase 4, the third hit: it has no recovery animation and takes no further presses, so
        // the combo ends here.
        if (!playing)
            henchman->RequestState(henchman->m_pBreatheState);
        break;
    }
    return 0;
}

void CHenchManStatePunch::LeaveState(void* owner)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    bmVectorSet(henchman->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    // Without this, contacts would go on dealing damage after the punch.
    henchman->m_attackDamageKind = 0;
}

// The activation.

void CHenchManStateActivate::EnterState(void* owner, void*)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    UseSlot(henchman, HENCHMANSLOT_ACTIVATE);
    PlayAnim(henchman, bkStringCRC("activate", 0), 0, 0, kAnimBlend, 1.0f, kAnimClear);
    m_phase = 0;
    // Turns contact damage on for as long as this state lasts.
    henchman->m_attackDamageKind = DAMAGEDBY_BITE;
}

int CHenchManStateActivate::Update(void* owner)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    // The request does not end the method, so the step toward the switch is still made in this
    // update.
    if (!IsAnimPlaying(henchman))
        henchman->RequestState(henchman->m_pBreatheState);
    CPropSwitch* button = henchman->m_pSwitchInReach;
    if (!button || !button->fTransform || !henchman->fTransform)
        return 0;
    float s[4];
    bmQuatToDirection(s, button->fTransform->fOrientation, nullptr);
    // The henchman faces the same way as the switch's own direction, not toward its position.
    henchman->m_heading = Aabs(std::atan2(s[0], -s[2]));
    TurnToHeading(henchman);
    float goal[4];
    bmVectorScaleToLength(s, s, 1.0f);
    // The goal lies 1 unit from the switch, against its direction.
    bmVectorSub(goal, button->fTransform->fPosition, s);
    CFTransform* placement = Placement(henchman);
    // Covers a tenth of the remaining way per sixtieth: from 100 away, a frame of one sixtieth
    // leaves 90 and the next 81. It starts from the committed position and writes to the
    // placement.
    bmVectorLerp(placement->fPosition, henchman->fTransform->fPosition, goal, CFSystem::deltaT60ths * kSwitchStep);
    return 0;
}

void CHenchManStateActivate::LeaveState(void* owner)
{
    auto* henchman = static_cast<CPropHenchMan*>(owner);
    // The switch is worked on the way out, so the henchman has had the animation's time to reach
    // it.
    if (henchman->m_pSwitchInReach)
        henchman->m_pSwitchInReach->SwitchActivated();
    bmVectorSet(henchman->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    henchman->m_attackDamageKind = 0;
}

CFWorldNode* NodeFactory_CPropHenchMan() { return new ("File", 0, BALLOC_GAME) CPropHenchMan; }
