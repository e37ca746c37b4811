/*
 * Carries a rocket from launch to explosion on one shared timer. Launch loads it with the rise
 * time and Update counts it down; m_landed decides what zero means: in the air Steer takes over,
 * on the ground the fuse is spent and DestroyObject sets off the explosion. Steer hands over to
 * Land once the target is within a frame's travel, and Land reloads the timer with the fuse. The
 * body must already have its launch velocity when Launch runs, because the starting speed is read
 * from it.
 */
#include "Enemies/CPropMortarRocket.h"

#include <algorithm>
#include <cmath>

#include "Audio/CAudioManager.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CEffectManager.h"
#include "Effects/CExplosionManager.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Share of the turn toward the target taken per 60th of a second at the top of the climb; the next
// value makes it grow with the seconds of the dive.
float g_MORTAR_ROCKET_SLERP_SPEED = 0.01f;
float g_MORTAR_ROCKET_SLERP_SPEED_SPEED = 15.0f;
float g_MORTAR_ROCKET_ACCEL_TIME = 1.0f;
float g_MORTAR_ROCKET_VIBRATE_MAGNITUDE = 0.2f;
float g_MORTAR_ROCKET_VIBRATE_FREQ = 80.0f;
float g_MORTAR_ROCKET_VIBRATE_PHASE = 1.5f;
float g_MORTAR_ROCKET_VIBRATE_SOUND_PITCH_UP = 1.5f;
float g_END_GAME_BOSS_ROCKET_EXPLOSION_SOUND_MAX_RANGE = 10000.0f;
float g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_ATTENUATION = 0.0001f;
int32_t g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_R = 255, g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_G = 96,
        g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_B = 0;

namespace {

constexpr float kNearRange = 50.0f;
constexpr float kImpactRange = 5000.0f;
constexpr unsigned int kOneShotFlags = 0xC0000000u;
constexpr unsigned int kBodyDynamic = 0x1u;
constexpr int kRestartFlag = 0x4000000;
constexpr unsigned int kEffectPoll = 0x800000u;
constexpr unsigned int kEffectPollCleared = 0x1000000u;
// Collision group bit that CollidedWith sets once the rocket has run into a playable character;
// Launch clears it again, so a reused rocket starts without it.
constexpr int kRecoilExclusion = 0x40000;
constexpr float kExplodeLightRaise = 100.0f;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

bool IsPlayable(const CPropObjectBase* other)
{
    CFEntityClass* const cls = other ? other->fEntityClass : nullptr;
    return cls &&
           (cls->fId == FENTITYCLASSID_PLAYABLECHARACTER || cls->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER));
}

// The other attached nodes of the rocket, in the dependants' chain.
template <class Visit> void ForEachAttached(CFWorldNodeAdvanced* node, Visit visit)
{
    // The next link is read before the visit, so the walk goes on even if the visit takes the node
    // out of the chain.
    for (CFWorldNodeAdvanced* attached = node->fFirstDependant; attached;) {
        CFWorldNodeAdvanced* const next = attached->fNextDependant;
        visit(attached);
        attached = next;
    }
}

}   // namespace

CFWorldNode* NodeFactory_CPropMortarRocket() { return new ("File", 0, BALLOC_GAME) CPropMortarRocket; }

float MortarRocketSteering(float s, float dt60)
{
    // The factor grows through a long dive: held within 0 to 1 so that the power stays a number.
    return 1.0f - PowerByFrame(1.0f - std::clamp(s, 0.0f, 1.0f), dt60);
}

CPropMortarRocket::CPropMortarRocket() { m_reportFlags |= PROPREPORT_COLLISIONS; }

CPropMortarRocket::~CPropMortarRocket() = default;

void CPropMortarRocket::Setup()
{
    // The body may already be out of a simulation, in which case there is nothing to remove and
    // just the rocket's own pointer is cleared.
    _TBBody* const body = GetMainBody();
    if (body && body->simulation)
        bcSimulationRemoveBody(body->simulation, body);
    m_pSimulation = nullptr;
}

