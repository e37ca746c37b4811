// The grunt's booster flight and its two entry states. A flight to a point
// launches up and forward, cruises at 800 (at most 4 s), falls once there
// and lands on scenery, the hero or a moving platform; a flight along an
// entry spline starts at its first knot, follows its tangent banking with a
// trailing point, stops near its last knot and falls.
#include <cmath>

#include "Effects/CEffectManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CRoboticGrunt.h"
#include "Framework/Util/Homers.h"
#include "Props/CWorldNodeSpline.h"
#include "bActor/bActor.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

constexpr float kFlyBlend = 0.12f;
constexpr float kFlyLaunch = 700.0f;      // forward and upward at launch
constexpr float kFlyCruise = 800.0f;
// The cruise timer counts down from this, so at 800 units a second a cruise covers about 3200 at
// most before it turns into a fall.
constexpr float kFlyCruiseTime = 4.0f;
constexpr float kFlyFastBlendUntil = 3.9f;   // the first 0.1 s of cruise blend fast
// Shares of the gap between the body's velocity and the wanted one, scaled to the frame by
// CoveredFraction: 0.8 takes the wanted velocity almost at once, 0.05 gives a wide, slow curve.
constexpr float kFlyFastRate = 0.8f, kFlySlowRate = 0.05f, kFlySplineRate = 0.9f;
constexpr float kFlyArrived = 200.0f;
constexpr float kFlyFall = -300.0f;
constexpr float kFlyLagDrop = 100.0f;
// Tuning of the trailing point in Bank. At 60 frames a second the pull adds 37.5 to its speed each
// frame and the drag takes back about 16.7, so a steady pull gains about 20.8 a frame, up to 800.
constexpr float kFlyLagPull = 2250.0f, kFlyLagMax = 800.0f, kFlyLagDrag = 1000.0f, kFlyLagSettled = 5.0f;
constexpr float kFlyTurn = 0.1f;
constexpr float kFlyCooldown = 5.0f;   // seconds after a landing before the laser chase may hop again
constexpr float kFlyLoopNear = 50.0f, kFlyLoopFar = 5000.0f;
constexpr uint32_t kFlyExclusion = 0x80000;

void SetNoGravity(CAIBase* grunt, bool on)
{
    // Changes just the gravity bit and keeps the body's other flags; a grunt without a body is
    // left alone.
    if (_TBBody* body = grunt->fGetBody())
        body->flags = on ? body->flags | BBODYFLAG_NOGRAVITY : body->flags & ~uint32_t(BBODYFLAG_NOGRAVITY);
}

void PlayOnce(CAIBase* grunt, const char* name, float blend)
{
    grunt->PlayAnim(AICrc(name), FANIMLOOP_ONCE, 0, blend, 1.0f);
}

void PlayLooped(CAIBase* grunt, const char* name, float blend)
{
    grunt->PlayAnim(AICrc(name), FANIMLOOP_LOOP, 0, blend, 1.0f);
}

bool Playing(CAIBase* grunt, const char* name) { return grunt->IsAnimPlaying(AICrc(name)); }

// The world position of the grunt's "spine1" node, or its own position without one.
void SpinePosition(CAIBase* grunt, float* out)
{
    // The grunt's own position goes in first, so the result is usable when the actor, its instance
    // or the node is absent. The grunt must have a transform; both callers test for it beforehand.
    bmVectorCopy(out, grunt->fTransform->fPosition);
    _TBActorInstance* instance = grunt->fActorResource ? grunt->fActorResource->fInstance : nullptr;
    _TBActorNodeInstance* spine = instance ? grunt->fActorResource->FindNode(AICrc("spine1")) : nullptr;
    if (spine)
        baGetNodesWorldPosition(instance, spine, out, nullptr);
    out[3] = 1.0f;
}

// The grunt's collision node and its children keep out of (or back in) the exclusion group.
void ExcludeFromCollision(CAIBase* grunt, bool on)
{
    _TBBody* body = grunt->fGetBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, int(kFlyExclusion), on ? int(kFlyExclusion) : 0,
                                          1, 1);
}

}   // namespace

