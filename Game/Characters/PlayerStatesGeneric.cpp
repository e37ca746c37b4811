// The generic movement states: breathe, walk, run, jump, cutscene, falling,
// recoil and landing.
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/UtilMaths.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Distance ahead of the hero at which the breathe state drops its ray to look for ground in front
// of him.
float g_EDGE_CHECK_JUMP_BACKWARDS_DIST = 20.0f;
float g_EDGE_HEIGHT_WOBBLE_BACK = 30.0f;
// Negative because it multiplies the facing direction: the hero is pushed backwards, away from the
// edge.
float g_EDGE_WOBBLE_BACK_VEL = -200.0f;
float g_EDGE_JUMP_BACK_VEL = -200.0f;
// In sixtieths, so 600 is ten seconds of standing before an idle plays.
float g_PLAYER_BORED_TIME = 600.0f;
// Negated where it is used, so a positive value would move the ledge test behind the character; 0
// tests straight below.
float g_LAND_LEDGE_GRAB_FORWARDS_TEST = 0.0f;
float g_LAND_LEDGE_GRAB_DOWN_TEST = 50.0f;
// The three fall distances are compared with "greater than" from the height where falling began. A
// fall of 2500 lands hard without damage, one of 4500 lands hard and hurts, and the death fall
// also needs the down ray to have found no ground.
float g_FALL_DEATH_ANIM_DISTANCE = 500.0f;
float g_FALL_HARD_LAND_DISTANCE = 2000.0f;
float g_FALL_HURT_DISTANCE = 4000.0f;
float t_inertiacutscene = 0.025f;

namespace {

constexpr float kEdgeProbe = 30.000002f;
constexpr float kEdgeDrop = 200.0f;
constexpr float kEdgeGroundRay = 80.0f;
constexpr float kEdgeAlongRay = 30.0f;
constexpr float kEdgeAlongDrop = 20.0f;
constexpr float kLedgeBelowHeight = 200.0f;
constexpr float kHiddenGround = 10000.0f;
constexpr float kWobbleTime = 1.0f;
constexpr float kWobblePushTime = 0.5f;
constexpr float kJumpBackTime = 0.25f;
constexpr int kBlinkChance = 400;
constexpr float kBoostTime = 10.0f;   // sixtieths
constexpr float kJumpTimeStepMax = 2.0f;
constexpr float kJustLanded = 10.0f;
constexpr float kTrailFallSpeed = -2000.0f;
constexpr uint32_t kHintCameraIdleFlag = 0x04000000;

enum EMouth : int {
    MOUTH_CONCERNED = 1,
    MOUTH_O = 2,
    MOUTH_OOO = 3,
    MOUTH_SAD = 4,
    MOUTH_SMILE = 5,
    MOUTH_SMIRK = 6,
    MOUTH_STRAIGHT = 7,
    MOUTH_CLOSED = 10,
};

// The hint camera's idle flag, set while the character stands.
void SetHintCameraIdle(bool on)
{
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->m_flags = on ? camera->m_flags | kHintCameraIdleFlag : camera->m_flags & ~kHintCameraIdleFlag;
}

// Whether the character stands within `height` above the ground the down ray found.
bool GroundWithin(CPropPlayableCharacter* c, float height)
{
    // False also when the ray found nothing, so a negated test means "too high or no ground at
    // all". A height exactly equal to the limit counts as within.
    return c->m_rayHitFound && Position(c)[1] - c->CPropCharacter::m_rayHitPoint[1] <= height;
}

}   // namespace

// The owner is cast without a check, so these states may only be run for a playable character. The
// constant 0 means a state ends through a request, not through its return value.
int CPlayerState::Update(void* owner)
{
    Frame(static_cast<CPropPlayableCharacter*>(owner));
    return 0;
}

// ------------------------------------------------------------------ breathe

CPlayerStateBreathe::CPlayerStateBreathe(CPropPlayableCharacter* hero) : CPlayerState("GenericBreathe")
{
    // Other characters get no loop, which is why each later use of the pointer tests it.
    if (hero)
        m_pBalanceLoop = hero->m_soundUser.CreateSoundPositional(bkStringCRC("s_ge_gulpo_balance_loop.wav", 0), 0,
                                                                 hero->fTransform, PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR,
                                                                 PLAYER_SOUND_VOLUME, PLAYER_SOUND_FLAGS, uint32_t(-1));
}

