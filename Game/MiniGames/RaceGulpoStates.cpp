// The racer's three states: the rev on the line, the steered roll and the finish.
#include <cmath>

#include "Characters/GulpoStateCommon.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CMunTrail.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/MazeActors.h"
#include "MiniGames/RaceActors.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

constexpr int32_t kFrequencyStep = 100;
// Added once per update, not scaled by dt; with the unit of 1024 below, 128 updates raise the
// animation speed by 1.0.
constexpr int32_t kAnimStep = 8;
constexpr float kAnimUnit = 1024.0f;
constexpr int kRevVolume = 190;
constexpr uint32_t kSoundFlags = 0xC0000000;
// Half a turn is the largest angle between two headings, so as a turn limit it lets the racer face
// its new way within one update.
constexpr float kPi = 3.14159265f;

uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }

// Never null, so callers can read it without a test. With a body the pointer leads into the body
// itself, and its values change when the velocity is set.
const float* BodyVelocity(CPropRaceGulpo* racer)
{
    static const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBBody* body = racer->GetMainBody();
    return body ? body->velocity : still;
}

}   // namespace

// The loop sound is created once here and only started and stopped as the state is entered and
// left. A null racer gets no sound, which is why each later use tests the pointer.
CRaceGulpoStateReady::CRaceGulpoStateReady(CPropRaceGulpo* racer) : CState("RaceGulpoReady")
{
    if (racer)
        m_pRevLoop = racer->m_soundUser.CreateSoundPositional(Crc("s_ge_gulpo_rev_loop.wav"), 0, racer->fTransform,
                                                              PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR,
                                                              PLAYER_SOUND_VOLUME, kSoundFlags, uint32_t(-1));
}

void CRaceGulpoStateReady::EnterState(void* owner, void*)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    // Both ramps go back to their start values on each entry, so a replay revs up from the
    // beginning again.
    m_animValue = RACE_REV_ANIM_START;
    m_frequency = RACE_REV_FREQUENCY_START;
    UseSlot(racer, RACEGULPOSLOT_READY);
    PlayAnim(racer, Crc("revrollstart"), 1, 0, 0.12f, 1.0f, 0.3f);
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* statics = game ? game->m_pStaticWorld : nullptr;
    // The dust is looked up by name in the static world; without a game, a static world or an
    // effect node of that name it is null and the rev runs without dust.
    racer->m_pRevDust =
        statics ? dynamic_cast<CFWorldNodeEffect*>(statics->FindNode("FX_RevDust", nullptr, 1)) : nullptr;
    if (racer->m_pRevDust)
        racer->InitRevDustEffect();
    if (m_pRevLoop)
        m_pRevLoop->Start();
}

// Runs the rev on the line: the dust follows the racer, the animation speed and sound pitch climb,
// and the racer turns to the track while it is held in place.
int CRaceGulpoStateReady::Update(void* owner)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    CFWorldNodeEffect* dust = racer->m_pRevDust;
    if (dust && dust->fNextTransform && racer->fTransform) {
        dust->fNextTransform->SetPosition(racer->fTransform->fPosition);
        dust->fNextTransform->SetOrientation(racer->fTransform->fOrientation);
    }
    // The test comes before the step, so the last value can pass the top by less than one step.
    if (m_animValue < RACE_REV_ANIM_TOP)
        m_animValue += kAnimStep;
    if (m_frequency < RACE_REV_FREQUENCY_TOP && m_pRevLoop) {
        m_frequency += kFrequencyStep;
        // A negative voice has no channel to set; the frequency still climbs, so a voice gained
        // later joins at the current pitch.
        if (m_pRevLoop->fVoice >= 0) {
            bsSetChannelFrequency(m_pRevLoop->fVoice, m_frequency);
            bsSetChannelVolume(m_pRevLoop->fVoice, kRevVolume);
        }
    }
    // The stored value is in 1024ths: 1536 plays at speed 1.5.
    if (CAnimTreeActorResource* actor = RaceActor(racer))
        actor->SetAnimSpeed(Crc("revrollstart"), float(m_animValue) / kAnimUnit);
    racer->TurnToTrack();
    // The flat velocity is cleared on each update so that pushes cannot move the racer off the
    // line; its vertical velocity stays.
    RaceSetFlatVelocity(racer, 0.0f, 0.0f);
    return 0;
}

void CRaceGulpoStateReady::LeaveState(void* owner)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    if (m_pRevLoop)
        m_pRevLoop->Stop();
    EndFollowingEffect(racer->m_pRevDust);
}

CRaceGulpoStateRoll::CRaceGulpoStateRoll() : CState("RaceGulpoRoll") {}

void CRaceGulpoStateRoll::EnterState(void* owner, void*)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    UseSlot(racer, RACEGULPOSLOT_ROLL);
    float at[4];
    bmVectorCopy(at, RaceBodyPosition(racer));
    racer->m_soundUser.PlaySoundPositional(Crc("s_ge_gulpo_revactivate.wav"), at, PLAYER_SOUND_NEAR,
                                           PLAYER_SOUND_FAR, PLAYER_SOUND_VOLUME, kSoundFlags);
    if (racer->m_pTrail)
        racer->m_pTrail->Activate();
    // All three speeds return to their standards here, so nothing of an earlier roll carries over.
    m_topSpeed = s_raceGulpoStandardTopSpeed;
    m_currentSpeed = s_raceGulpoStandardBaseSpeed;
    m_minSpeed = s_raceGulpoStandardMinSpeed;
    m_time = 0.0f;
}