// The loop is created once here and not started: EnterState starts it for each flight and
// LeaveState stops it.
CAIGenericRoboticGruntFlyState::CAIGenericRoboticGruntFlyState(CRoboticGrunt* grunt)
{
    m_flyLoop = grunt->m_soundUser.CreateSoundPositional(AICrc("s_robo_fly_loop.wav"), 0, grunt->fTransform,
                                                        kFlyLoopNear, kFlyLoopFar, 255, 0xC8000000, unsigned(-1));
}

CAIGenericRoboticGruntFlyState::~CAIGenericRoboticGruntFlyState()
{
    StopBooster();
    if (m_flyLoop && m_flyLoop->IsActive())
        m_flyLoop->Stop();
}

void CAIGenericRoboticGruntFlyState::StopBooster()
{
    // The effect is kept as a handle and resolved at each use, because it may be gone by then. The
    // handle is cleared since one flight can come through here several times, for example in Fall
    // and again in LeaveState.
    CEffectManager* effects = AIEffects();
    if (CFWorldNodeEffect* booster = effects ? effects->Resolve(m_booster) : nullptr)
        effects->StopEffect(booster);
    m_booster = {};
}

// Without a transform nothing changes and no flight starts. The point may be null only when a
// spline is given, as it is copied straight away otherwise.
void CAIGenericRoboticGruntFlyState::EnterState(CRoboticGrunt* grunt, CWorldNodeSpline* spline, const float* point)
{
    if (!grunt->fTransform)
        return;
    // 1.
    m_pSpline = spline;
    if (!spline) {
        bmVectorCopy(m_target, point);
        PlayOnce(grunt, "boostlaunch", kFlyBlend);
        // From here the velocity set below has to move the grunt, not the animation; LeaveState
        // hands movement back to the animation.
        grunt->m_animDrivesMovement = 0;
        const float heading = AIHeadingTo(grunt->fTransform->fPosition, m_target);
        AIFaceHeading(grunt, heading);
        // Headings run from +z towards +x. Heading 0 gives (0, 700, 700), a climb at 45 degrees
        // with a speed of about 990.
        bmVectorSet(m_desiredVelocity, kFlyLaunch * std::sin(heading), kFlyLaunch, kFlyLaunch * std::cos(heading),
                    1.0f);
    }
    // 2.
    SetNoGravity(grunt, true);
    // For a point flight this phase lasts as long as the launch animation; for a spline flight it
    // lasts one update, which puts the grunt at the start of the curve.
    m_phase = LAUNCH;
    // 3.
    if (grunt->fActorResource)
        grunt->fActorResource->PreparePosition();
    float spine[4];
    SpinePosition(grunt, spine);
    // An earlier booster must stop before its handle is overwritten, or it could no longer be
    // reached to stop it.
    StopBooster();
    if (CEffectManager* effects = AIEffects())
        m_booster = effects->HandleOf(
            effects->StartEffect("FX_RoboGruntBooster", spine, bIdentityQuaternion, grunt, grunt->fSector));
    if (m_flyLoop)
        m_flyLoop->Start();
}

void CAIGenericRoboticGruntFlyState::Fall(CRoboticGrunt* grunt, bool stopBooster)
{
    // This velocity counts for point flights, which blend towards it in SteerToPoint. A spline
    // flight enters the fall from its stop phase without it and drops by gravity alone. Either way
    // the phase ends when Land is called or the flight is left.
    bmVectorSet(m_desiredVelocity, 0.0f, kFlyFall, 0.0f, 1.0f);
    SetNoGravity(grunt, false);
    if (stopBooster)
        StopBooster();
    PlayLooped(grunt, "enterfall", kFlyBlend);
    m_phase = FALLING;
}

