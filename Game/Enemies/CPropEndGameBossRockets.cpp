// The end boss's rocket rack: built at load from one placed rocket, and the
// launch of one rocket onto a free target marker or the hero.
#include <cstdint>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CRocketTargetPoint.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Enemies/CPropMortarRocket.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

// The two ranges are handed to the sound user as a pair, near first; one-shot sounds use
// kTargetRange, the armed loop kArmedRange, so either can be tuned alone.
constexpr float kNearRange = 50.0f;
constexpr float kTargetRange = 5000.0f;
constexpr float kArmedRange = 5000.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr unsigned int kOneShotFlags = 0xC0000000u;
constexpr unsigned int kOutOfCollisions = 0x2u;
constexpr float kCameraGain = 0.6f;
constexpr float kHeroTargetRaise = 5.0f;
constexpr float kAnimBlend = 0.12f;
constexpr uint16_t kFinishing = 0x2000;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

// A null node counts as not enabled, so callers may pass an empty reference without a test of
// their own.
bool Enabled(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_ENABLED); }

void PlayAt(CPropEndGameBoss* boss, const char* name, float* at)
{
    boss->m_soundUser.PlaySoundPositional(Crc(name), at, kNearRange, kTargetRange, 255, kOneShotFlags);
}

}   // namespace

// The rack gets as many rockets as the target group has slots, so a group of 6 gives the placed
// rocket and 5 copies. The test on m_rockets makes a second call do nothing, which keeps the
// existing array and its sounds. When any test fails the count stays as it was, 0 at first, and
// the loops over the rack have nothing to visit.
void CPropEndGameBoss::BuildRack()
{
    const CECEndgameBoss* const cls = EndClass();
    m_rocketTargets = dynamic_cast<CFWorldNodeGroup*>(cls->fRocketPoints.node);
    auto* const first = dynamic_cast<CPropMortarRocket*>(cls->fRocketTemplate.node);
    if (!m_rocketTargets || !first || m_rocketTargets->fCapacity <= 0 || m_rockets)
        return;
    m_rocketCount = m_rocketTargets->fCapacity;
    // The trailing parentheses zero the array. A slot whose copy fails also ends up null, so each
    // loop over the rack has to test the pointer.
    m_rockets = new ("File", 0, BALLOC_GAME) CPropMortarRocket*[size_t(m_rocketCount)]();
    m_rockets[0] = first;
    // The placed rocket is disabled and hidden before it is copied; LaunchRocket takes a disabled
    // rocket as one that is free to fly.
    first->EnableNode(0);
    first->ShowNode(0);
    _TBBody* const firstBody = first->GetMainBody();
    // The parent of the first rocket's collision node is kept because LaunchRocket needs it when
    // it puts a body back into the simulation.
    m_rocketCollisionNode = firstBody && firstBody->collisionNode ? firstBody->collisionNode->parent : nullptr;
    for (int i = 1; i < m_rocketCount; i++) {
        auto* const copy =
            dynamic_cast<CPropMortarRocket*>(first->ReplicateNode(first, fSector, FATTACH_SIBLING, "CopyOf%s", 0));
        m_rockets[i] = copy;
        if (!copy)
            continue;
        copy->fCurrentSimulationNode = first->fCurrentSimulationNode;
        // With all mask bits set, the copy's method flags become exactly those of the first body,
        // whatever they were after replication.
        if (_TBBody* const body = copy->GetMainBody(); body && firstBody)
            bcBodySetMethodFlags(body, ~0u, firstBody->methodFlags);
        UtilReplicateNodeAttachments(copy, first);
    }
    // The loops' samples come from whichever package holds them.
    for (int i = 0; i < m_rocketCount; i++) {
        CPropMortarRocket* const rocket = m_rockets[i];
        if (!rocket || !rocket->fTransform)
            continue;
        // Each rocket has loops of its own, bound to its own transform, so several can sound at
        // once from different places. A rocket without a transform gets neither an owner nor
        // loops.
        rocket->m_owner = this;
        rocket->m_flyLoop =
            m_soundUser.CreateSoundPositional(Crc("s_missile_rocket_loop.wav"), 0, rocket->fTransform, kNearRange,
                                              g_END_GAME_BOSS_ROCKET_FLY_SOUND_MAX_RANGE, 255, kLoopFlags, FPACKAGECRC_ANY);
        rocket->m_armedLoop = m_soundUser.CreateSoundPositional(Crc("s_missile_armed_loop.wav"), 0, rocket->fTransform,
                                                                kNearRange, kArmedRange, 255, kLoopFlags, FPACKAGECRC_ANY);
    }
}