void CPropMortarRocket::Sound(const char* name, float maxRange)
{
    if (CAudioManager* const audio = CAudioManager::m_audioManager; audio && fTransform)
        audio->m_soundUser.PlaySoundPositional(Crc(name), fTransform->fPosition, kNearRange, maxRange, 255,
                                               kOneShotFlags);
}

void CPropMortarRocket::Launch(float finalSpeed, float riseTime)
{
    EnableNode(1);
    ShowNode(1);
    m_landed = 0;
    m_timer = riseTime;
    m_finalSpeed = finalSpeed;
    _TBBody* const body = GetMainBody();
    float velocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (body)
        bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
    // The fourth component is zeroed so that the length is that of the three velocity components.
    // The result is kept twice: m_launchSpeed stays as the start of the speed ramp, m_speed
    // changes in the dive.
    velocity[3] = 0.0f;
    m_launchSpeed = m_speed = bmVectorLen(velocity);
    if (fTransform)
        fTransform->fFlags |= FTRANSFORM_SCALED;
    // Undoes the stretching that the fuse of an earlier flight left in the scale.
    if (fNextTransform)
        fNextTransform->SetScale(1.0f, 1.0f, 1.0f);
    Init();
    if (m_target)
        m_target->SwitchOn();
    EnableAttachments(1, 0);
    if (body) {
        bcBodySetFlags(body, kBodyDynamic, kBodyDynamic);
        if (body->collisionNode)
            bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, kRecoilExclusion, 0, 1, 1);
    }
    Sound("s_missle_fire.wav", g_END_GAME_BOSS_ROCKET_EXPLOSION_SOUND_MAX_RANGE);
}

void CPropMortarRocket::EnableAttachments(int on, int effectsOnly)
{
    CMode_Game* const game = CMode_Game::Get();
    ForEachAttached(this, [&](CFWorldNodeAdvanced* attached) {
        // Type 5 nodes are effects and are switched; other nodes are enabled and shown, and stay
        // untouched with effectsOnly. Land uses that to cut the effects while the rest of the
        // rocket remains visible during the fuse.
        if (attached->fType == 5) {
            auto* const effect = static_cast<CFWorldNodeEffect*>(attached);
            if (!on) {
                effect->SwitchOff();
                return;
            }
            effect->fEffectFlags |= kRestartFlag;
            effect->SwitchOn();
            effect->fPollingFlags = (effect->fPollingFlags | kEffectPoll) & ~kEffectPollCleared;
            // Moves the effect to where its node now stands, as a relaunched rocket may have been
            // somewhere else when the effect last ran.
            if (game && game->m_pEffectManager && effect->fNextTransform)
                game->m_pEffectManager->TeleportEffect(effect, effect->fNextTransform->fPosition,
                                                       effect->fNextTransform->fOrientation);
        } else if (!effectsOnly) {
            attached->EnableNode(on);
            attached->ShowNode(on);
        }
    });
}

void CPropMortarRocket::Update()
{
    CPropDestructableObject::Update();
    m_timer -= CFSystem::deltaTSeconds;
    // A positive timer means the rise or the fuse. During the rise nothing is steered, so the body
    // keeps the velocity it was launched with.
    if (m_timer > 0.0f) {
        if (m_landed)
            Fuse();
        return;
    }
    if (m_landed) {
        // m_landed stays set and the timer stays below zero while the rocket dies, so the death
        // state is what keeps later frames from destroying it again.
        if (m_deathState == DESTRUCTABLE_ALIVE || m_deathState == DESTRUCTABLE_HIT)
            DestroyObject();
        return;
    }
    if ((fFlags & FWORLDNODE_ENABLED) && (m_deathState == DESTRUCTABLE_ALIVE || m_deathState == DESTRUCTABLE_HIT))
        Steer();
}

