/*
 * Drives a rival round its own spline through three states: ready, roll and finished. Update first
 * measures the lead over the local racer on the manager's track and derives m_close from it, then
 * runs the hit cooldown, the trail and the base update. The roll state reads the lead and m_close
 * to choose a speed, and turns that speed into a velocity along the spline. Bumps arrive through
 * CollidedWithGulpo, which lowers the health, boosts the roll or ends the race. Until the last
 * fixup pass has linked a manager, and while that manager is idle, Update does nothing.
 */
#include "MiniGames/CPropRaceFiend.h"

#include <cmath>
#include <cstring>

#include "Effects/CMunTrail.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/CRaceManager.h"
#include "MiniGames/MazeActors.h"
#include "MiniGames/RaceActors.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

float s_raceFiendStandardMaxSpeed = 3000.0f;
float s_raceFiendStandardBaseSpeed = 2500.0f;
float s_raceFiendBoostSpeed = 4000.0f;
float s_raceFiendMaxRollAnimSpeed = 2048.0f;
float s_raceFiendSnapBackDist = 2000.0f;
// Speed gained per second: going from the base 2500 to the boost 4000 takes 1.5 s.
float s_accelSpeed = 1000.0f;
float s_deccelSpeed = 500.0f;
float s_distanceAheadForMaxCatchUp = 10000.0f;
float s_distanceToPrefer = 2000.0f;
float s_raceFiendHealthHit = 33.333332f;

namespace {

constexpr float kFullHealth = 100.0f;
constexpr float kHitCooldown = 1.0f;
constexpr float kReadySeconds = 2.5f;
constexpr uint32_t kActorAlwaysDirty = 0x3C000000;
constexpr float kPi = 3.14159265f;
const float kTrailHead[4] = {1.0f, 0.0f, 0.0f, 0.5f};

uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }

// Turns the rival toward its spline's tangent at the closest point and stops it across the ground.
void HoldOnSpline(CPropRaceFiend* rival)
{
    float point[4], tangent[4];
    const float t = RaceClosestPoint(rival->m_pSpline, RaceBodyPosition(rival), point);
    RaceFlatTangent(rival->m_pSpline, t, 1.0f, tangent);
    RaceTurnToward(rival, tangent, RACE_TURN_SPEED);
    RaceSetFlatVelocity(rival, 0.0f, 0.0f);
}

}   // namespace

CPropRaceFiend::CPropRaceFiend() { m_pTrail = new ("File", 0, BALLOC_GAME) CMunTrail; }

CPropRaceFiend::~CPropRaceFiend()
{
    DeleteStates();
    delete m_pTrail;
}

void CPropRaceFiend::DeleteStates()
{
    // The queue is flushed first so that no pending request still points at a deleted state. The
    // pointers are nulled because both PreShutdown and the destructor come through here.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    for (CState** state : {&m_pReadyState, &m_pRollState, &m_pFinishedState}) {
        delete *state;
        *state = nullptr;
    }
}

CFActorResource* CPropRaceFiend::CreateActorResource(unsigned int packageCrc, char* name)
{
    fAnimationCount = 11;
    return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, fAnimationCount);
}

void CPropRaceFiend::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    // The check on m_pReadyState keeps a repeated first pass from allocating the states again.
    if (pass == fFirstFixupPassNumber && !m_pReadyState) {
        m_pReadyState = new ("File", 0, BALLOC_GAME) CRaceFiendStateReady;
        m_pRollState = new ("File", 0, BALLOC_GAME) CRaceFiendStateRoll;
        m_pFinishedState = new ("File", 0, BALLOC_GAME) CRaceFiendStateFinished;
    }
    if (pass != fLastFixupPassNumber)
        return;
    // Initialise puts the rival back at this position, so it is taken once, on the last pass.
    if (fTransform)
        std::memcpy(m_startPosition, fTransform->fPosition, sizeof m_startPosition);
    if (fActorResource)
        fActorResource->fActorFlags |= kActorAlwaysDirty;
    if (m_pTrail)
        m_pTrail->SetHeadAndTailColours(kTrailHead, g_raceTrailTail);
    // Only nodes of the right kinds are taken: otherwise the rival waits without a spline or manager.
    const auto* fiend = dynamic_cast<const CECRaceFiend*>(fEntityClass);
    m_pSpline = fiend ? dynamic_cast<CWorldNodeSpline*>(fiend->fTrackSpline.node) : nullptr;
    m_pManager = fiend ? dynamic_cast<CRaceManager*>(fiend->fPartner.node) : nullptr;
    // The manager gets a pointer back to the rival; PreShutdown clears it again, but only if it
    // still points at this one.
    if (m_pManager)
        m_pManager->m_pRival = this;
    if (CAnimTreeActorResource* actor = RaceActor(this))
        actor->SetDefaultAnim(Crc("breathe"), 1, 0.2f);
}

