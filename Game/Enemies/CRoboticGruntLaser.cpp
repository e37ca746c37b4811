// The laser grunts' chase and attack. The chase walks between random points
// 300 to 700 from the player; each period of 11 frames counted with the
// player within 300 it may hop to a far point (type 16), and after five it
// may fire at once. The attack aims, warms the laser up and fires one to
// four shots; the shot itself leaves through the "aimfire" animation's event.
#include <cmath>

#include "Effects/CEffectManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CRoboticGrunt.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActor.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"

namespace {

constexpr float kLaserBlend = 0.12f;
constexpr float kLaserNear = 300.0f, kLaserFar = 700.0f;     // the walking points
// A hop lands 900 to 1200 from the player, outside the 300 that counts frames, so the grunt has to
// come back in before a new period can build up.
constexpr float kLaserHopNear = 900.0f, kLaserHopFar = 1200.0f;
constexpr int kLaserTries = 100;
constexpr float kLaserCountRange = 300.0f;
constexpr int kLaserPeriodFrames = 10;   // a period ends when the count passes it
constexpr int kLaserPeriodsToFire = 4;   // past it, the grunt may fire at once
constexpr int kLaserFlyChance = 40;      // percent
constexpr float kLaserArrived = 200.0f;
// Compared with the cosine of the angle to the player: 0.9 lets the warm-up begin once the grunt
// faces within about 26 degrees of them.
constexpr float kLaserAimed = 0.9f;
constexpr float kLaserAimNear = 50.0f, kLaserAimFar = 1000.0f;

}   // namespace

// The chase.

void CAIRoboticGruntLaserChaseState::EnterState(void*, void*)
{
    // The point is drawn before the first Update, which steers towards m_target from its first
    // frame.
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    ChooseNewTargetPoint(grunt, kLaserNear, kLaserFar);
    m_frames = 0;
    AIPlayIfNotPlaying(grunt, AICrc("run"), FANIMLOOP_LOOP, kLaserBlend, 1.0f);
    m_flyNow = grunt->m_enemyType == ENEMYTYPE_ROBOGRUNT_T3 ? 0 : bmRand() % 100 < kLaserFlyChance;
    m_periods = 0;
}

// Draws a random distance and heading around the player until the avoider accepts the point, at
// most 100 times; without an avoider the first draw stands. Returns 0 with m_target untouched if
// there is no player or the player's own position is not valid. If every draw is refused it also
// returns 0, but m_target then holds the last refused point.
int CAIRoboticGruntLaserChaseState::ChooseNewTargetPoint(CRoboticGrunt* grunt, float min, float max)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    const float* at = player->fTransform->fPosition;
    CObstacleAvoider* avoider = grunt->m_pObstacleAvoider;
    for (int i = 0; i < kLaserTries && (!avoider || avoider->IsPointValid(at)); i++) {
        // With 300 and 700 a draw of 0.25 gives 300 + 0.25 * 400 = 400.
        const float d = min + AIRandom() * (max - min);
        const float a = AIRandom() * 6.2831853f;
        const float out[4] = {0.0f, 0.0f, d, 1.0f};
        float turned[4];
        // Turning a point that lies d along z about the vertical axis keeps its height offset at
        // 0, so the target sits level with the player.
        bmVectorRotateY(turned, out, a);
        for (int k = 0; k < 3; k++)
            m_target[k] = at[k] + turned[k];
        m_target[3] = 1.0f;
        if (!avoider || avoider->IsPointValid(m_target))
            return 1;
    }
    return 0;
}

// A hop is ruled out against a player of the Mekko class, for a type T3 grunt and while the flight
// cooldown runs; otherwise it comes up 40 times in 100.
bool CAIRoboticGruntLaserChaseState::DrawFlyNow(CRoboticGrunt* grunt) const
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if ((player && player->IsClass(FENTITYCLASSID_MEKKOPLAYABLE)) || grunt->m_enemyType == ENEMYTYPE_ROBOGRUNT_T3 ||
        grunt->m_flightCooldown > 0.0f)
        return false;
    return bmRand() % 100 < kLaserFlyChance;
}