void CPlayerStateBreathe::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_BREATHE);
    if (CPropGulpo* hero = Hero(c)) {
        hero->TrailOff();
        SetHintCameraIdle(true);
    }
    // The landing state may have set the edge bit just before requesting this state; the probe is
    // then skipped and its answer kept.
    if (!(c->m_ledgeFlags & LEDGE_ON_EDGE)) {
        const bool edge =
            (c->m_ledgeFlags & LEDGE_CHECK_EDGE) && c->IsCharacterStandingOnLedge(kEdgeProbe, kEdgeDrop, 0);
        SetFlag(c->m_ledgeFlags, LEDGE_ON_EDGE, edge);
    }
    // The flag test comes first, so the wall check runs only for characters that ask for it.
    const bool bigWall = (c->m_ledgeFlags & LEDGE_CHECK_BIG_WALL) && c->IsCharacterStandingInFrontOfBigWall();
    SetFlag(c->m_ledgeFlags, LEDGE_BIG_WALL, bigWall);
    m_idlePlaying = 0;
    m_time = 0.0f;
    m_boredTime = 0.0f;
    m_wobble = 0.0f;
    CPropGulpo* face = HeroFace(c);
    // Other characters, and the hero while hurt, go straight to the breathe loop and skip the edge
    // wobble and the ledge grab below.
    if (!face) {
        SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_BREATHE], 1, 0.1f);
        return;
    }
    face->SetMouthShape(c->m_mood == 0 ? MOUTH_CONCERNED : c->m_mood == 1 ? MOUTH_SAD : MOUTH_CLOSED);
    if (c->m_ledgeFlags & LEDGE_ON_EDGE) {
        float facing[4], p[4], below[4];
        Facing(c, facing);
        // The ray starts 20 ahead and 30 above the hero and goes down 80. With the hero at height
        // 100 it runs from 130 to 50. A hit starts the wobble; a miss tries to hang from the ledge
        // instead.
        Offset(p, Position(c), facing, g_EDGE_CHECK_JUMP_BACKWARDS_DIST, kEdgeAlongRay);
        Offset(below, p, nullptr, 0.0f, -kEdgeGroundRay);
        if (c->RayCastCheckGeneral(p, below, 1)) {
            PlayAnim(c, bkStringCRC("ledgewobble", 0), 1, 0, 0.1f, 1.0f, 0.3f);
            m_wobble = kWobbleTime;
            // The stick stops steering the heading during the wobble. Frame gives it back after
            // the step back, and LeaveState does so if the wobble is cut short.
            c->m_headingFromStick = 0;
            face->SetMouthShape(MOUTH_O);
            if (m_pBalanceLoop)
                m_pBalanceLoop->Start();
            float from[4], to[4];
            // A second, level ray 20 below the hero's position, from 30 behind to 30 ahead,
            // supplies the normal that sets the heading. A normal of (0, 0, -1) gives atan2(0, 1)
            // = 0, and (1, 0, 0) gives a quarter turn.
            Offset(from, Position(c), facing, -kEdgeAlongRay, -kEdgeAlongDrop);
            Offset(to, Position(c), facing, kEdgeAlongRay, -kEdgeAlongDrop);
            if (c->RayCastCheckGeneral(from, to, 1))
                c->m_heading = Aabs(std::atan2(c->m_rayHitNormal[0], -c->m_rayHitNormal[2]));
        } else if (CheckForLedgeGrab(c)) {
            // The grab has already been started, so no breathe animation is set over it.
            return;
        }
    }
    // The breathe animation loops only when no wobble was started.
    SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_BREATHE], m_wobble == 0.0f ? 1 : 0, 0.1f);
}