void CPropRaceFiend::PreShutdown(int pass)
{
    CPropCharacter::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    if (m_pManager && m_pManager->m_pRival == this)
        m_pManager->m_pRival = nullptr;
    delete m_pTrail;
    // Nulling the trail keeps the destructor from deleting it a second time.
    m_pTrail = nullptr;
    DeleteStates();
}

void CPropRaceFiend::Request(CState* state)
{
    if (state && m_pStateManager)
        m_pStateManager->RequestStateChange(state, false, false, nullptr, false);
}

bool CPropRaceFiend::InState(const CState* state) const
{
    // A null state never matches, even when the manager has no current state.
    return state && m_pStateManager && m_pStateManager->CurrentState() == state;
}

void CPropRaceFiend::Initialise()
{
    MazePlace(this, m_startPosition);
    Request(m_pReadyState);
    m_initialised = 1;
    m_health = kFullHealth;
    m_hitCooldown = 0.0f;
    m_distanceAhead = 0.0f;
    m_close = 1;
    if (m_pTrail)
        m_pTrail->Activate();
}

void CPropRaceFiend::Update()
{
    if (!m_pManager || m_pManager->m_state == RACESTATE_IDLE)
        return;
    // 1.
    if (!m_initialised)
        Initialise();
    // 2.
    CalculateDistanceAheadOfPlayer();
    // 3.
    m_close = m_distanceAhead < m_pManager->m_trackLength * 0.5f ? 1 : 0;
    // 4.
    if (m_close && m_hitCooldown != 0.0f)
        m_hitCooldown -= CFSystem::deltaTSeconds;
    // 5.
    if (m_pTrail)
        m_pTrail->Update(RaceBodyPosition(this));
    CPropCharacter::Update();
}

void CPropRaceFiend::Render_Foreground(TFRoomViewInfo* view)
{
    CPropCharacter::Render_Foreground(view);
    if (m_pTrail)
        m_pTrail->Draw();
}

void CPropRaceFiend::CalculateDistanceAheadOfPlayer()
{
    // Both positions are projected onto the manager's track rather than the rival's own spline, so
    // that their parameters can be compared.
    CWorldNodeSpline* track = m_pManager ? m_pManager->m_pTrack : nullptr;
    const int local = m_pManager ? m_pManager->m_localRacer : 0;
    CPropRaceGulpo* racer = m_pManager && local >= 0 && local < RACE_MAX_RACERS ? m_pManager->m_pRacers[local] : nullptr;
    // Without a racer or a usable track the last lead is kept; the test on maxT also prevents a
    // division by zero below.
    const float maxT = track ? track->GetMaxT() : 0.0f;
    if (!racer || !(maxT > 0.0f))
        return;
    float point[4];
    const float a = RaceClosestPoint(track, RaceBodyPosition(this), point);
    const float b = RaceClosestPoint(track, RaceBodyPosition(racer), point);
    float d = a - b;
    // A negative difference wraps round the lap. With maxT 40, the rival at 2 and the racer at 38
    // give -36 + 40 = 4, which is a lead of 2000 on a track 20000 long. A rival just behind, at
    // 37, gives 39, or 19500: more than half a lap, so not close.
    if (d < 0.0f)
        d += maxT;
    m_distanceAhead = d * m_pManager->m_trackLength / maxT;
}

void CPropRaceFiend::CollidedWithGulpo()
{
    // 1.
    if (m_hitCooldown > 0.0f)
        return;
    // 2.
    m_health -= s_raceFiendHealthHit;
    // Further bumps are ignored for a second of close racing, so one long contact does not count
    // on each update.
    m_hitCooldown = kHitCooldown;
    // 3.
    if (m_health > 0.0f) {
        // A bump outside the roll state still costs health but gives no boost.
        if (InState(m_pRollState))
            static_cast<CRaceFiendStateRoll*>(m_pRollState)->Boost();
        return;
    }
    // 4.
    if (m_pManager)
        m_pManager->CompleteRaceGame();
    Request(m_pFinishedState);
}

float CPropRaceFiend::WantedSpeed(float a)
{
    // Falls in a straight line with the lead: at 6000 it is 2500 - 4000 * 2500 / 8000 = 1250.
    // Leads below 2000 would give more than 2500, but UpdateSpeed asks only above that.
    const float w = s_raceFiendStandardBaseSpeed - (a - s_distanceToPrefer) * s_raceFiendStandardBaseSpeed /
                                                       (s_distanceAheadForMaxCatchUp - s_distanceToPrefer);
    return std::fmax(0.0f, w);
}

CRaceFiendStateReady::CRaceFiendStateReady() : CState("RaceFiendReady") {}

void CRaceFiendStateReady::EnterState(void* owner, void*)
{
    if (CAnimTreeActorResource* actor = RaceActor(static_cast<CPropRaceFiend*>(owner)))
        actor->SetDefaultAnim(Crc("breathe"), 1, 0.2f);
    // The same state object serves each entry, so the wait has to start again from zero.
    m_time = 0.0f;
}