// The flag is raised even when the rack is empty, so it tells that the set-up was run, not that
// rockets exist.
void CPropEndGameBoss::SetupRockets()
{
    m_rocketsSetUp = 1;
    for (int i = 0; i < m_rocketCount; i++)
        if (m_rockets[i])
            m_rockets[i]->Setup();
}

// While the launch mode is the running mode, an explosion may take over the boss light at any
// time. Otherwise it must wait until the light has faded to almost nothing, so that it does not
// cut short a light already showing.
bool CPropEndGameBoss::AllowRocketExplodeLight() const
{
    if (m_modeStateManager && m_modeStateManager->CurrentState() == m_launchMode && m_modesRunning)
        return true;
    return m_lightIntensity < 0.001f;
}

// The search starts at a random slot and walks round the group once. With 4 slots and a start at 2
// it tries 2, 3, 0, 1, so any free marker is found. The caller must have checked the rack: a count
// of 0 would divide by zero here.
CFWorldNode* CPropEndGameBoss::PickTarget(CPropMortarRocket* rocket)
{
    int k = bmRand() % m_rocketCount;
    for (int tries = 0; tries < m_rocketCount; tries++, k = (k + 1) % m_rocketCount) {
        // Slots past the group's members are empty: skipped as taken ones are.
        auto* const member = dynamic_cast<CFWorldNodeEffect*>(m_rocketTargets->GetMember(k));
        if (!member)
            continue;
        bool taken = false;
        // Only enabled rockets hold a marker. One that has finished may still point at its last
        // target, but once disabled it no longer blocks it.
        for (int i = 0; i < m_rocketCount && !taken; i++)
            taken = m_rockets[i] && m_rockets[i] != rocket && Enabled(m_rockets[i]) && m_rockets[i]->m_target == member;
        if (!taken)
            return member;
    }
    return nullptr;
}

bool CPropEndGameBoss::HeroTargetFree(CPropMortarRocket* rocket, const float* point)
{
    const CECEndgameBoss* const cls = EndClass();
    // The beam volume is optional: when the class names none, the arena test is skipped and only
    // the distance to other targets decides.
    if (auto* const beam = dynamic_cast<CFWorldNodeTriggerBeam*>(cls ? cls->fRocketBeam.node : nullptr)) {
        float at[4] = {point[0], point[1], point[2], 1.0f};
        if (!beam->ContainsPoint(at))
            return false;
    }
    // Squared lengths are compared, which saves the square root. With a separation of 100 the
    // limit is 10000: an offset of (60, 0, 70) gives 8500 and is refused.
    const float reach = g_END_GAME_BOSS_ROCKET_SEPERATION * g_END_GAME_BOSS_ROCKET_SEPERATION;
    for (int i = 0; i < m_rocketCount; i++) {
        CPropMortarRocket* const other = m_rockets[i];
        if (!other || other == rocket || !Enabled(other) || !other->m_target || !other->m_target->fTransform)
            continue;
        float d[4];
        bmVectorSub(d, other->m_target->fTransform->fPosition, point);
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < reach)
            return false;
    }
    return true;
}