int CPlayerStateBreathe::CheckForLedgeGrab(CPropPlayableCharacter* c)
{
    // With ground at most 200 below there is nothing to hang over, so the costlier ledge search is
    // skipped.
    if (!c->fTransform || GroundWithin(c, kLedgeBelowHeight))
        return 0;
    // The ledge tests work on the character itself, so its position and ground point are shifted
    // for their duration and must be restored on both outcomes. An early return between here and
    // the restore would leave the character displaced.
    float savedPosition[4], savedHit[4], facing[4];
    bmVectorCopy(savedPosition, c->fTransform->fPosition);
    bmVectorCopy(savedHit, c->CPropCharacter::m_rayHitPoint);
    // The ground point is pushed 10000 down so that the ledge test sees the ground as far away.
    c->CPropCharacter::m_rayHitPoint[1] -= kHiddenGround;
    Facing(c, facing);
    // With the present settings a character at height 300 is tested from 250, with no shift along
    // its facing.
    Offset(c->fTransform->fPosition, savedPosition, facing, -g_LAND_LEDGE_GRAB_FORWARDS_TEST,
           -g_LAND_LEDGE_GRAB_DOWN_TEST);
    float direction[4];
    int found = 0;
    // The first call fills the direction which the second one reads, so their order matters.
    if (c->FindClosestLedge(direction) &&
        c->CheckToSeeIfPlayerCanLedgeGrab(0, reinterpret_cast<float(*)[4]>(direction), 1, 0)) {
        c->LedgeGrab();
        found = 1;
    }
    // Whatever the calls above wrote to the position or the hit point is overwritten here.
    bmVectorCopy(c->fTransform->fPosition, savedPosition);
    bmVectorCopy(c->CPropCharacter::m_rayHitPoint, savedHit);
    return found;
}

void CPlayerStateBreathe::Frame(CPropPlayableCharacter* c)
{
    m_time += CFSystem::deltaTSeconds;
    // Boredom does not build up while an idle is playing.
    if (!m_idlePlaying)
        m_boredTime += CFSystem::deltaT60ths;
    CPropGulpo* hero = Hero(c);
    // A standing time of 0 means off the ground; the jump clears it at launch and the falling
    // state lands as soon as it is not 0.
    if (hero && c->m_standingTime != 0.0f) {
        float facing[4];
        Facing(c, facing);
        bool edgeCheck = true;
        // m_wobble holds three phases: above 0 it counts down the wobble, below 0 the step back is
        // playing, and at 0 the hero stands normally. From 1.0 it runs for a second, jumps to -1,
        // then returns to 0 once the step-back animation has ended.
        if (m_wobble > 0.0f) {
            m_wobble -= CFSystem::deltaTSeconds;
            if (m_wobble <= 0.0f) {
                // Exactly 0 would mean normal standing, so the phase is forced to -1 whatever the
                // countdown left.
                m_wobble = -1.0f;
                if (CPropGulpo* face = HeroFace(c))
                    face->SetMouthShape(MOUTH_CLOSED);
                PlayAnim(c, bkStringCRC("ledgestepback", 0), 0, 0, 0.05f, 1.0f, 0.05f);
            }
            // Only during the first half second in the state, and only if the ground is more than
            // 30 below or not found.
            if (m_time <= kWobblePushTime && !GroundWithin(c, g_EDGE_HEIGHT_WOBBLE_BACK))
                SetHorizontalVelocity(c, facing, g_EDGE_WOBBLE_BACK_VEL);
        } else if (m_wobble < 0.0f) {
            if (!IsAnimPlaying(c)) {
                if (m_pBalanceLoop)
                    m_pBalanceLoop->Stop();
                m_wobble = 0.0f;
                c->m_headingFromStick = 1;
            }
        } else if (GroundWithin(c, g_EDGE_HEIGHT_WOBBLE_BACK)) {
            // Ground close below means the hero is not over an edge, so the ledge search is
            // dropped for this frame.
            edgeCheck = false;
        } else if (m_time < kJumpBackTime) {
            // Without a wobble, a hero who has just come to stand over a drop is pushed back for
            // his first quarter second in the state.
            SetHorizontalVelocity(c, facing, g_EDGE_JUMP_BACK_VEL);
        }
        // Returning here skips the idle, the blink and CheckActions, so nothing else competes with
        // the grab this frame.
        if (edgeCheck && CheckForLedgeGrab(c))
            return;
    }
    c->DampVerticalVelocity(c);
    if (m_boredTime > g_PLAYER_BORED_TIME && m_wobble == 0.0f && c->IdleAllowed()) {
        m_boredTime = 0.0f;
        CPropGulpo* face = HeroFace(c);
        // The edge takes precedence over the wall when both bits are set.
        const char* special = (c->m_ledgeFlags & LEDGE_ON_EDGE)    ? "idleledge"
                              : (c->m_ledgeFlags & LEDGE_BIG_WALL) ? "idlecliff"
                                                                   : nullptr;
        if (special) {
            if (face)
                face->SetMouthShape(MOUTH_OOO);
            PlayAnimOfType(c, bkStringCRC(special, 0), 0, 0, 0.12f, 1.0f, 0.3f);
        } else {
            // Moods outside 0 to 2 use entry 2, which keeps the table index in range: both -1 and
            // 5 become 2.
            const int mood = c->m_mood >= 0 && c->m_mood < 3 ? c->m_mood : 2;
            // The plain idle is tried only when the mood's own did not start and the character
            // allows the fallback.
            if (!PlayAnimOfType(c, bkStringCRC(g_playerIdleAnimForMood[mood], 0), 0, 0, 0.05f, 1.0f, 0.3f) &&
                c->m_idleFallback)
                PlayAnimOfType(c, bkStringCRC("idle", 0), 0, 0, 0.05f, 1.0f, 0.3f);
        }
        // Set even if no idle started. The test below then clears it in the same frame when
        // nothing is playing, and the next try comes after another full wait.
        m_idlePlaying = 1;
    }
    if (!IsAnimPlaying(c) && m_idlePlaying) {
        if (CPropGulpo* face = HeroFace(c))
            face->MorphWithCode(9);
        m_idlePlaying = 0;
    }
    // One frame in about 400 on average, which is roughly every 6.7 seconds at 60 frames a second.
    if (hero && bmRand() % kBlinkChance == 0 && hero->BlinkState() == 1)
        hero->Blink();
    // A character that is not the current one keeps breathing and animating but takes no actions.
    if (c->IsCurrentCharacter()) {
        c->CheckActions();
        c->SetLookAtHeight();
    }
}

