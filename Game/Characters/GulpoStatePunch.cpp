// The punch combo: three punches, each aimed at the closest enemy ahead in
// its first frames, each with its effect and attack cause.
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CEffectManager.h"
#include "Effects/CMunTrail.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Runs the punch combo as a state with five phases: three punches, plus an end pose after the
// first and the second. EnterState starts the first punch. Update then tests the ground, aims,
// turns the hero and moves between phases when an animation ends or the punch control is pressed.
// m_timer counts sixtieths since the current punch began, and m_queued remembers a press made
// while it plays. LeaveState puts back the face, up vector, damage kind, skid effect and trail.
float g_GULPO_PUNCH_TRAIL_ON_SPEED = 300.0f;
// The two trail speeds lie apart so the trail does not flicker: at a speed of 250 it keeps
// whatever state it had, since it turns on above 300 and off below 200.
float g_GULPO_PUNCH_TRAIL_OFF_SPEED = 200.0f;
float g_PUNCH_RAY_Z = 30.0f;

namespace {

constexpr float kPunchBlend = 0.12f;
constexpr float kPunchQueuedThirdBlend = 1.0f;
constexpr float kPunchAimTime = 10.0f;
constexpr float kPunchAimRangeSq = 160000.0f;
constexpr float kPunchGroundHeight = 50.0f;
constexpr float kPunchRayHeight = 50.0f;
constexpr int kPunchMouthSmirk = 6;
constexpr int kPunchMouthClosed = 10;
constexpr int kPunchEyesOpen = 1;

uint32_t PunchCrc(const char* name) { return bkStringLwrCRC(name, 0); }

void PlayPunch(CPropGulpo* hero, const char* anim, float blend)
{
    PlayAnim(hero, PunchCrc(anim), 0, 0, blend, 1.0f, 0.3f);
}

// A copy of the effect at the hero, attached to him in his sector.
void StartPunchEffect(CPropGulpo* hero, const char* name)
{
    CEffectManager* effects = GameEffects();
    if (effects && hero->fTransform)
        effects->StartEffect(name, hero->fTransform->fPosition, hero->fTransform->fOrientation, hero, hero->fSector);
}

void Aim(CPropGulpo* hero)
{
    CMode_Game* game = CMode_Game::Get();
    CEnemyManager* enemies = game && game->m_pLevelWorld ? game->m_pLevelWorld->m_pEnemyManager : nullptr;
    if (!enemies || !hero->fTransform)
        return;
    // range goes in by address, so the limit is copied into a local first; 160000 is 400 squared.
    float facing[4], range = kPunchAimRangeSq;
    Facing(hero, facing);
    CAIBase* enemy = enemies->GetClosestEnemy(hero->fTransform->fPosition, 1, 1, facing, 0.0f, &range);
    if (!enemy || !enemy->fTransform)
        return;
    const float dx = enemy->fTransform->fPosition[0] - hero->fTransform->fPosition[0];
    const float dz = enemy->fTransform->fPosition[2] - hero->fTransform->fPosition[2];
    // Taking atan2 of dx and -dz makes angle 0 point down negative z: an enemy at dx 0, dz -100
    // gives 0, and one at dx 100, dz 0 gives a quarter turn.
    hero->m_heading = Aabs(std::atan2(dx, -dz));
}

bool AnimEnded(CPropGulpo* hero) { return !IsAnimPlaying(hero); }

}   // namespace

// Standing needs a ray hit no more than 50 units below the hero and no ledge edge flag. Update
// also asks for a second ray near him, which EnterState skips. The result switches PSF_ANIM_SPEED
// in the current record, and a failed test stops the body as well.
void CGulpoStatePunch::GroundTest(CPropGulpo* hero, bool withRay)
{
    bool standing = hero->m_rayHitFound &&
                    Position(hero)[1] - hero->CPropCharacter::m_rayHitPoint[1] <= kPunchGroundHeight &&
                    !(hero->m_ledgeFlags & LEDGE_ON_EDGE);
    if (standing && withRay) {
        float facing[4], from[4], to[4];
        Facing(hero, facing);
        Offset(from, Position(hero), facing, -g_PUNCH_RAY_Z, kPunchRayHeight);
        Offset(to, Position(hero), facing, -g_PUNCH_RAY_Z, -kPunchRayHeight);
        standing = hero->RayCastCheckGeneral(from, to, 1) != 0;
    }
    if (SStatePhysicsProperties* record = hero->m_pCurrentProperties)
        SetFlag(record->flags, PSF_ANIM_SPEED, standing);
    if (!standing)
        if (_TBBody* body = hero->GetMainBody()) {
            // All three axes are zeroed, so fall speed is lost too, and this repeats on each
            // update that fails the test.
            const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
}

void CGulpoStatePunch::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_PUNCH);
    PlayPunch(hero, "punch1", kPunchBlend);
    m_phase = PUNCH_FIRST;
    m_timer = 0.0f;
    hero->m_attackDamageKind = 5;
    StartPunchEffect(hero, "FX_GulpoPunch1");
    m_queued = 0;
    hero->SetMouthShape(kPunchMouthSmirk);
    GroundTest(hero, false);
    // The node is only found and enabled here; StartThird is what makes it follow the hero.
    m_pSkidEffect = FindWorldEffect("FX_RevRollSkid");
    SetNodeFlags(m_pSkidEffect, FWORLDNODE_ENABLED, true);
}