void CPropMortarRocket::Fuse()
{
    if (_TBBody* const body = GetMainBody(); body && body->collisionNode)
        bmVectorCopy(body->collisionNode->endPosition, body->collisionNode->position);
    // The fuse length must come out the same as in Land, fallback included, or u would not start
    // at 0.
    const CECMortarRocket* const cls = dynamic_cast<const CECMortarRocket*>(fEntityClass);
    const float fuse = cls ? cls->fTimer : 3.0f;
    // u runs from 0 at landing to 1 at the explosion; a fuse of zero counts as finished instead of
    // dividing by it.
    const float u = fuse > 0.0f ? 1.0f - m_timer / fuse : 1.0f;
    if (fNextTransform) {
        // Both the size and the rate of the wobble grow with u, and the phase step keeps the three
        // axes out of time with one another. Halfway through, u = 0.5 gives a swing of 0.1 and an
        // angle of 20 radians on the first axis, a scale of about 1.09.
        for (int i = 0; i < 3; i++)
            fNextTransform->fScale[i] =
                1.0f + g_MORTAR_ROCKET_VIBRATE_MAGNITUDE * u *
                           std::sin(u * u * g_MORTAR_ROCKET_VIBRATE_FREQ + float(i) * g_MORTAR_ROCKET_VIBRATE_PHASE);
        bmQuatCopy(fNextTransform->fOrientation, m_landingOrientation);
    }
    // The pitch climbs from 0.5 at landing to 2.0 at the end of the fuse.
    if (m_owner && m_armedLoop)
        m_owner->m_soundUser.SetPitch(m_armedLoop, 0.5f + u * g_MORTAR_ROCKET_VIBRATE_SOUND_PITCH_UP);
}

void CPropMortarRocket::Steer()
{
    _TBBody* const body = GetMainBody();
    if (!m_target || !m_target->fTransform || !fTransform || !fNextTransform) {
        // Nothing to steer for: the rocket goes off where it is.
        if (m_deathState == DESTRUCTABLE_ALIVE)
            DestroyObject();
        return;
    }
    float d[4];
    bmVectorSub(d, m_target->fTransform->fPosition, fTransform->fPosition);
    d[3] = 0.0f;
    // Nearer than one frame's travel, the rocket would fly past the target in the next step, so it
    // lands now. At 3000 units a second and 60 frames a second that is within 50 units.
    if (bmVectorLen(d) < m_speed * CFSystem::deltaTSeconds) {
        Land();
        return;
    }
    float wanted[4];
    bmDirectionToQuat(wanted, d, 0.0f);
    // The timer is zero or negative here, so the factor grows: 0.01 at the top, 0.16 after one
    // second, and 1 after 6.6 seconds, where the clamp in MortarRocketSteering begins to matter.
    const float s = g_MORTAR_ROCKET_SLERP_SPEED * (1.0f - m_timer * g_MORTAR_ROCKET_SLERP_SPEED_SPEED);
    float turned[4];
    bmQuatSlerp(turned, fNextTransform->fOrientation, wanted, MortarRocketSteering(s, CFSystem::deltaT60ths));
    bmQuatCopy(fNextTransform->fOrientation, turned);
    // The way the turned orientation points, as bmDirectionToQuat made it (its forward row points back).
    float direction[4];
    bmQuatToDirection(direction, fNextTransform->fOrientation, nullptr);
    float velocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (body)
        bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
    // While the body still climbs, the timer is put back to 0, so the time of the dive counts from
    // the highest point whatever the rise time was.
    if (velocity[1] >= 0.0f) {
        m_timer = 0.0f;
    } else {
        // Blends from launch speed to final speed over the acceleration time, then holds. Half a
        // second into the dive, a launch speed of 1000 and a final speed of 3000 give 2000.
        const float f = std::min(-m_timer / g_MORTAR_ROCKET_ACCEL_TIME, 1.0f);
        m_speed = m_launchSpeed * (1.0f - f) + m_finalSpeed * f;
        if (body)
            bcBodySetFlags(body, 2, 0);
    }
    if (body) {
        const float next[4] = {direction[0] * m_speed, direction[1] * m_speed, direction[2] * m_speed, 0.0f};
        bcBodySetVelocity(body, next, BBODYSPACE_WORLD);
    }
}