// All the ways to give up come before anything is changed, so a failed call leaves launcher,
// camera flag and rocket as they were. Past that point the order matters: place the rocket, put
// its body in the simulation, launch it, then move its marker.
void CPropEndGameBoss::LaunchRocket()
{
    if (!m_rockets || !m_rocketTargets || !fTransform)
        return;
    CPropMortarRocket* rocket = nullptr;
    for (int i = 0; i < m_rocketCount && !rocket; i++)
        if (m_rockets[i] && !Enabled(m_rockets[i]) && m_rockets[i]->fNextTransform)
            rocket = m_rockets[i];
    if (!rocket)
        return;
    // The static cast holds because PickTarget returns only members that already passed the cast
    // to CFWorldNodeEffect.
    auto* const target = static_cast<CFWorldNodeEffect*>(PickTarget(rocket));
    if (!target)
        return;
    rocket->m_target = target;

    // 3. From the launcher, tilted by the launcher's angle and turned with the boss.
    float at[4];
    EndBossLocalToWorld(at, this, g_END_GAME_BOSS_LAUNCHER_OFFSET[m_launcher]);
    // The launch velocity starts straight up, is tilted about the X axis in the boss's own space
    // and is then turned by the boss's orientation. Swapping the two rotations would tilt about
    // the world's X axis, whichever way the boss faced.
    float velocity[4] = {0.0f, g_END_GAME_BOSS_ROCKET_LAUNCH_SPEED, 0.0f, 0.0f};
    float tilt[4];
    bmQuatXRotation(tilt, g_END_GAME_BOSS_LAUNCHER_ANGLE);
    bmQuatRotateVector(tilt, velocity);
    bmQuatRotateVector(fTransform->fOrientation, velocity);
    velocity[3] = 0.0f;
    float facing[4];
    bmDirectionToQuat(facing, velocity, 0.0f);
    rocket->fNextTransform->SetPosition(at);
    rocket->fNextTransform->SetOrientation(facing);
    rocket->Teleport();

    // 4. Back in the simulation, out of the collision space while it rises.
    _TBBody* const body = rocket->GetMainBody();
    if (body) {
        _TBSimulation* const simulation = fGetSimulation();
        // The body is added only when it is in no simulation, so a rocket whose body is still
        // there is not added twice.
        if (!body->simulation && simulation) {
            bcSimulationAddBody(simulation, body, nullptr, m_rocketCollisionNode);
            rocket->fTransform->fFlags |= FTRANSFORM_EXTERNAL;
            rocket->fNextTransform->fFlags |= FTRANSFORM_EXTERNAL;
        }
        bcBodySetFlags(body, kOutOfCollisions, kOutOfCollisions);
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
    rocket->Launch(g_END_GAME_BOSS_ROCKET_FINAL_SPEED, g_END_GAME_BOSS_ROCKET_UP_TIME);
    // This swaps 0 and 1, so successive rockets leave from alternate launchers.
    m_launcher = 1 - m_launcher;

    // 5. The first rocket of a launch is followed.
    if (m_firstRocketCamera) {
        // The flag drops even when no camera can be pushed, so later rockets do not try again.
        m_firstRocketCamera = 0;
        CMode_Game* const game = CMode_Game::Get();
        auto* const camera = dynamic_cast<CWorldNodeCamera*>(m_rocketCamera);
        if (CCameraManager* const cameras = game ? game->m_pCameraManager : nullptr;
            cameras && camera && camera->m_pCamera) {
            cameras->PushFocus(rocket, CAMERATRANSITION_CUT, 0.0f, 0, kCameraGain);
            cameras->PushCamera(camera->m_pCamera, CAMERATRANSITION_BLEND, g_END_GAME_BOSS_ROCKET_CAM_TRANSITION_TIME,
                                0, nullptr, kCameraGain);
        }
    }

    // 6. The hero, or the marker's own place.
    bool hero = false;
    CPropPlayableCharacter* const player = EndBossHero();
    if (m_cameraTimer == 0.0f) {
        // The draw runs from 0 to 99 and the comparison includes the limit: a phase value of 30
        // lets draws 0 to 30 through. The costlier HeroTargetFree is asked last, only when the
        // draw has passed.
        const int draw = bmRand() % 100;
        const CECEndGameBossPhase* const phase = EndPhase();
        hero = player && draw <= (phase ? int(phase->fEndByte6) : 0) && HeroTargetFree(rocket, player->m_rayHitPoint);
    }
    CFTransform* const marker = target->fNextTransform ? target->fNextTransform : target->fTransform;
    if (marker && hero) {
        float point[4];
        bmVectorCopy(point, player->m_rayHitPoint);
        point[1] += kHeroTargetRaise;
        point[3] = 1.0f;
        marker->SetPosition(point);
        const float z[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // When no look-at matrix can be built from the surface normal, the marker keeps the
        // orientation it had.
        if (MatLookAt(m, z, player->m_rayHitNormal, 0, MATLOOKAT_FIX_FORWARD)) {
            float q[4];
            bmMatrixToQuat(q, m);
            marker->SetOrientation(q);
        }
    } else if (auto* const point = dynamic_cast<CRocketTargetPoint*>(target); marker && point) {
        // An earlier shot at the hero may have moved this marker, so it goes back to its stored
        // place.
        marker->SetPosition(point->m_position);
        marker->SetOrientation(point->m_orientation);
    }
    target->Teleport();
    if (target->fTransform)
        PlayAt(this, "s_missile_target.wav", target->fTransform->fPosition);

    // 8-10. The boss fires: animation, light, sounds.
    if (auto* const tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        if (_TBAnimTreeNode* const node = tree->IsAnimInTree(Crc("rocketfire")))
            node->flags |= kFinishing;
    PlayAnimOfType(Crc("rocketfire"), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kAnimBlend, 1.0f, 0.0f, nullptr);
    SetLight(rocket->fNextTransform->fPosition, g_END_GAME_BOSS_ROCKET_LIGHT_ATTENUATION,
             g_END_GAME_BOSS_ROCKET_LIGHT_R, g_END_GAME_BOSS_ROCKET_LIGHT_G, g_END_GAME_BOSS_ROCKET_LIGHT_B);
    PlayAt(this, "launch-rocket", rocket->fNextTransform->fPosition);
    if (rocket->m_flyLoop)
        rocket->m_flyLoop->Start();
}
