// The hero's choice of the next state from the pad: once a frame, from the
// current state's Update, the first matching case of the current state asks
// for the next one. Each request ends the choice, granted or refused, except
// where a step goes on (the electric attack, the pull-up, a jump asked for
// while butt-bouncing, a fall toward a ledge from the bounce pad). A refused
// request changes nothing; the climb test from a ledge lowers the hero by 50
// and raises him back unless the climb is taken.
#include <cmath>
#include <cstdlib>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStates.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

float g_ENTER_WALL_KICK_SLIDE_VEL = 500.0f;
float g_WallSlideCutOutSpeed = -280.0f;

namespace {

// The logical controls CheckActions reads (entries of g_playerControls).
enum : int {
    CONTROL_JUMP = 0,
    CONTROL_LEDGEJUMP = 2,
    CONTROL_LEDGEDROP = 3,
    CONTROL_CLIMBDROP = 4,
    CONTROL_BUTTBOUNCE = 5,
    CONTROL_REVROLL = 6,
    CONTROL_WALLKICK = 8,
    CONTROL_PUNCH = 11,
    CONTROL_CLIMBKICK = 13,
};

constexpr uint32_t kLedgeBits = LEDGE_LEVEL | LEDGE_UNEVEN;
constexpr float kLedgeGroundTime = 5.0f;
constexpr float kPushIntoWall = -0.9f;
constexpr float kShuffleAlong = 0.7f;
constexpr float kClimbFromLedgeDrop = 50.0f;
constexpr float kStickFull = 32760.0f;
constexpr float kActionStickThreshold = 0.3f;
constexpr float kWallKickButtBounceTime = 10.0f;
constexpr int kRevRollSliding = 2;

// Entry data: constants that outlive every request.
const int kData[4] = {0, 1, 2, 3};
void* Data(int n) { return const_cast<int*>(&kData[n]); }

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool FadeDone()
{
    const CMode_Game* game = CMode_Game::Get();
    return !game || game->FadeFinished();
}

}   // namespace

// One frame of the choice; the helpers read the pad and the hero.
class CGulpoActions {
public:
    explicit CGulpoActions(CPropGulpo* hero) : h(hero)
    {
        const _TBIInputChannel* x = PadChannel(h->m_pController, CONTROLLERCHANNEL_STICK1X);
        const _TBIInputChannel* y = PadChannel(h->m_pController, CONTROLLERCHANNEL_STICK1Y);
        stickX = x ? float(x->value) : 0.0f;
        stickY = y ? float(y->value) : 0.0f;
    }

    void Run();

private:
    bool Pressed(int control) const
    {
        const _TBIInputChannel* c = PadChannel(h->m_pController, g_playerControls[control]);
        return c && c->pressed != 0;
    }
    bool In(const CState* state) const { return h->InState(state); }
    bool Request(CState* state, void* data = nullptr) { return h->RequestState(state, data); }
    bool CanJump() const { return h->m_standingTime != 0.0f && !h->m_onSteepSlope; }
    uint32_t LedgeBits() const { return h->m_ledgeFlags & kLedgeBits; }
    // Standing on a node of a class (the last standing report's).
    bool StandingOnNode() const { return h->m_standingTime != 0.0f && h->m_standingOnClass != EFEntityClassId(0); }