// Relies on Steer having checked the target and both transforms. The rocket is put exactly on the
// target, which removes the last frame's remaining distance.
void CPropMortarRocket::Land()
{
    _TBBody* const body = GetMainBody();
    if (body) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    fNextTransform->SetPosition(m_target->fTransform->fPosition);
    m_landed = 1;
    if (body)
        bcBodySetFlags(body, kBodyDynamic, 0);
    EnableAttachments(0, 1);
    fTransform->fFlags |= FTRANSFORM_SCALED;
    const CECMortarRocket* const cls = dynamic_cast<const CECMortarRocket*>(fEntityClass);
    m_timer = cls ? cls->fTimer : 3.0f;
    // Fuse writes this orientation back each frame, so the rocket keeps the angle at which it came
    // down.
    bmQuatCopy(m_landingOrientation, fNextTransform->fOrientation);
    if (CMode_Game* const game = CMode_Game::Get(); game && game->m_pEffectManager)
        game->m_pEffectManager->StartEffect("RocketImpactEffect", fNextTransform->fPosition, m_landingOrientation, this,
                                            fSector);
    if (m_flyLoop)
        m_flyLoop->Stop();
    if (m_armedLoop)
        m_armedLoop->Start();
    Sound("s_missile_impact.wav", kImpactRange);
}

int CPropMortarRocket::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                    _TBSimulationCollision* collisions, int count)
{
    const int answer = CPropDestructableObject::CollidedWith(otherClass, other, collisions, count);
    if (!IsPlayable(other))
        return answer;
    auto* const character = dynamic_cast<CPropPlayableCharacter*>(other);
    // Past this test are a rocket in flight and a landed one touching a dead character. For those
    // the exclusion bit is set and the answer becomes 0, whatever the destructible answered.
    if (m_landed && (!character || !character->IsDead()))
        return answer;
    if (_TBBody* const body = GetMainBody(); body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, kRecoilExclusion, kRecoilExclusion, 1, 1);
    if (character)
        character->Kill();
    return 0;
}

void CPropMortarRocket::DestroyObject()
{
    // The destructible's own death comes first; the explosion follows with the radius and value of
    // the rocket's class, or 350 and 20 without one.
    CPropDestructableObject::DestroyObject();
    const CECMortarRocket* const cls = dynamic_cast<const CECMortarRocket*>(fEntityClass);
    CGameMode_World* const world = CGameMode_World::Current();
    if (world && world->m_pExplosionManager && fTransform)
        world->m_pExplosionManager->StartExplosion(this, fTransform->fPosition, fRoom,
                                                   cls ? cls->fExplosionRadius : 350.0f, EXPLOSIONTYPE_FIXED,
                                                   cls ? cls->fExplosionValue : 20.0f, 0.0f, 1, 1);
    Sound("s_missile_explosion.wav", g_END_GAME_BOSS_ROCKET_EXPLOSION_SOUND_MAX_RANGE);
    if (m_target)
        m_target->SwitchOff();
    if (m_armedLoop)
        m_armedLoop->Stop();
    EnableAttachments(0, 0);
    if (m_owner && fTransform && m_owner->AllowRocketExplodeLight()) {
        float at[4];
        bmVectorCopy(at, fTransform->fPosition);
        // The light sits 100 units above the explosion and is set just when the owner allows it.
        at[1] += kExplodeLightRaise;
        m_owner->SetLight(at, g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_ATTENUATION, g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_R,
                          g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_G, g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_B);
    }
}