void CPlayerStateBreathe::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // Clearing both bits makes the next entry probe the surroundings afresh.
    c->m_ledgeFlags &= ~(LEDGE_BIG_WALL | LEDGE_ON_EDGE);
    if (CPropGulpo* hero = Hero(c)) {
        // The flag is still set only if the idle was cut short, and then its prop has to be
        // dropped here.
        if (m_idlePlaying)
            hero->DropIdleProp();
        SetHintCameraIdle(false);
        if (CPropGulpo* face = HeroFace(c))
            face->SetMouthShape(MOUTH_CLOSED);
    }
    m_wobble = 0.0f;
    c->m_headingFromStick = 1;
    if (m_pBalanceLoop)
        m_pBalanceLoop->Stop();
}

int CPlayerStateBreathe::CurrentStateRespondToStateRequest(CState* requested, void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // The cutscene is recognised by its name's CRC, so it gets in even when the character is not
    // the current one.
    if (requested && c->m_pCutSceneState && requested->m_nameCRC == c->m_pCutSceneState->m_nameCRC)
        return 1;
    return c->IsCurrentCharacter() ? 1 : 0;
}

// ---------------------------------------------------------------- walk, run

void CPlayerStateWalk::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_WALK);
    if (CPropGulpo* hero = Hero(c))
        hero->TrailOff();
    SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_WALK], 1, 0.1f);
    if (CPropGulpo* face = HeroFace(c))
        face->SetMouthShape(c->m_mood == 0 || c->m_mood == 1 ? MOUTH_SMIRK : MOUTH_SMILE);
}

void CPlayerStateWalk::Frame(CPropPlayableCharacter* c)
{
    if (c->m_analogueWalk)
        c->DoAnalogueWalk();
    c->DampVerticalVelocity(c);
    c->CheckActions();
    c->SetLookAtHeight();
}

void CPlayerStateWalk::LeaveState(void* owner)
{
    if (CPropGulpo* face = HeroFace(static_cast<CPropPlayableCharacter*>(owner)))
        face->SetMouthShape(MOUTH_CLOSED);
}

void CPlayerStateRun::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_RUN);
    if (CPropGulpo* hero = Hero(c))
        hero->TrailOff();
    SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_RUN], 1, 0.1f);
    if (CPropGulpo* face = HeroFace(c))
        face->SetMouthShape(c->m_mood == 0 ? MOUTH_STRAIGHT : c->m_mood == 1 ? MOUTH_CONCERNED : MOUTH_CLOSED);
}

