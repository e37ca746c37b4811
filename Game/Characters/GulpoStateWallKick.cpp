// The wall kick: clinging, sliding down, kicking off and taking the next wall.
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CMunTrail.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Keeps the hero on a wall, lets him slide, and throws him off it, switching between clinging and
// kicking inside one state. Update first looks for a new wall, then runs Cling or Kick as
// m_kicking says. Both read m_timer, which restarts at entry, at a kick and at a new wall.
// m_clingNormal is a copy of the contact normal of the wall he took, so comparing it with the
// hero's live contact shows when he has met another. Each cling turns the body's wall flags on
// through OnWall, and they must be off again before he moves freely.
float g_wallKickSlideHangTime = 5.0f;
float t_WallSlideAccel = 7.0f;
// Runs on the same clock as the hang time, so of these 80 sixtieths the first 5 are spent hanging
// and at most about 75 sliding.
float g_WALL_SLIDE_SCRAMBLE_TIME = 80.0f;
float g_GULPO_WALL_KICK_GRIT_Z_OFFSET = -40.0f;
float g_GULPO_WALL_KICK_GRIT_Y_OFFSET = 20.0f;

namespace {

constexpr float kWallDistance = 49.0f;
// The cosine of 135 degrees. With unit normals, a wall straight opposite gives -1 and counts as
// new; one at a right angle gives 0 and does not.
constexpr float kNewWallDot = -0.707f;
constexpr float kWallBoostTime = 10.0f;
constexpr uint32_t kKickBodyOnWall = 0x100;
constexpr uint32_t kLookAtOnWall = 0x20000000;

uint32_t WallCrc(const char* name) { return bkStringLwrCRC(name, 0); }

void StopBody(CPropGulpo* hero)
{
    if (_TBBody* body = hero->GetMainBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
}

// The point 49 out from the contact along the normal (the contact itself for a zero normal).
void HoldingPoint(CPropGulpo* hero, const float* normal, float* out)
{
    float out49[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (bmVectorLen(normal) > 0.0f)
        bmVectorScaleToLength(out49, normal, kWallDistance);
    // A contact at (100, 50, 0) with normal (1, 0, 0) gives (149, 50, 0).
    for (int i = 0; i < 3; i++)
        out[i] = hero->m_wallContactPoint[i] + out49[i];
    out[3] = 1.0f;
}

}   // namespace

void CGulpoStateWallKick::OnWall(CPropGulpo* hero, bool on)
{
    _TBBody* body = hero->GetMainBody();
    if (!body)
        return;
    bcBodySetFlags(body, kKickBodyOnWall, on ? kKickBodyOnWall : 0);
    // Without gravity the slide starts under the level's sleep speed, and a body put to sleep loses its
    // velocity: he would hang still. The body stays awake while he clings.
    if (on && !(body->flags & BBODYFLAG_NODISABLE)) {
        // The flag is taken only when the body lacks it, and m_keptAwake records that, so letting
        // go does not strip a flag that was set elsewhere. A second call with on changes nothing
        // here.
        bcBodySetFlags(body, BBODYFLAG_NODISABLE, BBODYFLAG_NODISABLE);
        m_keptAwake = 1;
    } else if (!on && m_keptAwake) {
        bcBodySetFlags(body, BBODYFLAG_NODISABLE, 0);
        m_keptAwake = 0;
    }
}

void CGulpoStateWallKick::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_WALLKICK);
    m_kicking = data ? *static_cast<const int32_t*>(data) : 0;
    m_timer = 0.0f;
    ClearDefaultAnim(hero, 0, 0.3f);
    FlushAnims(hero, 0.0f);
    PlayAnim(hero, WallCrc("walljumpstart"), 0, 0, 0.05f, 1.0f, 0.3f);
    PlayCharacterSound(hero, hero->m_jumpSoundCRC);
    hero->m_standingTime = 0.0f;
    m_scrambling = 0;
    if (m_kicking) {
        hero->TrailActivate();
        PlayAnim(hero, WallCrc("walljumpend"), 0, 0, 0.0f, 1.0f, 0.3f);
    } else
        OnWall(hero, true);
    StopBody(hero);
    float at[4];
    HoldingPoint(hero, hero->m_wallContactNormal, at);
    if (hero->fTransform)
        hero->fTransform->SetPosition(at);
    // Copied before the first Update, whose new-wall test then compares the normal with itself and
    // does not fire.
    bmVectorCopy(m_clingNormal, hero->m_wallContactNormal);
    if (_TBBody* body = hero->GetMainBody()) {
        bcBodyEnable(body, 0);
        bBodyStop(body);
        // The body is moved to the same point as the transform, and its contacts are refreshed
        // only afterwards, so that they belong to the new place.
        bcBodySetPosition(body, at, EBBodyPositionRefType(3), 0, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
    }
    if (hero->m_pLookAtInfo)
        hero->m_pLookAtInfo->m_flags &= ~kLookAtOnWall;
    hero->m_pRevGritEffect = FindWorldEffect("FX_WallKickGrit");
    if (!m_kicking)
        hero->InitRevGritEffect();
}

void CGulpoStateWallKick::Face(CPropGulpo* hero, const float* direction, bool onBody)
{
    // A direction of (0, 0, -1) gives 0 and (1, 0, 0) gives a quarter turn, about 1.571.
    hero->m_heading = Aabs(std::atan2(direction[0], -direction[2]));
    float q[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    const float turn = hero->m_pCurrentProperties ? hero->m_pCurrentProperties->turnSpeed : 0.0f;
    if (!onBody) {
        TurnPlacementToward(hero, q, turn);
        return;
    }
    _TBBody* body = hero->GetMainBody();
    if (!body || !hero->fTransform)
        return;
    float turned[4];
    // The step is the turn speed times the frame's sixtieths, so the turn takes the same time at
    // any frame rate. Without a record the speed is 0.
    bmQuatSlerpAtFixedSpeed(turned, hero->fTransform->fOrientation, q, CFSystem::deltaT60ths * turn);
    bmQuatNorm(turned, turned);
    bcBodySetOrientation(body, turned, EBBodyPositionRefType(3));
}

void CGulpoStateWallKick::Kick(CPropGulpo* hero)
{
    _TBBody* body = hero->GetMainBody();
    SStatePhysicsProperties* record = hero->m_pCurrentProperties;
    // A non-zero standing time means he has landed. Falling is requested, but the rest of this
    // frame's push and turn still runs.
    if (hero->m_standingTime != 0.0f)
        hero->RequestState(hero->m_pFallingState);
    else if (body) {
        float v[4];
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
        // The curve wants seconds: a timer of 6 sixtieths asks for the speed at 0.1. Once past 10
        // the boost stops, and after-touch and the ledge search come on instead.
        if (m_timer < kWallBoostTime)
            Boost(hero, body, v, hero->MaxVerticalSpeedAfterJump(m_timer / 60.0f, hero->m_jumpVelocity), m_timer);
        if (m_timer > kWallBoostTime) {
            if (record)
                record->flags |= PSF_AFTER_TOUCH;
            hero->m_ledgeFlags |= LEDGE_SEARCH_AIRBORNE;
        }
    }
    if (body && record) {
        float v[4], push[4] = {m_clingNormal[0], m_clingNormal[1], m_clingNormal[2], 1.0f};
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
        float speed = record->speed * 100.0f;
        // Dividing makes up for slow motion: a record speed of 5 gives 500, and a time scale of
        // 0.5 raises it to 1000. A scale of 0 is left out to avoid dividing by zero.
        if (hero->m_ignoreTimeScale && feSystem && feSystem->fTimeScale > 0.0f)
            speed /= feSystem->fTimeScale;
        if (bmVectorLen(push) > 0.0f)
            bmVectorScaleToLength(push, speed);
        // The push is added to the present velocity, read again after the boost, so the rise is
        // kept.
        const float target[4] = {v[0] + push[0], v[1] + push[1], v[2] + push[2], 1.0f};
        LerpBodyVelocity(hero, target, record->inertia);
    }
    // Height is dropped so that he faces level; a normal pointing straight up or down leaves zero,
    // which must not be normalised.
    float away[4] = {m_clingNormal[0], 0.0f, m_clingNormal[2], 1.0f};
    if (bmVectorLen(away) > 0.0f)
        bmVectorNorm(away, away);
    bmVectorCopy(hero->m_stickDirection, away);
    hero->m_stickDirection[3] = 1.0f;
    Face(hero, away, true);
    hero->CheckActions();
}

bool CGulpoStateWallKick::Cling(CPropGulpo* hero)
{
    _TBBody* body = hero->GetMainBody();
    // Losing the wall or touching ground ends the cling. The false return makes Update stop before
    // it advances the timer.
    if (!hero->m_canWallKick || hero->m_standingTime != 0.0f) {
        OnWall(hero, false);
        hero->RequestState(hero->m_pFallingState);
        return false;
    }
    // The scramble waits for the start animation to end, and the flag keeps it from being started
    // afresh each frame.
    if (!IsAnimPlaying(hero) && !m_scrambling) {
        m_scrambling = 1;
        PlayAnim(hero, WallCrc("walljumpscramble"), 1, 0, 0.05f, 1.5f, 0.3f);
    }
    const bool kick = ControlPressed(hero, GULPOCONTROL_WALLKICK);
    if (kick) {
        hero->m_ledgeFlags &= ~LEDGE_SEARCH_AIRBORNE;
        m_kicking = 1;
        hero->UninitRevGritEffect();
        if (!hero->m_pTrail || !hero->m_pTrail->m_active)
            hero->TrailActivate();
        // Kick's boost window is measured from this press, not from when he took the wall.
        m_timer = 0.0f;
        OnWall(hero, false);
        FlushAnims(hero, 0.0f);
        PlayAnim(hero, WallCrc("walljumpend"), 0, 0, 0.05f, 1.0f, 0.3f);
        PlayCharacterSound(hero, WallCrc("s_ge_wall_jump.wav"));
        if (body) {
            float v[4];
            bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
            // Only the vertical part is replaced: a jump velocity of 6 gives 600 upward. The push
            // away from the wall comes from Kick on the following frames.
            v[1] = hero->m_jumpVelocity * 100.0f;
            bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        }
    } else if (m_timer < g_wallKickSlideHangTime)
        StopBody(hero);
    else if (body) {
        float v[4];
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
        if (v[1] < g_WallSlideCutOutSpeed || m_timer > g_WALL_SLIDE_SCRAMBLE_TIME) {
            OnWall(hero, false);
            hero->RequestState(hero->m_pFallingState);
            return false;
        }
        // With no gravity on the wall this is what makes him slide. The hang leaves him at 0, so
        // the first frames go to -7, -14 and -21, until the cut-out speed or the time limit drops
        // him.
        v[1] -= t_WallSlideAccel;
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    // On the frame of the kick he is not turned to the wall, since Kick turns him away from it
    // next.
    if (!kick) {
        const float wall[4] = {-m_clingNormal[0], -m_clingNormal[1], -m_clingNormal[2], 1.0f};
        Face(hero, wall, false);
    }
    CFTransform* placement = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
    if (placement && hero->fTransform) {
        float hold[4];
        HoldingPoint(hero, m_clingNormal, hold);
        // His own height is kept, or the pull toward the holding point would undo the slide.
        hold[1] = hero->fTransform->fPosition[1];
        float halfway[4];
        // Half the error goes each frame: 8 units off becomes 4, then 2, so he settles without a
        // jump.
        bmVectorLerp(halfway, hold, hero->fTransform->fPosition, 0.5f);
        halfway[3] = 1.0f;
        placement->SetPosition(halfway);
    }
    return true;
}

int CGulpoStateWallKick::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    _TBBody* body = hero->GetMainBody();
    CFWorldNodeEffect* grit = hero->m_pRevGritEffect;
    if (!m_kicking && grit && body && grit->fNextTransform) {
        float forward[4], at[4];
        Facing(hero, forward);
        Offset(at, body->position, forward, g_GULPO_WALL_KICK_GRIT_Z_OFFSET, g_GULPO_WALL_KICK_GRIT_Y_OFFSET);
        grit->fNextTransform->SetPosition(at);
        grit->Teleport();
    }
    // Tested before the choice below, so a wall met in mid-kick is clung to in the same frame,
    // with a fresh hang.
    if (bmVectorDot(m_clingNormal, hero->m_wallContactNormal) <= kNewWallDot) {
        m_kicking = 0;
        hero->InitRevGritEffect();
        m_timer = 0.0f;
        OnWall(hero, true);
        StopBody(hero);
        bmVectorCopy(m_clingNormal, hero->m_wallContactNormal);
        CFTransform* placement = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
        if (placement && hero->fTransform) {
            float at[4];
            HoldingPoint(hero, m_clingNormal, at);
            // Unlike at entry, he keeps his height and is moved only across the ground.
            at[1] = hero->fTransform->fPosition[1];
            placement->SetPosition(at);
        }
        FlushAnims(hero, 0.0f);
        PlayAnim(hero, WallCrc("walljumpstart"), 0, 0, 0.05f, 1.0f, 0.3f);
        m_scrambling = 0;
    }
    if (m_kicking)
        Kick(hero);
    else if (!Cling(hero))
        return 0;
    m_timer += CFSystem::deltaT60ths;
    hero->SetLookAtHeight();
    return 0;
}

void CGulpoStateWallKick::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // Cling gives up without this, so he cannot hold a wall again until it is set anew.
    hero->m_canWallKick = 0;
    hero->TrailOff();
    hero->m_ledgeFlags |= LEDGE_SEARCH_AIRBORNE;
    // Covers exits that did not pass through Cling; after one that did, m_keptAwake is already 0
    // and the awake flag is left alone.
    OnWall(hero, false);
    // Kick set this on the hero's current record, which outlasts the state.
    if (hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->flags &= ~PSF_AFTER_TOUCH;
    FP_CHintCamera* camera = LevelHintCamera();
    // The look-at flag cleared at entry comes back only if there is a hint camera and its reset
    // lock is 0.
    if (camera && camera->m_resetLock == 0 && hero->m_pLookAtInfo)
        hero->m_pLookAtInfo->m_flags |= kLookAtOnWall;
    hero->UninitRevGritEffect();
}