void CAIGenericRoboticGruntFlyState::Update(CRoboticGrunt* grunt)
{
    if (m_phase == IDLE || !grunt->fTransform)
        return;
    const float* at = grunt->fTransform->fPosition;
    _TBBody* body = grunt->fGetBody();
    // 1.
    CEffectManager* effects = AIEffects();
    // Moves the booster along with the spine. Both the current and the next transform are written,
    // so the effect does not trail between two positions.
    if (CFWorldNodeEffect* booster = effects ? effects->Resolve(m_booster) : nullptr) {
        float spine[4];
        SpinePosition(grunt, spine);
        for (CFTransform* t : {booster->fTransform, booster->fNextTransform})
            if (t)
                bmVectorCopy(t->fPosition, spine);
    }
    // 2.
    switch (m_phase) {
    case LAUNCH:
        if (m_pSpline) {
            float start[4], tangent[4];
            m_pSpline->GetPointOnCurve(0.0f, start, 1);
            m_pSpline->GetTangentToPoint(0.0f, tangent);
            // The start direction is flattened so the grunt begins upright even where the spline
            // climbs or dives; a zero length is not normalised.
            tangent[1] = 0.0f;
            tangent[3] = 1.0f;
            if (bmVectorLen(tangent) > 0.0f)
                bmVectorNorm(tangent, tangent);
            float facing[4];
            bmDirectionToQuat(facing, tangent, 0.0f);
            for (CFTransform* t : {grunt->fTransform, grunt->fNextTransform}) {
                bmQuatCopy(t->fOrientation, facing);
            }
            bmVectorCopy(grunt->fNextTransform->fPosition, start);
            if (body) {
                // The body is moved along with the transform so that both agree on the new place,
                // and it is then stopped so that no earlier motion is carried into the flight.
                bcBodySetPosition(body, start, BBODYPOSREF_ROTATION, 1, 1);
                bcBodySetOrientation(body, facing, BBODYPOSREF_ROTATION);
            }
            AIStopBody(grunt);
            PlayLooped(grunt, "enterfly", 0.0f);
            bmVectorSet(m_lagVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
            // The trailing point starts at rest exactly where Bank wants it, 100 below the grunt,
            // so the flight begins without a tilt.
            bmVectorSet(m_lagPoint, start[0], start[1] - kFlyLagDrop, start[2], 1.0f);
            m_banking = 1;
            m_phase = CRUISE;
        } else if (!Playing(grunt, "boostlaunch")) {
            PlayLooped(grunt, "boost", kFlyBlend);
            AIStopBody(grunt);
            const float heading = AIFacingHeading(grunt->fTransform->fOrientation);
            // The cruise starts level along the way the grunt faces now, which HeadFor may have
            // turned during the launch; the cruise phase then bends it towards the target.
            bmVectorSet(m_desiredVelocity, kFlyCruise * std::sin(heading), 0.0f, kFlyCruise * std::cos(heading), 1.0f);
            m_phase = CRUISE;
            m_cruiseTimer = kFlyCruiseTime;
        }
        break;
    case CRUISE:
        if (m_pSpline) {
            float closest[4], tangent[4], last[4];
            const float t = m_pSpline->GetClosestPoint(closest, const_cast<float*>(at), 0.0f, GETPOINT_RESOLUTION_MEDIUM);
            // A negative curve parameter is replaced by the start of the spline, so there is a
            // tangent to follow in any case.
            m_pSpline->GetTangentToPoint(t < 0.0f ? 0.0f : t, tangent);
            tangent[3] = 1.0f;
            if (bmVectorLen(tangent) > 0.0f)
                bmVectorScaleToLength(m_desiredVelocity, tangent, kFlyCruise);
            if (body)
                bcBodyLerpToVelocity(body, m_desiredVelocity, CoveredFraction(kFlySplineRate, CFSystem::deltaT60ths));
            m_pSpline->GetPointOnCurve(m_pSpline->GetMaxT(), last, 1);
            // Only the flat distance to the last point counts, not the progress along the curve,
            // so a spline that comes within 200 of its end earlier on stops there.
            if (AIFlatDistance(at, last) < kFlyArrived) {
                AIStopBody(grunt);
                m_phase = SPLINE_END;
                StopBooster();
            }
            m_heading = std::atan2(tangent[0], tangent[2]);
            Bank(grunt);
        } else {
            grunt->CalcLookAhead();
            float offset[4] = {m_target[0] - at[0], -0.5f * (m_target[1] - at[1]), m_target[2] - at[2], 1.0f};
            if (bmVectorLen(offset) > 0.0f)
                bmVectorScaleToLength(m_desiredVelocity, offset, kFlyCruise);
            m_cruiseTimer -= CFSystem::deltaTSeconds;
            // Height is ignored, so hovering above the target counts as arrived. The timer ends a
            // cruise that cannot reach its target.
            if (AIFlatDistance(at, m_target) < kFlyArrived || m_cruiseTimer <= 0.0f)
                Fall(grunt, true);
        }
        break;
    case SPLINE_END:
        m_phase = STOPPING;
        PlayOnce(grunt, "enterstop", kFlyBlend);
        // The grunt collides again from here, before it falls, since it is a collision that makes
        // it land.
        ExcludeFromCollision(grunt, false);
        Bank(grunt);
        break;
    case STOPPING:
        // Gravity stays off until the stop animation has ended, so the grunt hovers through it and
        // then drops.
        if (!Playing(grunt, "enterstop")) {
            SetNoGravity(grunt, false);
            PlayLooped(grunt, "enterfall", kFlyBlend);
            m_phase = FALLING;
        }
        break;
    case LANDING:
        // Each kind of flight waits for the animation that Land chose for it, so the names here
        // and there must match. Only a point flight starts the cooldown.
        if (m_pSpline && !Playing(grunt, "enterland")) {
            m_phase = IDLE;
            grunt->RequestState(grunt->m_pChaseState);
        } else if (!m_pSpline && !Playing(grunt, "boostland")) {
            PlayLooped(grunt, "block", kFlyBlend);
            m_phase = IDLE;
            grunt->RequestState(grunt->m_pChaseState);
            grunt->m_flightCooldown = kFlyCooldown;
        }
        break;
    default:   // falling: waits for Land
        break;
    }
    // 3.
    if (!m_pSpline && m_phase != IDLE)
        SteerToPoint(grunt);
}

void CAIGenericRoboticGruntFlyState::SteerToPoint(CRoboticGrunt* grunt)
{
    // The slow rate applies only to a cruise whose timer is below 3.9; launch, fall and landing
    // use the fast one. A fall begun in the same update therefore turns the velocity downwards at
    // once.
    const float rate = m_phase == CRUISE && m_cruiseTimer < kFlyFastBlendUntil ? kFlySlowRate : kFlyFastRate;
    if (_TBBody* body = grunt->fGetBody())
        bcBodyLerpToVelocity(body, m_desiredVelocity, CoveredFraction(rate, CFSystem::deltaT60ths));
    if (m_phase == LAUNCH || m_phase == CRUISE)
        grunt->HeadFor(m_target, false);
    else if (CPropPlayableCharacter* player = EnemyPlayer(); player && player->fTransform) {
        AIFacePoint(grunt, player->fTransform->fPosition);
    }
    // A correction at the outline ends the cruise in a fall; the booster burns on until the flight is left.
    if (grunt->KeepInBounds() && m_phase == CRUISE)
        Fall(grunt, false);
}

// Tilts the grunt like the top of a pendulum: a point is drawn towards the spot 100 below it, lags
// behind in turns and climbs, and the line from that point up to the grunt becomes its up
// direction.
void CAIGenericRoboticGruntFlyState::Bank(CRoboticGrunt* grunt)
{
    const float dt = CFSystem::deltaTSeconds;
    const float* at = grunt->fTransform->fPosition;
    const float p[4] = {at[0], at[1] - kFlyLagDrop, at[2], 1.0f};
    float d[4] = {p[0] - m_lagPoint[0], p[1] - m_lagPoint[1], p[2] - m_lagPoint[2], 1.0f};
    const float offset = bmVectorLen(d);
    if (offset > 0.0f) {
        float pull[4];
        bmVectorScaleToLength(pull, d, kFlyLagPull * dt);
        for (int i = 0; i < 3; i++)
            m_lagVelocity[i] += pull[i];
        if (bmVectorLen(m_lagVelocity) > kFlyLagMax)
            bmVectorScaleToLength(m_lagVelocity, kFlyLagMax);
    }
    const float speed = bmVectorLen(m_lagVelocity), drag = kFlyLagDrag * dt;
    // Drag may stop the point but not reverse it: a speed below this frame's drag becomes zero.
    if (speed > drag)
        bmVectorScaleToLength(m_lagVelocity, speed - drag);
    else
        bmVectorSet(m_lagVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; i++)
        m_lagPoint[i] += m_lagVelocity[i] * dt;
    // Once the point is both slow and near it snaps into place, and the grunt gets its normal turn
    // speed back instead of a written orientation.
    if (bmVectorLen(m_lagVelocity) <= kFlyLagSettled && offset <= kFlyLagSettled) {
        bmVectorSet(m_lagVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
        bmVectorCopy(m_lagPoint, p);
        m_banking = 0;
        grunt->m_turnSpeed = kFlyTurn;
        return;
    }
    m_banking = 1;
    float u[4] = {at[0] - m_lagPoint[0], at[1] - m_lagPoint[1], at[2] - m_lagPoint[2], 1.0f};
    if (bmVectorLen(u) > 0.0f)
        bmVectorNorm(u, u);
    // With the point straight below, u is (0, 1, 0): the direction is (0, 0, 1) with no roll, and
    // only the turn by the heading about u remains. A sideways lag gives u an x part, which serves
    // as the roll angle.
    const float tiltAxis[4] = {0.0f, -u[2], u[1], 1.0f};
    const float rotation[4] = {u[0], u[1], u[2], m_heading};
    float tilt[4], turn[4];
    bmDirectionToQuat(tilt, tiltAxis, u[0]);
    bmRotationToQuat(turn, rotation);
    bmQuatMultiply(grunt->fNextTransform->fOrientation, tilt, turn);
    // With normal turning left on, the grunt's own steering would work against the orientation
    // just written.
    grunt->m_turnSpeed = 0.0f;
}

void CAIGenericRoboticGruntFlyState::Land(CRoboticGrunt* grunt)
{
    PlayOnce(grunt, m_pSpline ? "enterland" : "boostland", kFlyBlend);
    SetNoGravity(grunt, false);
    m_phase = LANDING;
}

// May be called in any phase. It restores the turn speed, which Bank may have left at 0, and puts
// out a booster still burning after a fall at the outline. A flight cut short here starts no
// cooldown.
void CAIGenericRoboticGruntFlyState::LeaveState(CRoboticGrunt* grunt)
{
    m_phase = IDLE;
    SetNoGravity(grunt, false);
    grunt->m_turnSpeed = kFlyTurn;
    m_pSpline = nullptr;
    grunt->m_animDrivesMovement = 1;
    StopBooster();
    if (m_flyLoop && m_flyLoop->IsActive())
        m_flyLoop->Stop();
}

// The entry states.

void CAIRoboticGruntFlyState::EnterState(void* owner, void* data)
{
    CAIEntryState::EnterState(owner, data);
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    // Without a spline or a controller the grunt goes straight to the chase, and its collision
    // groups are left as they are.
    if (!grunt->m_pEntrySpline || !grunt->m_pFlight) {
        grunt->RequestState(grunt->m_pChaseState);
        return;
    }
    ExcludeFromCollision(grunt, true);
    grunt->m_pFlight->EnterState(grunt, grunt->m_pEntrySpline, nullptr);
}

int CAIRoboticGruntFlyState::Update(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    if (grunt->m_pFlight)
        grunt->m_pFlight->Update(grunt);
    CAIEntryState::Update(owner);
    return 0;
}

void CAIRoboticGruntFlyState::LeaveState(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    CAIEntryState::LeaveState(owner);
    // Repeated here because the entry may be left before the flight reaches the end of its spline,
    // where collision normally comes back.
    ExcludeFromCollision(grunt, false);
    if (grunt->m_pFlight)
        grunt->m_pFlight->LeaveState(grunt);
}

void CAIRoboticGruntLaunchedState::EnterState(void* owner, void* data)
{
    m_pOwner->m_animDrivesMovement = 0;
    // Update takes any value other than zero as ground contact, so a time left from before the
    // throw would start the patrol at once.
    m_pOwner->m_standingTime = 0.0f;
    PlayOnce(m_pOwner, "enterfall", 0.0f);
    CAIEntryState::EnterState(owner, data);
}

int CAIRoboticGruntLaunchedState::Update(void* owner)
{
    CAIEntryState::Update(owner);
    // The base update runs first, and the patrol is requested as soon as some standing time has
    // been counted.
    if (m_pOwner->m_standingTime != 0.0f)
        m_pOwner->RequestState(m_pOwner->m_pPatrolState);
    return 0;
}

void CAIRoboticGruntLaunchedState::LeaveState(void* owner)
{
    m_pOwner->m_animDrivesMovement = 1;
    CAIEntryState::LeaveState(owner);
    m_pOwner->m_reportFlags |= PROPFLAG_LAUNCHED;
}