void CPlayerStateRun::Frame(CPropPlayableCharacter* c)
{
    c->DampVerticalVelocity(c);
    c->CheckActions();
    c->SetLookAtHeight();
    // Another animation may have displaced the run, so the default is set again whenever it is no
    // longer playing.
    if (!IsAnimPlaying(c, c->m_basicAnimCRCs[PLAYERANIM_RUN]))
        SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_RUN], 1, 0.1f);
}

// --------------------------------------------------------------------- jump

float CPlayerStateJump::LaunchVelocity(CPropPlayableCharacter* c) { return c->m_jumpVelocity; }

int CPlayerStateJump::Slot() const { return PLAYERSLOT_JUMP; }

void CPlayerStateJump::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // Slot is virtual, so a derived jump that calls this entry gets its own record here.
    UseSlot(c, Slot());
    SetJumpGravity(c, true);
    m_boosting = 1;
    // Boost sets the velocity outright while the time is below 1, so the count has to start again
    // from 0 for each jump.
    m_time = 0.0f;
    ClearDefaultAnim(c, 1, 0.3f);
    PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAUNCH], 0, 0, 0.05f, 1.0f, 0.3f);
    PlayCharacterSound(c, c->m_jumpSoundCRC);
    // Cleared so that the ground being left does not count as a landing.
    c->m_standingTime = 0.0f;
}

void CPlayerStateJump::Frame(CPropPlayableCharacter* c)
{
    _TBBody* body = c->GetMainBody();
    if (!body)
        return;
    float v[4];
    bmVectorCopy(v, body->velocity);
    // The time test is needed because the body may not be rising yet when the jump begins: at time
    // 0 with no upward speed the jump must boost, not fall. After ten sixtieths, the first frame
    // without upward speed is the peak and hands over to falling.
    if (v[1] <= 0.0f && m_time >= kBoostTime) {
        m_boosting = 0;
        c->RequestState(c->m_pFallingState);
    } else {
        // The count is in sixtieths and the call takes seconds, so 6 becomes 0.1.
        const float m = c->MaxVerticalSpeedAfterJump(m_time / 60.0f, LaunchVelocity(c));
        c->m_standingTime = 0.0f;
        if (m_time < kBoostTime)
            Boost(c, body, v, m, m_time);
    }
    // The cap keeps a slow frame from using up the boost. At two sixtieths or more per frame the
    // count goes 0, 2, 4, 6, 8, so the boost still gets five frames.
    m_time += std::fmin(CFSystem::deltaT60ths, kJumpTimeStepMax);
    c->CheckActions();
}

void CPlayerStateJump::LeaveState(void* owner) { SetJumpGravity(static_cast<CPropPlayableCharacter*>(owner), false); }

// ------------------------------------------------------------------ landing

void CPlayerStateLanding::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_LANDING);
    // The falling state sets m_hurt and m_hard before it requests this state, so both are ready on
    // entry.
    if (m_hurt) {
        SDamage damage{};
        damage.m_cause = EDamagedBy(0);
        damage.m_amount = 1;
        bmVectorCopy(damage.m_position, Position(c));
        bmVectorSet(damage.m_direction, 0.0f, 1.0f, 0.0f, 1.0f);
        c->Damage(&damage);
    }
    if (m_hard) {
        // A character without the hard landing animation falls back to its ordinary one.
        if (!PlayAnim(c, bkStringCRC("hardlanding", 0), 0, 0, 0.12f, 1.0f, 0.3f))
            PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAND], 0, 0, 0.12f, 1.0f, 0.3f);
    } else if (c->StickMagnitude() > PLAYER_WALK_THRESHOLD) {
        // With the stick already pushed the landing animation is skipped. The request does not end
        // this method: the dust and the sound below still follow.
        c->RequestState(c->m_pBreatheState);
    } else if ((c->m_ledgeFlags & LEDGE_CHECK_EDGE) && c->IsCharacterStandingOnLedge(kEdgeProbe, kEdgeDrop, 1)) {
        // Set before the request so that the breathe state's entry takes the edge as known and
        // does not probe again.
        c->m_ledgeFlags |= LEDGE_ON_EDGE;
        c->RequestState(c->m_pBreatheState);
    } else {
        PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAND], 0, 0, 0.12f, 1.0f, 0.3f);
        if (CPropGulpo* hero = Hero(c))
            hero->Blink();
    }
    CPropGulpo* hero = Hero(c);
    if (hero)
        c->PlayImpactEffect("FX_LandingDust");
    CMode_Game* game = CMode_Game::Get();
    const bool loading = game && game->m_pLoadingScreen && !game->m_pLoadingScreen->IsIdle();
    // The hero's landing is silent while the loading screen is busy; other characters are heard
    // regardless.
    if (!hero || !loading)
        PlayCharacterSound(c, c->m_landSoundCRC);
    c->SetLookAtHeight();
}