// Runs on the eleventh counted frame. It first settles the permission to fire, then draws for a
// hop, and a hop that starts replaces that permission with 1.
void CAIRoboticGruntLaserChaseState::Period(CRoboticGrunt* grunt)
{
    m_frames = 0;
    // The count is cleared in EnterState, not here: periods one to four leave the permission
    // alone, while the fifth and every later one raise it to 2.
    if (++m_periods > kLaserPeriodsToFire)
        grunt->m_laserPermission = 2;
    m_flyNow = DrawFlyNow(grunt);
    if (!m_flyNow)
        return;
    m_flyNow = 0;
    // A failed far draw may have left a refused point in m_target, so a near point is drawn again
    // before the grunt walks on.
    if (!ChooseNewTargetPoint(grunt, kLaserHopNear, kLaserHopFar)) {
        ChooseNewTargetPoint(grunt, kLaserNear, kLaserFar);
        return;
    }
    grunt->m_laserPermission = 1;
    // The flight gets m_target as its landing point, so the point must be chosen before this call.
    if (grunt->m_pFlight)
        grunt->m_pFlight->EnterState(grunt, nullptr, m_target);
}

// While a flight is under way it does the steering and no frames are counted. On foot the grunt
// heads for m_target, counts frames near the player and picks a new point on arrival. Every path
// ends in the base chase update, whose result is returned.
int CAIRoboticGruntLaserChaseState::Update(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    if (grunt->m_pFlight && !grunt->m_pFlight->Idle()) {
        grunt->m_pFlight->Update(grunt);
        return CAIChaseState::Update(owner);
    }
    if (!grunt->fTransform)
        return CAIChaseState::Update(owner);
    const float* at = grunt->fTransform->fPosition;
    grunt->HeadFor(m_target, true);
    CPropPlayableCharacter* player = EnemyPlayer();
    // The count goes up inside the condition, so it moves only on frames with the player within
    // 300. Stepping out of range pauses it without clearing it: six frames near, a gap and five
    // more still complete a period.
    if (player && player->fTransform && AIFlatDistance(player->fTransform->fPosition, at) < kLaserCountRange &&
        ++m_frames > kLaserPeriodFrames)
        Period(grunt);
    // A hop may have started; its own update steers from the next frame.
    if ((!grunt->m_pFlight || grunt->m_pFlight->Idle()) && AIFlatDistance(at, m_target) < kLaserArrived) {
        // Reaching a point raises the permission from 0 to 1; a 2 earned by Period must not be
        // lowered here.
        if (grunt->m_laserPermission == 0)
            grunt->m_laserPermission = 1;
        m_flyNow = 0;
        ChooseNewTargetPoint(grunt, kLaserNear, kLaserFar);
    }
    return CAIChaseState::Update(owner);
}

void CAIRoboticGruntLaserChaseState::LeaveState(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    // The chase can be left in mid-hop, so the flight is told to end before the base state closes.
    if (grunt->m_pFlight)
        grunt->m_pFlight->LeaveState(grunt);
    CAIChaseState::LeaveState(owner);
}

// The attack.

CAIRoboticGruntLaserAttackState::CAIRoboticGruntLaserAttackState(CAIBase* owner) : CAIAttackState(owner)
{
    // Created once and reused for every shot. Update waits for this sound to end, so its length
    // sets how long the warm-up lasts.
    m_aimSound = owner->m_soundUser.CreateSoundPositional(AICrc("s_robo_aim.wav"), 0, owner->fTransform, kLaserAimNear,
                                                          kLaserAimFar, 255, 0xC0000000, unsigned(-1));
}

// Out of 100 rolls, 0 to 14 give one shot, 15 to 29 two, 30 to 49 four and 50 to 99 three. A roll
// of 42 fails the first two tests and gives four.
int CAIRoboticGruntLaserAttackState::ShotsFor(int roll) { return roll < 15 ? 1 : roll < 30 ? 2 : roll < 50 ? 4 : 3; }