int CRaceFiendStateReady::Update(void* owner)
{
    auto* rival = static_cast<CPropRaceFiend*>(owner);
    HoldOnSpline(rival);
    if (m_time >= kReadySeconds)
        rival->Request(rival->m_pRollState);
    m_time += CFSystem::deltaTSeconds;
    return 0;
}

CRaceFiendStateRoll::CRaceFiendStateRoll() : CState("RaceFiendRoll") {}

void CRaceFiendStateRoll::EnterState(void* owner, void*)
{
    auto* rival = static_cast<CPropRaceFiend*>(owner);
    if (rival->m_pTrail)
        rival->m_pTrail->Activate();
    // Speed, time and boost are reset here, so nothing carries over from an earlier roll.
    m_speed = s_raceFiendStandardBaseSpeed;
    m_time = 0.0f;
    m_boost = 0;
    if (CAnimTreeActorResource* actor = RaceActor(rival))
        actor->SetDefaultAnim(Crc("roll"), 1, 0.2f);
}

void CRaceFiendStateRoll::UpdateSpeed(const CPropRaceFiend* rival, float dt)
{
    const float a = rival->m_distanceAhead;
    // 4.
    if (!rival->m_close) {
        m_boost = 1;
    } else if (a > s_distanceToPrefer) {
        m_speed = RaceSettle(m_speed, CPropRaceFiend::WantedSpeed(a), s_accelSpeed, s_deccelSpeed, dt);
    } else if (a < s_distanceToPrefer && m_speed < s_raceFiendStandardMaxSpeed) {
        m_speed = std::fmin(s_raceFiendStandardMaxSpeed, m_speed + s_accelSpeed * dt);
    }
    // 5.
    if (m_boost) {
        // A boost lasts until the rival is close again with a lead of at least 2000. While it is
        // close and below that lead, both this step and the one above add speed, so it gains 2000
        // per second up to 3000 and 1000 per second from there to 4000.
        if (!rival->m_close || a < s_distanceToPrefer) {
            if (m_speed < s_raceFiendBoostSpeed)
                m_speed = std::fmin(s_raceFiendBoostSpeed, m_speed + s_accelSpeed * dt);
        } else {
            m_boost = 0;
        }
    }
}

int CRaceFiendStateRoll::Update(void* owner)
{
    auto* rival = static_cast<CPropRaceFiend*>(owner);
    const float dt = CFSystem::deltaTSeconds;
    // 2.
    float p[4];
    rival->m_currentParameter = RaceClosestPoint(rival->m_pSpline, RaceBodyPosition(rival), p);
    // 3.
    if (rival->m_pSpline && RaceDistanceFrom(p, RaceBodyPosition(rival)) >= s_raceFiendSnapBackDist) {
        m_speed = s_raceGulpoStandardBaseSpeed;
        RacePlaceStill(rival, p);
        return 0;
    }
    // 4, 5.
    UpdateSpeed(rival, dt);
    // 6.
    float q[4];
    RaceFlatTangent(rival->m_pSpline, rival->m_currentParameter, m_speed, q);
    const float* at = RaceBodyPosition(rival);
    // The velocity is the tangent term plus the offset back to the closest point, so a rival 50
    // units off the spline is also pulled towards it at 50 units per second.
    const float x = p[0] + q[0] - at[0], z = p[2] + q[2] - at[2];
    RaceSetFlatVelocity(rival, x, z);
    // 7. (1. The roll plays unless it is playing.)
    const float v[4] = {x, 0.0f, z, 0.0f};
    RaceTurnToward(rival, v, kPi);
    RaceRollAnim(rival, Crc("roll"), std::sqrt(x * x + z * z), s_raceFiendMaxRollAnimSpeed);
    m_time += dt;
    return 0;
}

void CRaceFiendStateRoll::LeaveState(void* owner)
{
    auto* rival = static_cast<CPropRaceFiend*>(owner);
    // The trail is on only from entering the roll, or from Initialise, until the roll ends.
    if (rival->m_pTrail)
        rival->m_pTrail->m_active = 0;
}

CRaceFiendStateFinished::CRaceFiendStateFinished() : CState("RaceFiendFinished") {}

void CRaceFiendStateFinished::EnterState(void* owner, void*)
{
    if (CAnimTreeActorResource* actor = RaceActor(static_cast<CPropRaceFiend*>(owner)))
        actor->PlayAnim(Crc("talking_angry"), 1, 0, 0.12f, 1.0f, 0.3f);
}

int CRaceFiendStateFinished::Update(void* owner)
{
    HoldOnSpline(static_cast<CPropRaceFiend*>(owner));
    return 0;
}

CFWorldNode* NodeFactory_CPropRaceFiend() { return new ("File", 0, BALLOC_GAME) CPropRaceFiend; }