void CPlayerStateLanding::Frame(CPropPlayableCharacter* c)
{
    if (IsAnimPlaying(c)) {
        if (c->StickMagnitude() > PLAYER_WALK_THRESHOLD) {
            // A hard landing has to play out: the stick cannot break it off, and CheckActions is
            // withheld as well.
            if (m_hard) {
                c->SetLookAtHeight();
                return;
            }
            c->RequestState(c->m_pWalkState);
        }
    } else {
        c->RequestState(c->m_pBreatheState);
    }
    if (!m_hard)
        c->CheckActions();
    c->SetLookAtHeight();
}

void CPlayerStateLanding::LeaveState(void* owner)
{
    if (CPropGulpo* hero = Hero(static_cast<CPropPlayableCharacter*>(owner)))
        hero->TrailOff();
    // The falling state only ever raises these two, so without the reset here each later landing
    // would also be hard or hurtful.
    m_hurt = 0;
    m_hard = 0;
}

// ------------------------------------------------------------------ falling

void CPlayerStateFalling::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_FALLING);
    SetJumpGravity(c, true);
    ClearDefaultAnim(c, 1, 0.05f);
    PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPFALL], 0, 0, 0.1f, 1.0f, 0.1f);
    m_trailStarted = 0;
    if (CPropGulpo* face = HeroFace(c)) {
        face->SetEyeShapes(1);
        face->SetMouthShape(MOUTH_CLOSED);
    }
    // The fall is measured from here. After a jump that is about the peak, not the ground the
    // character jumped from.
    m_startHeight = Position(c)[1];
    m_deathFall = 0;
}

void CPlayerStateFalling::StartDeathFall(CPropPlayableCharacter* c)
{
    // Frame calls this each frame once the fall is long enough; without the guard the animation
    // would restart every time.
    if (m_deathFall)
        return;
    PlayAnim(c, bkStringCRC("deathfall", 0), 1, 0, 0.05f, 1.0f, 0.05f);
    m_deathFall = 1;
}

void CPlayerStateFalling::Frame(CPropPlayableCharacter* c)
{
    const float fall = m_startHeight - Position(c)[1];
    if (fall > g_FALL_DEATH_ANIM_DISTANCE && !c->m_rayHitFound)
        StartDeathFall(c);
    if (c->m_standingTime != 0.0f) {
        // The cast relies on the landing slot holding a CPlayerStateLanding, since the marks below
        // are written into that object.
        auto* landing = static_cast<CPlayerStateLanding*>(c->m_pLandingState);
        if (landing) {
            // The marks must be set before the request, as the landing state reads them on entry.
            // A fall of exactly 4000 is hard but does not hurt.
            if (fall > g_FALL_HURT_DISTANCE)
                landing->m_hurt = 1;
            if (fall > g_FALL_HARD_LAND_DISTANCE)
                landing->m_hard = 1;
        }
        c->RequestState(c->m_pLandingState);
    }
    if (CPropGulpo* hero = Hero(c)) {
        const _TBBody* body = c->GetMainBody();
        // The trail starts once per fall, when the downward speed reaches 2000.
        if (!m_trailStarted && body && body->velocity[1] <= kTrailFallSpeed) {
            m_trailStarted = 1;
            hero->TrailActivate();
        }
    }
    c->CheckActions();
    FP_CCameraLookAtInfo* lookAt = c->m_pLookAtInfo;
    // The look-at altitude is only lowered here, never raised. Setting its value and target
    // together keeps it level with the falling character.
    if (lookAt && Position(c)[1] < lookAt->m_altitude.m_value)
        lookAt->m_altitude.m_value = lookAt->m_altitude.m_target = Position(c)[1];
}