void CAIRoboticGruntLaserAttackState::EnterState(void*, void*)
{
    m_shotsLeft = ShotsFor(bmRand() % 100);
    m_phase = 0;
    m_finished = 0;
    m_pOwner->PlayAnim(AICrc("aimstart"), FANIMLOOP_ONCE, 0, kLaserBlend, 1.0f);
    // Appended, so the loop follows once "aimstart" has played through.
    m_pOwner->PlayAnim(AICrc("aimloop"), FANIMLOOP_LOOP, FANIMREQUEST_APPEND, kLaserBlend, 1.0f);
}

// Can be called at any time: the handle is resolved first, as the effect may already have ended,
// and is then cleared so that a second call finds nothing to stop.
void CAIRoboticGruntLaserAttackState::StopWarmup()
{
    CEffectManager* effects = AIEffects();
    if (CFWorldNodeEffect* warmup = effects ? effects->Resolve(m_warmup) : nullptr)
        effects->StopEffect(warmup);
    m_warmup = {};
}

// Phase 0 turns until aimed, 1 starts the sound and the glow, 2 waits for the sound to end and
// plays "aimfire", 3 waits for that animation. With shots left it goes back to 0, so each shot has
// its own aim and warm-up.
int CAIRoboticGruntLaserAttackState::Update(void* owner)
{
    CAIBase* grunt = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    const float* target = player && player->fTransform ? player->fTransform->fPosition : nullptr;
    // Without a player there is nothing to aim at: the attack keeps its facing and ends.
    if (!target || !grunt->fTransform) {
        m_finished = 1;
        return CAIAttackState::Update(owner);
    }
    switch (m_phase) {
    case 0:
        if (std::cos(AIAngleToPoint(grunt, target)) > kLaserAimed)
            m_phase = 1;
        break;
    case 1: {
        if (m_aimSound)
            m_aimSound->Start();
        _TBActorInstance* instance = grunt->fActorResource ? grunt->fActorResource->fInstance : nullptr;
        _TBActorNodeInstance* node = instance ? grunt->fActorResource->FindNode(AICrc("projectilenode")) : nullptr;
        CEffectManager* effects = AIEffects();
        // The glow is optional: without the node or the effect manager the phase still moves on,
        // and the shot is fired all the same.
        if (node && effects) {
            float position[4] = {0.0f, 0.0f, 0.0f, 1.0f}, orientation[4];
            baGetNodesWorldPositionOrientation(instance, node, position, orientation);
            position[3] = 1.0f;
            m_warmup = effects->HandleOf(
                effects->StartEffect("FX_RoboLaserWarmup", position, orientation, nullptr, grunt->fSector));
        }
        m_phase = 2;
        break;
    }
    case 2:
        // Without a sound there is nothing to wait for, and the shot follows on the next update.
        if (!m_aimSound || !m_aimSound->IsActive()) {
            StopWarmup();
            grunt->PlayAnim(AICrc("aimfire"), FANIMLOOP_ONCE, 0, kLaserBlend, 1.0f);
            m_phase = 3;
        }
        break;
    default:
        if (!grunt->IsAnimPlaying(AICrc("aimfire"))) {
            // Counted after the shot: a draw of 3 goes to 2, 1 and then 0, so three shots are
            // fired before the state finishes.
            if (--m_shotsLeft <= 0) {
                m_finished = 1;
            } else {
                grunt->PlayAnim(AICrc("aimloop"), FANIMLOOP_LOOP, 0, kLaserBlend, 1.0f);
                m_phase = 0;
            }
        }
        break;
    }
    // Tested after the switch, so turning stops on the very frame "aimfire" starts and the shot
    // keeps the heading it was aimed with.
    if (m_phase != 3)
        AIFacePoint(grunt, target);
    return CAIAttackState::Update(owner);
}

void CAIRoboticGruntLaserAttackState::LeaveState(void* owner)
{
    // The permission is used up by the attack; the next chase has to earn it again by arriving at
    // a point or by counting periods.
    static_cast<CRoboticGrunt*>(m_pOwner)->m_laserPermission = 0;
    // The state may be left during the warm-up, when the sound and the glow are still running.
    if (m_aimSound && m_aimSound->IsActive())
        m_aimSound->Stop();
    StopWarmup();
    CAIAttackState::LeaveState(owner);
}
