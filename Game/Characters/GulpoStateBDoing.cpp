// The hero's launch off a bounce pad and his journey along its curve.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesBDoing.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CPropBDoing.h"
#include "Props/PlatformBody.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// In sixtieths of a second, as m_time adds up deltaT60ths: 10 is a sixth of a second.
constexpr float kHandOverTime = 10.0f;
constexpr float kPullBack = 0.2f;
constexpr float kJourneySpeedLimit = 1000000.0f;
constexpr float kNormalSpeedLimit = 10000.0f;
// Brings a raw stick value to about -1 to 1: 16380 becomes 0.5.
constexpr float kJourneyStickScale = 32760.0f;
constexpr int kJourneyStickX = 0, kJourneyStickY = 1;

// The limit is a field of the simulation, not of the hero's body, so it outlasts the state that
// set it. The jump raises it and the journey's LeaveState puts it back.
void SetSpeedLimit(CPropGulpo* hero, float limit)
{
    _TBBody* body = hero->GetMainBody();
    if (body && body->simulation)
        body->simulation->maxSpeed = limit;
}

// A missing channel reads as a centred stick.
float JourneyChannelValue(CPropGulpo* hero, int channel)
{
    const _TBIInputChannel* c = PadChannel(hero->m_pController, channel);
    return c ? float(c->value) : 0.0f;
}

}   // namespace

// Both states switch this on when entered and off when left. The journey has to switch it on
// again, because the jump's LeaveState puts the slow rates back at the hand-over.
void BDoingCameraValues(bool journey)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game || !game->m_pCameraManager)
        return;
    CCameraTuning& tuning = game->m_pCameraManager->m_tuning;
    tuning.m_riseFarRate = journey ? 8.0f : 0.01f;
    tuning.m_riseNearRate = journey ? 10.0f : 0.06f;
}