void CPlayerStateFalling::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    SetJumpGravity(c, false);
    if (CPropGulpo* hero = Hero(c))
        hero->TrailOff();
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->CharacterFalling(0, 0.0f);
    m_deathFall = 0;
}

// ------------------------------------------------------------------- recoil

void CPlayerStateRecoil::EnterState(void* owner, void* data)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // Without a description the last one stays (zeros at first).
    if (const auto* info = static_cast<const SRecoilInfo*>(data)) {
        // The description is copied, so the requester's data is not needed after entry.
        bmVectorCopy(m_targetOrientation, info->orientation);
        m_speed = info->speed;
        m_launchSpeed = info->launchSpeed;
        m_steerable = info->steerable;
    }
    UseSlot(c, PLAYERSLOT_RECOIL);
    // The hover is the default beneath the one-shot launch animation, ready for when that ends.
    SetDefaultAnim(c, bkStringCRC("jumphover", 0), 0, 0.2f);
    PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAUNCH], 0, 0, 0.05f, 1.0f, 0.3f);
    m_boosting = 1;
    m_time = 0.0f;
    PlayCharacterSound(c, c->m_jumpSoundCRC);
    c->m_standingTime = 0.0f;
}

void CPlayerStateRecoil::Frame(CPropPlayableCharacter* c)
{
    // The record belongs to the character's slot, so the speed and the forced bit written here
    // stay in it after the state ends. The next recoil overwrites them in its first frame.
    SStatePhysicsProperties* record = c->m_pCurrentProperties;
    if (record) {
        record->speed = m_speed;
        TurnPlacementToward(c, m_targetOrientation, record->turnSpeed);
        SetFlag(record->flags, PSF_FORCED, !m_steerable);
    }
    _TBBody* body = c->GetMainBody();
    if (body && m_pushTimer > 0.0f) {
        m_pushTimer -= CFSystem::deltaTSeconds;
        // The push replaces the horizontal velocity while its timer runs but leaves the vertical
        // speed to the launch.
        const float v[4] = {m_pushVelocity[0], body->velocity[1], m_pushVelocity[2], 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    if (body) {
        float v[4];
        bmVectorCopy(v, body->velocity);
        if (v[1] > 0.0f || m_time < kBoostTime) {
            // Ground contact while still rising ends the recoil, but only after the boost, because
            // the first frames are still close to the ground.
            if (c->m_standingTime != 0.0f && m_time > kBoostTime) {
                m_boosting = 0;
                c->RequestState(c->m_pLandingState);
            }
            const float m = c->MaxVerticalSpeedAfterJump(m_time / 60.0f, m_launchSpeed);
            // Clearing the time during the rise means that the landing test further down needs a
            // contact made afterwards.
            c->m_standingTime = 0.0f;
            if (m_time < kBoostTime)
                Boost(c, body, v, m, m_time);
        } else if (c->m_standingTime != 0.0f) {
            m_boosting = 0;
            c->RequestState(c->m_pLandingState);
        }
    }
    // Unlike the jump's, this step is not capped: a frame of six sixtieths uses up six of the ten
    // boost sixtieths.
    m_time += CFSystem::deltaT60ths;
    c->CheckActions();
}

void CPlayerStateRecoil::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    bmVectorSet(c->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    // Zeroing the timer keeps the rest of an unfinished push out of the next recoil.
    m_pushTimer = 0.0f;
}

int CPlayerStateRecoil::NewStateRespondToStateRequest(CState* current, void*)
{
    // Compared by name CRC, so another instance with the same name is refused too; with no current
    // state the recoil is accepted.
    return current && current->m_nameCRC == m_nameCRC ? 0 : 1;
}

// ----------------------------------------------------------------- cutscene

void CPlayerStateCutScene::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    UseSlot(c, PLAYERSLOT_CUTSCENE);
    SStatePhysicsProperties* record = c->m_pCurrentProperties;
    if (record) {
        // With root motion the animation drives the speed and the record's own is 0; otherwise the
        // character carries on at the horizontal speed it came in with.
        SetFlag(record->flags, PSF_ANIM_SPEED, m_rootMotion != 0);
        record->speed = m_rootMotion ? 0.0f : c->HorizontalSpeed();
    }
    // During a conversation the animation is left alone, and m_landPending keeps its earlier
    // value.
    if (!ConversationPlaying()) {
        if (c->m_standingTime == 0.0f) {
            // In the air the breathe animation has to wait: Frame plays the landing when the
            // character touches down.
            m_landPending = 1;
        } else {
            SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_BREATHE], 1, 0.2f);
            m_landPending = 0;
        }
    }
    if (CPropGulpo* face = HeroFace(c)) {
        face->SetEyeShapes(1);
        face->SetMouthShape(MOUTH_CLOSED);
    }
    m_launched = 0;
    if (!m_hasLaunch) {
        // A character in the air without root motion is not stopped, so it keeps its momentum and
        // falls on.
        if (m_rootMotion || c->m_standingTime != 0.0f) {
            if (_TBBody* body = c->GetMainBody())
                bBodyStop(body);
            // Copying the current position over the next one cancels a move already under way.
            if (c->fNextTransform && c->fTransform)
                bmVectorCopy(c->fNextTransform->fPosition, c->fTransform->fPosition);
        }
    } else if (record) {
        // Undoes the bit set above: a launched character must follow its launch velocity, not its
        // animation. LeaveState restores the bits and the inertia.
        record->flags &= ~(PSF_ANIM_SPEED | PSF_ANIM_DIRECTION);
        record->inertia = t_inertiacutscene;
    }
}

