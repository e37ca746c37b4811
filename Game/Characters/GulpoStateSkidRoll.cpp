// The skid roll down a slope and the jump out of it.
#include <algorithm>
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Holds two linked ways of moving on slopes: a roll that follows the body's own motion downhill,
// and a jump that takes its rise from a timed curve. The roll reads the velocity once per update
// and derives heading, animation speed and the decision to stop from it. The jump holds the
// vertical speed for its first ten sixtieths, then lets the body go and waits for it to fall. Both
// write into the hero's per-slot physics records, which outlive the state, so what they change
// there matters to later entries.
float t_magicNumberForSkidRollAnimSpeed = 700.0f;

namespace {

constexpr float kSkidFlatGround = 0.8f;
constexpr float kSkidSlowest = 350.0f;
constexpr int kSkidEyesOpen = 1, kSkidMouthSmile = 5;
constexpr float kSlopeJumpRise = 10.0f;        // sixtieths the jump rises at least
constexpr float kSlopeJumpLongestStep = 2.0f;  // sixtieths one frame may advance it
constexpr int kSlopeJumpLaunchAnim = 3;

// Returns the length over all three axes, so falling counts as speed too; without a body both v
// and the result are zero.
float SkidVelocity(CPropGulpo* hero, float* v)
{
    bmVectorSet(v, 0.0f, 0.0f, 0.0f, 1.0f);
    if (_TBBody* body = hero->GetMainBody())
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    return bmVectorLen(v);
}

SStatePhysicsProperties* Record(CPropGulpo* hero, int slot)
{
    return hero->m_pStateProperties ? &hero->m_pStateProperties[slot] : nullptr;
}

bool IsHero(CPropGulpo* hero) { return hero->IsClass(FENTITYCLASSID_GULPO); }

void SetGravityScale(CPropGulpo* hero, float scale)
{
    if (_TBBody* body = hero->GetMainBody())
        body->gravityScale = scale;
}

}   // namespace

void CGulpoStateSkidRoll::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_SKIDROLL);
    // Half speed fits the slowest roll that Update allows, 350 / 700 = 0.5, and Update sets the
    // real rate from then on.
    PlayAnim(hero, bkStringLwrCRC("revroll", 0), 1, 0, 0.0f, 0.5f, 0.3f);
    hero->SetEyeShapes(kSkidEyesOpen);
    hero->SetMouthShape(kSkidMouthSmile);
    // Cleared on entry, so a caller that wants the enemy rule in Update has to set it after
    // EnterState has run.
    m_enteredFromEnemy = 0;
}

int CGulpoStateSkidRoll::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1. Heading the way he goes (kept while he does not move).
    TBVector v;
    const float speed = SkidVelocity(hero, v);
    // The check avoids dividing by zero. Both parts are divided by the same speed, which leaves
    // the angle unchanged.
    if (speed > 0.0f)
        hero->m_heading = Aabs(std::atan2(v[0] / speed, -v[2] / speed));
    // 2. Leaning to the floor at the record's turn speed.
    SStatePhysicsProperties* record = Record(hero, GULPOSLOT_SKIDROLL);
    if (hero->fTransform && hero->fNextTransform && record) {
        TBQuaternion floor, turned;
        hero->RotatePlayerOrientedToFloor(floor, 0);
        bmQuatNorm(floor, floor);
        // The step grows with frame time, so he leans at the same rate at any frame rate. It
        // starts from the current transform and is written to the next one.
        bmQuatSlerpAtFixedSpeed(turned, hero->fTransform->fOrientation, floor,
                                record->turnSpeed * CFSystem::deltaT60ths);
        hero->fNextTransform->SetOrientation(turned);
    }
    // 3. Flat ground brakes him to a stop whatever the stick says.
    const bool grounded = hero->m_standingTime != 0.0f;
    // The brake is written into the record itself, so the other branch has to initialise the
    // records again once he is off flat ground, as LeaveState does on the way out.
    if (grounded && hero->m_surfaceVector[1] > kSkidFlatGround && record) {
        record->flags |= PSF_FORCED;
        record->speed = 0.0f;
    } else {
        hero->InitPhysicsPropertiesForStates();
    }
    // 4. The roll plays as fast as he goes.
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource))
        actor->SetAnimSpeed(bkStringLwrCRC("revroll", 0), speed / t_magicNumberForSkidRollAnimSpeed);
    // 5. Slow: breathe (once down, after sliding off an enemy).
    if (speed < kSkidSlowest && (!m_enteredFromEnemy || grounded))
        hero->RequestState(hero->m_pBreatheState);
    else
        hero->CheckActions();
    hero->SetLookAtHeight();
    return 0;
}

void CGulpoStateSkidRoll::LeaveState(void* owner) { static_cast<CPropGulpo*>(owner)->InitPhysicsPropertiesForStates(); }

void CGulpoStateJumpFromSlopeRoll::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // Heroes of other classes jump under their own gravity scale, and LeaveState sets it back to 1
    // under the same class test.
    if (!IsHero(hero))
        SetGravityScale(hero, hero->m_jumpGravityScale);
    UseSlot(hero, GULPOSLOT_JUMPFROMSLOPEROLL);
    m_time = 0.0f;
    ClearDefaultAnim(hero, 1, 0.3f);
    PlayAnim(hero, hero->m_basicAnimCRCs[kSlopeJumpLaunchAnim], 0, 0, 0.05f, 1.0f, 0.3f);
    PlayCharacterSound(hero, hero->m_jumpSoundCRC);
    hero->m_standingTime = 0.0f;
    if (SStatePhysicsProperties* record = Record(hero, GULPOSLOT_JUMPFROMSLOPEROLL))
        record->flags |= PSF_FORCED | PSF_AFTER_TOUCH;
}

// The rise cannot be cut short by falling: the change to the falling state needs ten sixtieths to
// have passed as well as no upward speed.
int CGulpoStateJumpFromSlopeRoll::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    _TBBody* body = hero->GetMainBody();
    if (!body)
        return 0;
    TBVector v;
    SkidVelocity(hero, v);
    if (v[1] <= 0.0f && m_time >= kSlopeJumpRise) {
        hero->RequestState(hero->m_pFallingState);
        return 0;
    }
    const float rise = hero->MaxVerticalSpeedAfterJump(m_time / 60.0f, hero->m_jumpVelocity);
    // Zeroed on each update so that the slope he is leaving does not count as standing.
    hero->m_standingTime = 0.0f;
    if (m_time < kSlopeJumpRise) {
        v[1] = rise;
        // The first sixtieth sets the velocity outright for a crisp launch, and later ones blend
        // toward the curve by the record's inertia, or fully when there is no record. Horizontal
        // speed stays the body's own.
        if (m_time < 1.0f) {
            bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        } else {
            const SStatePhysicsProperties* record = Record(hero, GULPOSLOT_JUMPFROMSLOPEROLL);
            LerpBodyVelocity(hero, v, record ? record->inertia : 1.0f);
        }
    }
    // The cap keeps a slow frame from skipping the rise: a frame of 5 sixtieths advances it by 2,
    // so it lasts at least five updates.
    m_time += std::min(CFSystem::deltaT60ths, kSlopeJumpLongestStep);
    hero->CheckActions();
    return 0;
}

void CGulpoStateJumpFromSlopeRoll::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (SStatePhysicsProperties* record = Record(hero, GULPOSLOT_JUMPFROMSLOPEROLL))
        record->flags &= ~PSF_NO_MOVE;
    if (!IsHero(hero))
        SetGravityScale(hero, 1.0f);
}