// Blends the stick's request with the pull of the track; k is the request's part along the track,
// in units of the current speed. Take current 10, top 20, minimum 4 and a track along +X. No
// request gives 10, a request of 5 is filled up to 10, and 20 stays 20. A request of -20 gives k =
// -2 and a = 30 - 6 = 24, so the racer still rolls forward at 4. The request's sideways part
// passes through unchanged.
void CRaceGulpoStateRoll::WantedVelocity(const float* track, const float* request, float* out) const
{
    const float ff = track[0] * track[0] + track[2] * track[2];
    const float k = ff != 0.0f ? (track[0] * request[0] + track[2] * request[2]) / ff : 0.0f;
    out[0] = request[0], out[1] = 0.0f, out[2] = request[2], out[3] = 1.0f;
    // The request already reaches the current speed along the track, so no pull is added.
    if (k >= 1.0f)
        return;
    float a = m_currentSpeed * (1.0f - k);
    if (k < 0.0f) {
        // A negative k needs a track vector with length, and that vector is scaled to the current
        // speed, so the current speed is not 0 here. The clamp below keeps the racer from dropping
        // under the minimum speed.
        const float r = k / (m_topSpeed / m_currentSpeed);
        a += r < -1.0f ? -(m_currentSpeed - m_minSpeed) : r * (m_currentSpeed - m_minSpeed);
    }
    const float size = std::sqrt(ff);
    if (size > 0.0f) {
        out[0] += track[0] / size * a;
        out[2] += track[2] / size * a;
    }
}

// One step of the roll: find the place on the track, snap back if too far off it, settle the
// speed, build the wanted velocity from track and stick, and ease the body towards it. The order
// matters, as the tangent needs the new parameter and the settled speed.
int CRaceGulpoStateRoll::Update(void* owner)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    const float dt = CFSystem::deltaTSeconds;
    CWorldNodeSpline* track = racer->Track();
    // 2.
    racer->m_previousParameter = racer->m_currentParameter;
    float p[4];
    racer->m_currentParameter = RaceClosestPoint(track, RaceBodyPosition(racer), p);
    // 3.
    if (track && RaceDistanceFrom(p, RaceBodyPosition(racer)) >= s_raceGulpoSnapBackDist) {
        m_topSpeed = s_raceGulpoStandardTopSpeed;
        m_currentSpeed = s_raceGulpoStandardBaseSpeed;
        m_minSpeed = s_raceGulpoStandardMinSpeed;
        RacePlaceStill(racer, p);
    }
    // 4.
    m_currentSpeed = RaceSettle(m_currentSpeed, s_raceGulpoStandardBaseSpeed, s_raceGulpoAccelSpeed,
                                s_raceGulpoDeccelSpeed, dt);
    // 5.
    float f[4], request[4];
    // Scaled to the current speed because WantedVelocity measures the request in units of this
    // vector's length.
    RaceFlatTangent(track, racer->m_currentParameter, m_currentSpeed, f);
    // The camera-relative stick, its length the stick's push (at most 1).
    request[0] = racer->m_stickDirection[0];
    request[1] = 0.0f;
    request[2] = racer->m_stickDirection[2];
    const float* v = BodyVelocity(racer);
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (speed > m_currentSpeed) {
        // The factor falls in a straight line with the excess speed: a multiplier of 0.01 and an
        // excess of 30 give 0.7. It is then held between the set minimum and 1.
        const float damping = 1.0f - s_raceGulpoSidewaysMultiplierOnSpeed * (speed - m_currentSpeed);
        request[2] *= std::fmin(1.0f, std::fmax(s_raceGulpoSidewaysMultiplierMin, damping));
    }
    // The stick's length is at most 1, so a full push asks for the top speed before any damping.
    request[0] *= m_topSpeed;
    request[2] *= m_topSpeed;
    // 6.
    float wanted[4];
    WantedVelocity(f, request, wanted);
    // 7.
    const float x = v[0] + (wanted[0] - v[0]) * s_raceGulpoLerpToRequest;
    // Both x and z are worked out before the velocity is set, since v can point into the body.
    // With a lerp of 0.1, a velocity of 10 and a wish of 20, the result is 11; the share is taken
    // per update, not per second.
    const float z = v[2] + (wanted[2] - v[2]) * s_raceGulpoLerpToRequest;
    RaceSetFlatVelocity(racer, x, z);
    // 8.
    const float now[4] = {x, 0.0f, z, 0.0f};
    // The racer faces where it really moves, not where the stick points; at rest there is no
    // direction and the heading stays.
    RaceTurnToward(racer, now, kPi);
    RaceRollAnim(racer, Crc("revroll"), std::sqrt(x * x + v[1] * v[1] + z * z), s_raceGulpoMaxRollAnimSpeed);
    // 9.
    m_time += dt;
    return 0;
}

void CRaceGulpoStateRoll::LeaveState(void* owner)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    // The heading is taken from the racer's facing, since the roll turns the body without updating
    // this field.
    racer->m_heading = HeadingOfFacing(racer);
    bmVectorSet(racer->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    if (CAnimTreeActorResource* actor = RaceActor(racer))
        actor->m_validAction = 0;
    if (racer->m_pTrail)
        racer->m_pTrail->m_active = 0;
}

CRaceGulpoStateFinished::CRaceGulpoStateFinished() : CState("RaceGulpoFinished") {}

void CRaceGulpoStateFinished::EnterState(void* owner, void*)
{
    auto* racer = static_cast<CPropRaceGulpo*>(owner);
    UseSlot(racer, RACEGULPOSLOT_FINISHED);
    PlayAnim(racer, Crc("breathe"), 1, 0, 0.12f, 1.0f, 0.3f);
}

// Keeps turning the racer to the track; unlike the rev on the line, it sets no velocity, so the
// body's remaining motion is left alone.
int CRaceGulpoStateFinished::Update(void* owner)
{
    static_cast<CPropRaceGulpo*>(owner)->TurnToTrack();
    return 0;
}