void CPlayerStateCutScene::Frame(CPropPlayableCharacter* c)
{
    // A character attached to a parent counts as landed even with a standing time of 0.
    if (!ConversationPlaying() && m_landPending && (c->m_standingTime != 0.0f || c->fParent)) {
        SetDefaultAnim(c, c->m_basicAnimCRCs[PLAYERANIM_BREATHE], 0, 0.2f);
        PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAND], 0, 0, 0.12f, 1.0f, 0.3f);
        m_landPending = 0;
    }
    _TBBody* body = c->GetMainBody();
    if (m_hasLaunch && body) {
        // The launch is applied once, in the first frame that has a body, and gravity then shapes
        // the path.
        if (!m_launched) {
            bcBodySetVelocity(body, m_launchVelocity, BBODYSPACE_WORLD);
            m_launched = 1;
        } else if (c->m_standingTime == kJustLanded && body->velocity[1] <= 0.0f && c->m_pCurrentProperties) {
            float& inertia = c->m_pCurrentProperties->inertia;
            // Moves the inertia a tenth of the way back to the generic slot's value s: from 0.025
            // the result is 0.0225 + 0.1 s.
            inertia = inertia * 0.9f + g_GENERICSTATE_[PLAYERSLOT_CUTSCENE].properties.inertia * 0.1f;
        }
    } else if (body && (m_rootMotion || c->m_standingTime != 0.0f)) {
        // Keeps the body from drifting; on a parent the vertical speed is cleared too, so that
        // gravity does not pull the character off it.
        body->velocity[0] = body->velocity[2] = 0.0f;
        if (c->fParent)
            body->velocity[1] = 0.0f;
    }
    if (!c->m_inCutscene)
        c->RequestState(c->m_pBreatheState);
}

void CPlayerStateCutScene::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // A launch serves one cutscene only, so the flag must be set again before the next entry that
    // needs it.
    m_hasLaunch = 0;
    // The record is found by its slot, so the restore does not depend on where
    // m_pCurrentProperties points by now.
    if (SStatePhysicsProperties* record =
            c->m_pStateProperties ? &c->m_pStateProperties[PLAYERSLOT_CUTSCENE] : nullptr) {
        record->flags |= PSF_ANIM_SPEED | PSF_ANIM_DIRECTION;
        record->inertia = g_GENERICSTATE_[PLAYERSLOT_CUTSCENE].properties.inertia;
    }
    if (CPropGulpo* face = HeroFace(c))
        face->MorphWithCode(8);
    // Root motion is the default again, so a cutscene that wants none must clear this before each
    // entry.
    m_rootMotion = 1;
}