void SBDoingJourney::Start(CPropBDoing* pad)
{
    m_bAtEnd = 0;
    m_journeyT = 0.0f;
    m_journeyTime = 0.0f;
    // Without a pad both ends stay at the origin, so the delta is zero and the launch angle is 0.
    float start[4] = {0.0f, 0.0f, 0.0f, 1.0f}, end[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (pad) {
        pad->GetJourneyPosition(start, 0.0f);
        pad->GetJourneyPosition(end, pad->m_journeyLength);
    }
    bmVectorSet(m_journeyDelta, end[0] - start[0], end[1] - start[1], end[2] - start[2], 1.0f);
    // The horizontal length of the journey, replaced by 1 when zero so that the division below
    // holds. A delta of (300, 500, 400) gives 500 across, a ratio of 1 and an angle of 45 degrees,
    // so cosine and sine are both about 0.707.
    float across = std::sqrt(m_journeyDelta[0] * m_journeyDelta[0] + m_journeyDelta[2] * m_journeyDelta[2]);
    if (across == 0.0f)
        across = 1.0f;
    const float angle = std::atan(m_journeyDelta[1] / across);
    m_launchCos = std::cos(angle);
    m_launchSin = std::sin(angle);
}

// Moves the progress on by one step and gives the point to place the hero at. It changes only the
// journey's own fields; Place does the moving, so the body position read here is still the one
// from before the step.
void SBDoingJourney::Advance(CPropGulpo* hero, float* target)
{
    // 1. A time scale of 0 leaves the step unscaled.
    float dt = CFSystem::deltaTSeconds;
    // Dividing by the scale takes slow motion out of the hero's step: 0.01 seconds at a scale of
    // 0.5 becomes 0.02.
    if (hero->m_ignoreTimeScale && feSystem && feSystem->fTimeScale > 0.0f)
        dt /= feSystem->fTimeScale;
    // 2. to 4.
    m_journeyTime += dt;
    _TBBody* body = hero->GetMainBody();
    const float g = body && body->simulation ? body->simulation->gravity[1] * body->gravityScale : 0.0f;
    const float speed = m_pBDoing ? m_pBDoing->m_journeySpeed : 0.0f;
    const float across = speed * m_launchCos;
    // The progress is a distance along the curve, not a time, and grows by the length of the
    // flight velocity times the step. For a speed of 1000, cosine 0.8, sine 0.6 and g of 980, half
    // a second in gives 800 across and 600 - 490 = 110 up, a length of about 808; a step of 0.02
    // then adds about 16.
    const float up = speed * m_launchSin - g * m_journeyTime;
    m_journeyT += std::sqrt(across * across + up * up) * dt;
    // 5.
    bmVectorSet(target, 0.0f, 0.0f, 0.0f, 1.0f);
    if (m_pBDoing)
        m_pBDoing->GetJourneyPosition(target, m_journeyT);
    // Starts as the target itself, so without a body the blend below changes nothing.
    float at[4] = {target[0], target[1], target[2], 1.0f};
    if (body)
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
    // Holds the target back a fifth of the way toward the body: with the body at 50 and the curve
    // at 100, the result is 90.
    bmVectorLerp(target, target, at, kPullBack);
    target[3] = 1.0f;
}

void SBDoingJourney::Place(CPropGulpo* hero, const float* target)
{
    _TBBody* body = hero->GetMainBody();
    // 6.
    PlatformPlaceBody(body, target);
    // 7. Heading along the flight; a flight straight up keeps the heading.
    bmVectorSet(hero->m_stickDirection, m_journeyDelta[0], 0.0f, m_journeyDelta[2], 1.0f);
    // Heading 0 points along -z: a journey along +x gives a quarter turn.
    if (m_journeyDelta[0] != 0.0f || m_journeyDelta[2] != 0.0f)
        hero->m_heading = Aabs(std::atan2(m_journeyDelta[0], -m_journeyDelta[2]));
    if (!body || !hero->fTransform)
        return;
    float q[4], turned[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    const float turn = hero->m_pCurrentProperties ? hero->m_pCurrentProperties->turnSpeed : 0.0f;
    // The turn is limited by the elapsed time rather than done at once. Without a state record the
    // speed is 0 and the orientation stays as it is.
    bmQuatSlerpAtFixedSpeed(turned, hero->fTransform->fOrientation, q, turn * CFSystem::deltaT60ths);
    bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
}

// Takes over the hero's movement: the gravity factor goes to 0 and from here on Update puts him on
// the curve. The raised speed limit is not undone by this state's LeaveState, since the journey
// state still flies under it.
void CGulpoStateBDoingJump::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1. and 2.
    hero->m_gravityFactor = 0.0f;
    UseSlot(hero, GULPOSLOT_BDOINGJUMP);
    ClearDefaultAnim(hero, 0, 0.3f);
    PlayAnim(hero, bkStringLwrCRC("jumplaunch", 0), 0, 0, 0.0f, 1.0f, 0.3f);
    // 3.
    // The data is the prop the hero touched; anything but a pad gives a journey of nowhere.
    m_journey.m_pBDoing = dynamic_cast<CPropBDoing*>(static_cast<CPropObjectBase*>(data));
    if (_TBBody* body = hero->GetMainBody()) {
        // Drops whatever speed the hero arrived with, so it does not add to the movement along the
        // curve.
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    // Copied at entry, so Update can read it without testing for a pad.
    m_journey.m_bPadLetsPlayerAct = m_journey.m_pBDoing ? m_journey.m_pBDoing->m_bLetsPlayerAct : 0;
    // 4.
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(GULPOEYES_OPEN);
        face->SetMouthShape(GULPOMOUTH_HEADOPEN);
    }
    // 5. and 6.
    m_time = 0.0f;
    // Needs m_pBDoing set above, and resets the progress left from an earlier launch.
    m_journey.Start(m_journey.m_pBDoing);
    // 7. to 10.
    hero->m_standingTime = 0.0f;
    SetSpeedLimit(hero, kJourneySpeedLimit);
    hero->TrailActivate();
    BDoingCameraValues(true);
    if (m_journey.m_pBDoing && m_journey.m_pBDoing->m_bounceSound)
        hero->m_soundUser.PlaySound(m_journey.m_pBDoing->m_bounceSound, 255, 0);
}

int CGulpoStateBDoingJump::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    float target[4];
    // Advance has to run before Place, as it blends the target with the body's position before
    // this step.
    m_journey.Advance(hero, target);
    m_journey.Place(hero, target);
    // Tested before the time is added: at one sixtieth per update, m_time is 0 in the first update
    // and 11 in the twelfth, which hands over.
    if (m_time > kHandOverTime) {
        if (auto* journey = dynamic_cast<CGulpoStateBDoingJourney*>(hero->m_pStateBDoingJourney)) {
            // The whole journey is copied before the request, because the next state's EnterState
            // does not call Start; it goes on from this progress.
            journey->m_journey = m_journey;
            hero->RequestState(journey);
        }
    }
    m_time += CFSystem::deltaT60ths;
    if (m_journey.m_bPadLetsPlayerAct)
        hero->CheckActions();
    return 0;
}

void CGulpoStateBDoingJump::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->TrailOff();
    hero->m_gravityFactor = 1.0f;
    BDoingCameraValues(false);
}

// Leaves m_journey alone, so the jump must have filled it beforehand.
void CGulpoStateBDoingJourney::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_BDOINGJOURNEY);
    hero->m_gravityFactor = 0.0f;
    hero->m_standingTime = 0.0f;
    // Steer only adds to the offset, so each journey has to begin from zero.
    bmVectorSet(m_steerOffset, 0.0f, 0.0f, 0.0f, 1.0f);
    BDoingCameraValues(true);
}