    // Ledge grab, else the climb when a climbable wall is in reach; whether either was asked for.
    bool LedgeOrClimb()
    {
        if (LedgeBits()) {
            Request(h->m_pStateLedgeGrab, &h->m_ledgePoint);
            return true;
        }
        if (h->m_ledgeFlags & LEDGE_CLIMB) {
            Request(h->m_pStateClimbBreathe);
            return true;
        }
        return false;
    }
    // Slides along the kickable wall when fast enough (strict: not falling fast), else kicks on the
    // button; whether either was asked for.
    bool WallSlide(bool strict)
    {
        if (!h->m_canWallKick)
            return false;
        _TBBody* body = h->GetMainBody();
        float along[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (body)
            h->RemoveSidewaysComponent(along, body->velocity, h->m_wallContactNormal);
        const float speed = std::sqrt(Dot3(along, along));
        if (speed > g_ENTER_WALL_KICK_SLIDE_VEL && (!strict || (body && body->velocity[1] > g_WallSlideCutOutSpeed)))
            Request(h->m_pStateWallKick, Data(0));
        else if (Pressed(CONTROL_WALLKICK))
            Request(h->m_pStateWallKick, Data(1));
        else
            return false;
        return true;
    }
    void Roll(int data)
    {
        if (h->m_pRevRollPlate)
            Request(h->m_pStateStaticRevRoll);
        else
            Request(h->m_pStateRevRoll, Data(data));
    }
    // Punch, or with the electric pill the attack (and the caller goes on); whether it punched.
    bool PunchOrAttack()
    {
        if (h->m_pillType != GULPO_PILL_ELECTRIC) {
            Request(h->m_pStatePunch);
            return true;
        }
        h->ElectricAttackStart();
        return false;
    }

    void OnTheGround();
    void Hanging();
    void ClimbFromLedge();
    void Shuffling();
    void OnTheWall();
    void ClimbShuffling();

    CPropGulpo* h;
    float stickX, stickY;
};

void CGulpoActions::Run()
{
    if (In(h->m_pBreatheState) || In(h->m_pWalkState) || In(h->m_pRunState))
        OnTheGround();
    else if (In(h->m_pStateGenericJump) || In(h->m_pStateLedgeGrabJump)) {
        if (!LedgeBits() && WallSlide(false))
            return;
        if (Pressed(CONTROL_BUTTBOUNCE))
            Request(h->m_pStateButtBounce);
    } else if (In(h->m_pFallingState)) {
        if (LedgeOrClimb() || WallSlide(true))
            return;
        if (Pressed(CONTROL_BUTTBOUNCE))
            Request(h->m_pStateButtBounce);
    } else if (In(h->m_pStateLedgeGrab))
        Hanging();
    else if (In(h->m_pStateLedgeGrabShuffle))
        Shuffling();
    else if (In(h->m_pLandingState)) {
        if (Pressed(CONTROL_JUMP) && CanJump() && FadeDone()) {
            Request(h->m_pStateGenericJump);
            return;
        }
        if (Pressed(CONTROL_PUNCH) && PunchOrAttack())
            return;
        if (Pressed(CONTROL_REVROLL))
            Roll(1);
    } else if (In(h->m_pStateButtBounce)) {
        if (Pressed(CONTROL_JUMP))
            Request(h->m_pStateGenericJump);
        if (!LedgeOrClimb())
            WallSlide(true);
    } else if (In(h->m_pStateBDoingJump)) {
        if (h->CheckToSeeIfPlayerCanLedgeGrab(0, nullptr, 1, 0))
            Request(h->m_pFallingState);
        if (!LedgeOrClimb())
            WallSlide(true);
    } else if (In(h->m_pStateClimbBreathe))
        OnTheWall();
    else if (In(h->m_pStateClimbShuffle))
        ClimbShuffling();
    else if (In(h->m_pStatePoleJump)) {
        if (LedgeOrClimb())
            return;
        if (Pressed(CONTROL_BUTTBOUNCE))
            Request(h->m_pStateButtBounce);
        else
            WallSlide(false);
    } else if (In(h->m_pStateWallKick)) {
        if (LedgeBits())
            Request(h->m_pStateLedgeGrab, &h->m_ledgePoint);
        else if (Pressed(CONTROL_BUTTBOUNCE) &&
                 static_cast<CGulpoStateWallKick*>(h->m_pStateWallKick)->m_timer > kWallKickButtBounceTime)
            Request(h->m_pStateButtBounce);
    } else if (In(h->m_pStateRevRoll)) {
        if (Pressed(CONTROL_PUNCH))
            Request(h->m_pStatePunch);
        else if (static_cast<CGulpoStateRevRoll*>(h->m_pStateRevRoll)->m_phase == kRevRollSliding &&
                 Pressed(CONTROL_JUMP) && CanJump())
            Request(h->m_pStateGenericJump);
    } else if (In(h->m_pStatePunch)) {
        if (Pressed(CONTROL_JUMP) && CanJump())
            Request(h->m_pStateGenericJump);
        else if (Pressed(CONTROL_REVROLL))
            Roll(1);
    } else if (In(h->m_pStateSkidRoll)) {
        if (Pressed(CONTROL_JUMP) && StandingOnNode() && !h->m_onSteepSlope)
            Request(h->m_pStateJumpFromSlopeRoll);
        else if (Pressed(CONTROL_REVROLL))
            Roll(1);
    }
}

void CGulpoActions::OnTheGround()
{
    if (h->m_standingTime < kLedgeGroundTime && LedgeBits()) {
        Request(h->m_pStateLedgeGrab, &h->m_ledgePoint);
        return;
    }
    if ((h->m_ledgeFlags & LEDGE_CLIMB) && !In(h->m_pBreatheState)) {
        Request(h->m_pStateClimbBreathe);
        return;
    }
    if (Pressed(CONTROL_JUMP)) {
        if (CanJump() && FadeDone())
            Request(h->m_pStateGenericJump);
        return;
    }
    if (Pressed(CONTROL_REVROLL)) {
        Roll(0);
        return;
    }
    if (Pressed(CONTROL_PUNCH) && PunchOrAttack())
        return;
    if (h->CheckBreatheWalkRun())
        return;
    if (h->StartedFalling())
        Request(h->m_pFallingState);
}

void CGulpoActions::Hanging()
{
    auto* grab = static_cast<CPlayerStateLedgeGrab*>(h->m_pStateLedgeGrab);
    if (Dot3(grab->m_ledgeNormal, h->m_stickDirection) < kPushIntoWall)
        grab->PullUp(h);
    const float along = LedgeBits() == LEDGE_LEVEL ? Dot3(grab->m_ledgeSide, h->m_stickDirection) : 0.0f;
    if (Pressed(CONTROL_LEDGEJUMP))
        Request(h->m_pStateLedgeGrabJump);
    else if (Pressed(CONTROL_LEDGEDROP))
        Request(h->m_pStateLedgeGrabDrop);
    else if (along < -kShuffleAlong)
        Request(h->m_pStateLedgeGrabShuffle, Data(0));
    else if (along > kShuffleAlong)
        Request(h->m_pStateLedgeGrabShuffle, Data(1));
    else
        ClimbFromLedge();
}

// Onto a climbing wall below the ledge: the stick pulled back and a climbable wall 50 lower.
void CGulpoActions::ClimbFromLedge()
{
    if (!h->fTransform)
        return;
    h->fTransform->fPosition[1] -= kClimbFromLedgeDrop;
    if (h->CheckToSeeIfGulpoCanWallClimb() && (h->m_rayHitSurface & SURFACE_CLIMBABLE) &&
        stickY / kStickFull > PLAYER_WALK_THRESHOLD) {
        SetDefaultAnim(h, bkStringLwrCRC("climbbreathe", 0), 0, 0.2f);
        if (Request(h->m_pStateClimbShuffle, Data(1)))
            return;
    }
    // Refused or no wall: back at the ledge, as the test found him.
    h->fTransform->fPosition[1] += kClimbFromLedgeDrop;
}

void CGulpoActions::Shuffling()
{
    auto* grab = static_cast<CPlayerStateLedgeGrab*>(h->m_pStateLedgeGrab);
    const float along = Dot3(grab->m_ledgeSide, h->m_stickDirection);
    if (along > -kShuffleAlong && along < kShuffleAlong)
        Request(h->m_pStateLedgeGrab, &h->m_ledgePoint);
    else if (Pressed(CONTROL_LEDGEJUMP))
        Request(h->m_pStateGenericJump);
    else if (Pressed(CONTROL_LEDGEDROP))
        Request(h->m_pStateLedgeGrabDrop);
}

void CGulpoActions::OnTheWall()
{
    if (Pressed(CONTROL_CLIMBKICK))
        Request(h->m_pStateWallKick, Data(1));
    else if (Pressed(CONTROL_CLIMBDROP))
        Request(h->m_pStateLedgeGrabDrop);
    else if (h->StickMagnitude() > kActionStickThreshold) {
        if (std::fabs(stickX) > std::fabs(stickY)) {
            if (stickX < -kActionStickThreshold)
                Request(h->m_pStateClimbShuffle, Data(2));
            else if (stickX > kActionStickThreshold)
                Request(h->m_pStateClimbShuffle, Data(3));
        } else if (stickY < 0.0f)
            Request(h->m_pStateClimbShuffle, Data(0));
        else if (stickY > 0.0f)
            Request(h->m_pStateClimbShuffle, Data(1));
    }
}

void CGulpoActions::ClimbShuffling()
{
    if (Pressed(CONTROL_CLIMBKICK)) {
        Request(h->m_pStateWallKick, Data(1));
        return;
    }
    if (Pressed(CONTROL_CLIMBDROP)) {
        Request(h->m_pStateLedgeGrabDrop);
        return;
    }
    const float x = stickX, y = stickY, t = kActionStickThreshold;
    const bool xDominant = std::fabs(x) > std::fabs(y), yDominant = std::fabs(y) > std::fabs(x);
    bool released = false;
    switch (static_cast<CGulpoStateClimbShuffle*>(h->m_pStateClimbShuffle)->m_direction) {
    case 0: released = y > -t || xDominant; break;
    case 1: released = y < t || xDominant; break;
    case 2: released = x > -t || yDominant; break;
    case 3: released = x < t || yDominant; break;
    default: break;
    }
    if (released)
        Request(h->m_pStateClimbBreathe);
}

void CPropGulpo::CheckActions()
{
    // Inert while inactive, and until the face's head has its actor (never without an attachment manager).
    if (m_inactive || !m_pAttachmentManager || !m_pAttachmentManager->HeadReady())
        return;
    CGulpoActions(this).Run();
}