void CGulpoStatePunch::StartSecond(CPropGulpo* hero)
{
    PlayPunch(hero, "punch2", kPunchBlend);
    m_queued = 0;
    m_phase = PUNCH_SECOND;
    // Starting again from zero gives this punch its own ten sixtieths of aiming.
    m_timer = 0.0f;
    hero->m_attackDamageKind = 6;
}

// The blend is 1.0 when the press was queued during the second punch and 0.12 when the press
// interrupts that punch's end pose.
void CGulpoStatePunch::StartThird(CPropGulpo* hero, float blend)
{
    PlayPunch(hero, "punch3", blend);
    m_queued = 0;
    m_phase = PUNCH_THIRD;
    m_timer = 0.0f;
    hero->m_attackDamageKind = 7;
    StartFollowingEffect(m_pSkidEffect, hero);
}

int CGulpoStatePunch::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    m_timer += CFSystem::deltaT60ths;
    // Kept so the effects at the bottom fire once, on the update in which a new punch begins.
    const int startPhase = m_phase;
    _TBBody* body = hero->GetMainBody();
    if (CMunTrail* trail = hero->m_pTrail; trail && body) {
        // Speeds are compared squared, so the limits become 40000 and 90000. A queued press holds
        // the trail on even when the hero slows down before the next punch.
        const float s = bmVectorDot(body->velocity, body->velocity);
        const float off = g_GULPO_PUNCH_TRAIL_OFF_SPEED, on = g_GULPO_PUNCH_TRAIL_ON_SPEED;
        if (trail->m_active && !m_queued && s < off * off)
            hero->TrailOff();
        else if (!trail->m_active && s > on * on)
            hero->TrailActivate();
    }
    GroundTest(hero, true);
    // The end phases do not reset the timer, so aiming does not start afresh in them.
    if (m_timer < kPunchAimTime)
        Aim(hero);
    float q[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    TurnPlacementToward(hero, q, hero->m_pCurrentProperties ? hero->m_pCurrentProperties->turnSpeed : 0.0f);
    const bool press = ControlPressed(hero, GULPOCONTROL_PUNCH);
    // Read before the switch, so it tells about the animation that was already playing and not
    // about one started below.
    const bool ended = AnimEnded(hero);
    switch (m_phase) {
    case PUNCH_FIRST:
    case PUNCH_SECOND:
        // While the punch plays, a press is only remembered; the next punch waits until the
        // animation has ended.
        if (!ended) {
            if (press)
                m_queued = 1;
        } else if (m_queued) {
            if (m_phase == PUNCH_FIRST)
                StartSecond(hero);
            else
                StartThird(hero, kPunchQueuedThirdBlend);
        } else {
            PlayPunch(hero, m_phase == PUNCH_FIRST ? "punch1end" : "punch2end", kPunchBlend);
            m_phase = m_phase == PUNCH_FIRST ? PUNCH_FIRST_END : PUNCH_SECOND_END;
        }
        break;
    case PUNCH_FIRST_END:
        // In the end pose a press starts the next punch at once, but once the pose has ended the
        // combo is over and the hero breathes.
        if (!ended && press)
            StartSecond(hero);
        else if (ended)
            hero->RequestState(hero->m_pBreatheState);
        break;
    case PUNCH_SECOND_END:
        if (ended)
            hero->RequestState(hero->m_pBreatheState);
        else if (press)
            StartThird(hero, kPunchBlend);
        break;
    case PUNCH_THIRD:
        if (m_pSkidEffect && m_pSkidEffect->fNextTransform && hero->fTransform) {
            m_pSkidEffect->fNextTransform->SetPosition(hero->fTransform->fPosition);
            m_pSkidEffect->fNextTransform->SetOrientation(hero->fTransform->fOrientation);
        }
        if (ended)
            hero->RequestState(hero->m_pBreatheState);
        break;
    default: break;
    }
    if (m_phase != startPhase && m_phase == PUNCH_SECOND)
        StartPunchEffect(hero, "FX_GulpoPunch2");
    if (m_phase != startPhase && m_phase == PUNCH_THIRD)
        StartPunchEffect(hero, "FX_GulpoPunch3");
    hero->CheckActions();
    return 0;
}

void CGulpoStatePunch::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // FreeFace can give null, and then the eyes stay as they are; the hero's mouth is closed
    // further down in either case.
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(kPunchEyesOpen);
        face->SetMouthShape(kPunchMouthClosed);
    }
    bmVectorSet(hero->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    hero->m_attackDamageKind = 0;
    hero->SetMouthShape(kPunchMouthClosed);
    EndFollowingEffect(m_pSkidEffect);
    hero->m_attackActive = 0;
    hero->TrailOff();
}