void CGulpoStateBDoingJourney::Steer(CPropGulpo* hero)
{
    // Without a camera's axes, the world's: right along +x, forward along -z.
    const float x = JourneyChannelValue(hero, kJourneyStickX) / kJourneyStickScale;
    const float forward = -JourneyChannelValue(hero, kJourneyStickY) / kJourneyStickScale;
    // A diagonal of (1, 0, 1) is cut to length 1, about 0.71 on each axis; a smaller push keeps
    // its strength.
    float push[4] = {x, 0.0f, -forward, 1.0f};
    if (bmVectorLen(push) > 1.0f)
        bmVectorNorm(push, push);
    const float factor = m_journey.m_pBDoing ? m_journey.m_pBDoing->m_steerStrength : 0.0f;
    // The offset adds up from update to update and stays when the stick is let go: with a strength
    // of 5, ten updates of full push move the hero 50 units off the curve.
    for (int i = 0; i < 3; i++)
        m_steerOffset[i] += push[i] * factor;
}

// Works in two phases, told apart by m_bAtEnd. The first call turns the last movement along the
// curve into a real velocity and gives gravity back; later calls wait until the hero stops rising
// and then ask for the butt bounce.
void CGulpoStateBDoingJourney::AtEnd(CPropGulpo* hero, const float* before)
{
    _TBBody* body = hero->GetMainBody();
    if (!m_journey.m_bAtEnd) {
        // A frame of no time gives no velocity: the end waits for a frame with time.
        if (!(CFSystem::deltaTSeconds > 0.0f))
            return;
        m_journey.m_bAtEnd = 1;
        if (body) {
            float at[4], v[4];
            bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
            // The speed is the distance moved in this update over its time: 10 units in 0.02
            // seconds give 500 per second.
            for (int i = 0; i < 3; i++)
                v[i] = (at[i] - before[i]) / CFSystem::deltaTSeconds;
            v[3] = 1.0f;
            bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        }
        hero->m_gravityFactor = 1.0f;
        return;
    }
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    if (v[1] <= 0.0f) {
        hero->RequestState(hero->m_pStateButtBounce);
        m_journey.m_bAtEnd = 0;
    }
}

int CGulpoStateBDoingJourney::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    _TBBody* body = hero->GetMainBody();
    float before[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Read before Place moves the body, as AtEnd needs the difference between the two positions.
    if (body)
        bcBodyGetPosition(body, before, BBODYPOSREF_ROTATION);
    // 1.
    if (!m_journey.m_bAtEnd) {
        float target[4];
        m_journey.Advance(hero, target);
        if (m_journey.m_pBDoing && m_journey.m_pBDoing->m_canSteer) {
            Steer(hero);
            for (int i = 0; i < 3; i++)
                target[i] += m_steerOffset[i];
        }
        m_journey.Place(hero, target);
        // The node gets the target as well, in its next transform where it has one, so that it
        // agrees with the body just placed.
        CFTransform* placement = hero->fNextTransform ? hero->fNextTransform : hero->fTransform;
        if (placement)
            bmVectorCopy(placement->fPosition, target);
        const float rest[4] = {0.0f, 0.00001f, 0.0f, 1.0f};
        // The velocity fades by half per sixtieth of a second whatever the frame rate: one
        // sixtieth blends by 0.5, two by 0.75.
        if (body)
            bcBodyLerpToVelocity(body, rest, 1.0f - std::pow(0.5f, CFSystem::deltaT60ths));
    }
    // 2.
    if (hero->m_standingTime != 0.0f)
        hero->RequestState(hero->m_pLandingState);
    // 3.
    const float length = m_journey.m_pBDoing ? m_journey.m_pBDoing->m_journeyLength : 0.0f;
    // Without a pad the length is 0, so the end is reached in the first update. Past the end,
    // AtEnd is called again in later updates until the state changes.
    if (m_journey.m_journeyT >= length)
        AtEnd(hero, before);
    // 4.
    if (m_bPlayerActs)
        hero->CheckActions();
    // 5.
    if (hero->m_pLookAtInfo && hero->fTransform &&
        hero->fTransform->fPosition[1] < hero->m_pLookAtInfo->m_altitude.m_target)
        hero->m_pLookAtInfo->m_altitude.m_target = hero->fTransform->fPosition[1];
    return 0;
}

// Also ends what the jump began: the speed limit raised there is put back here.
void CGulpoStateBDoingJourney::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    SetSpeedLimit(hero, kNormalSpeedLimit);
    m_journey.m_bAtEnd = 0;
    hero->m_gravityFactor = 1.0f;
    BDoingCameraValues(false);
}
