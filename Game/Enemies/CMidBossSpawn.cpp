// The mid boss's spawn mode (grunts from its spawners under a camera, then
// mortars) and its summon mode (turret containers onto a point group).
#include <cmath>

#include "Cameras/CCamera.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CMidBossStates.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

float g_MID_GAME_BOSS_SPAWN_HEIGHT = 800.0f;
float g_MID_GAME_BOSS_SPAWN_DELAY = 1.0f;
float g_MID_GAME_BOSS_ANIMATE_SPAWNERS_DELAY = 1.75f;
float g_MID_GAME_BOSS_ANIMATE_SPAWNERS_POST_DELAY = 0.75f;
float g_MID_GAME_BOSS_SPAWN_CAM_OFFSET[4] = {500.0f, 1700.0f, -200.0f, 1.0f};
float g_BOSS_SPAWN_CAM_DIST = 2000.0f;
float g_MID_GAME_BOSS_MORTAR_LAUNCH_OFFSET[4] = {0.0f, 500.0f, 500.0f, 1.0f};
float g_MID_GAME_BOSS_MORTAR_LAUNCH_ANGLE = 45.0f;
float g_MID_GAME_BOSS_MORTAR_LAUNCH_RANGE = 2500.0f;

namespace {

// Given to a spawner as its time until the next spawn, which in practice stops it.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kCameraTime = 1.0f;
constexpr float kCameraGain = 0.6f;
constexpr float kPullBack = 2000.0f;
constexpr float kSummonEndTime = 5.0f;
constexpr float kFirstLaunch = 1.0f;
// A timer of exactly 0 means finished or switched off in this mode, so a timer that should run out
// at once needs a small positive value.
constexpr float kPassAtOnce = 0.0001f;
// Zero or less turns the mortars off in TryMortar, so a retry at the next update needs a value
// just above it.
constexpr float kTryAgain = 0.00001f;
// A launch interval of 0 or less launches the next at the next update.
constexpr float kNextUpdate = 1.0e-6f;

CPropMidGameBoss* Boss(CBossState* state) { return static_cast<CPropMidGameBoss*>(state->m_boss); }

CCameraManager* Cameras()
{
    CMode_Game* const game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

void RequestIdle(CPropMidGameBoss* boss)
{
    if (boss->m_pStateManager)
        boss->m_pStateManager->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
}

float SquaredDistance(const float* a, const float* b)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; i++)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The camera node's stored pose: what its camera shows from.
float* StoredPosition(CWorldNodeCamera* camera) { return camera->fNextTransform->fPosition; }

// The pose is built in the next transform; copying it to the current one and to the placed
// position keeps the three in agreement. Call it after both position and orientation have been
// set.
void Store(CWorldNodeCamera* camera)
{
    bmVectorCopy(camera->fTransform->fPosition, camera->fNextTransform->fPosition);
    bmQuatCopy(camera->fTransform->fOrientation, camera->fNextTransform->fOrientation);
    bmVectorCopy(camera->m_placedPosition, camera->fNextTransform->fPosition);
}

}   // namespace

// ---- spawn mode

CMidBossSpawnMode::CMidBossSpawnMode(CPropMidGameBoss* boss) : CBossState("CMidBossSpawnMode", boss) {}
CMidBossSpawnMode::~CMidBossSpawnMode() = default;

void CMidBossSpawnMode::EnterState(void*, void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    boss->m_hovering = 1;
    boss->m_hoverTargetY = boss->m_rayHitPoint[1] + g_MID_GAME_BOSS_SPAWN_HEIGHT;
    m_mortarTimer = phase ? phase->fMidValue7 : 0.0f;
    // Animated spawners put everything back by 1.75 + 0.75 = 2.5 seconds; otherwise there is no
    // delay.
    const float delay =
        m_animateSpawners == 1 ? g_MID_GAME_BOSS_ANIMATE_SPAWNERS_DELAY + g_MID_GAME_BOSS_ANIMATE_SPAWNERS_POST_DELAY
                               : 0.0f;
    m_spawnerAnimTimer = delay;
    const int slots = phase ? int(phase->fMidByte3) : 0;
    const int spawns = phase ? int(phase->fMidByte2) : 0;
    bool canSpawn = false;
    for (CGenericSpawner* spawner : boss->m_spawners) {
        if (!spawner || spawner->m_deathState != DESTRUCTABLE_ALIVE)
            continue;
        // The count is read before the slots are changed, so the test below sees what was alive on
        // entry.
        const int alive = spawner->m_numAlive;
        spawner->m_spawnTimer = g_MID_GAME_BOSS_SPAWN_DELAY + delay;
        // Kept within the slots the spawner was set up with.
        spawner->SetSlotCount(slots);
        if (alive < slots) {
            canSpawn = true;
            const CECGenericSpawner* const cls = spawner->Class();
            const float interval = cls ? cls->fSpawnInterval : 0.0f;
            // Spawning is cut off half an interval after the last wanted spawn. Four spawns 2
            // seconds apart without a delay fall at 1, 3, 5 and 7 seconds, and this gives 3.5 * 2
            // + 1 = 8. If several spawners have room, the last one's interval decides.
            m_spawnTime = (float(spawns) - 0.5f) * interval + g_MID_GAME_BOSS_SPAWN_DELAY + delay;
        }
    }
    m_cameraPushed = 0;
    // With no live spawner that has a free slot there is nothing to wait for, so both timers run
    // out almost at once and the mode moves on without its camera.
    if (!canSpawn) {
        m_timer = m_spawnTime = kPassAtOnce;
    } else {
        // A result of 0 means no time limit: the mode then ends only when the spawned enemies are
        // dead.
        m_timer = (phase ? phase->fMidValue6 : 0.0f) + delay;
        if (Cameras() && boss->m_spawnCamera && boss->m_spawnCamera->m_pCamera)
            PushSpawnCamera();
    }
    if (m_animateSpawners == 1)
        m_spawnerAnimTimer = g_MID_GAME_BOSS_ANIMATE_SPAWNERS_DELAY;
    RequestIdle(boss);
}

void CMidBossSpawnMode::PushSpawnCamera()
{
    CPropMidGameBoss* const boss = Boss(this);
    CWorldNodeCamera* const camera = boss->m_spawnCamera;
    float* const stored = StoredPosition(camera);
    bmVectorCopy(stored, bViewInfo.position);
    stored[3] = 1.0f;
    CGenericSpawner* const* const spawners = boss->m_spawners;
    // When spawners are to be animated, the camera leaves the player's view for a place fixed in
    // the boss's frame. The x offset is mirrored for spawner 0, giving -500 in place of 500.
    if (m_animateSpawners == 1) {
        // A lone spawner is the near one.
        if (spawners[0] && spawners[1])
            m_nearSpawner = SquaredDistance(bViewInfo.position, spawners[0]->fTransform->fPosition) <
                                    SquaredDistance(bViewInfo.position, spawners[1]->fTransform->fPosition)
                                ? 0
                                : 1;
        else
            m_nearSpawner = spawners[0] ? 0 : 1;
        float offset[4];
        bmVectorCopy(offset, g_MID_GAME_BOSS_SPAWN_CAM_OFFSET);
        if (m_nearSpawner == 0)
            offset[0] = -offset[0];
        MidBossPoint(boss, offset, stored);
        camera->Teleport();
    }
    CGenericSpawner* const near = spawners[m_nearSpawner];
    const float* const from = near ? near->fTransform->fPosition : boss->fTransform->fPosition;
    float v[4];
    bmVectorSub(v, stored, from);
    v[3] = 1.0f;
    // Otherwise the camera stays near the current view but is moved out when its flat distance is
    // under 2000. A v of (600, 0, 800) has length 1000, so it is doubled and (1200, 1600) is added
    // to the boss's x and z. A zero length is left alone, as it gives no direction.
    if (m_animateSpawners == 0) {
        v[1] = 0.0f;
        const float length = bmVectorLen(v);
        if (length > 0.0f && length < g_BOSS_SPAWN_CAM_DIST) {
            stored[0] = boss->fTransform->fPosition[0] + v[0] * (g_BOSS_SPAWN_CAM_DIST / length);
            stored[2] = boss->fTransform->fPosition[2] + v[2] * (g_BOSS_SPAWN_CAM_DIST / length);
            bmVectorSub(v, stored, from);
            v[3] = 1.0f;
        }
    }
    // The vertical part is measured from the height the boss is going to hover at, not from where
    // anything stands now, so the view already suits the boss once it has risen.
    v[1] = stored[1] - boss->m_hoverTargetY;
    bmDirectionToQuat(camera->fNextTransform->fOrientation, v, 0.0f);
    Store(camera);
    Cameras()->PushCamera(camera->m_pCamera, CAMERATRANSITION_BLEND, kCameraTime, 0, nullptr, kCameraGain);
    // Records that one camera is owed a pop and the hero a way out of the cut scene;
    // EndCameraFocus acts only on this.
    m_cameraPushed = 1;
    if (CPropCharacter* const hero = CCharacterManager::CurrentCharacter())
        hero->EnterCutScene(nullptr, nullptr, 1);
}

int CMidBossSpawnMode::Update(void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    const float dt = CFSystem::deltaTSeconds;
    boss->m_hovering = 1;
    // One timer serves two waits by its sign. It falls from 1.75 to 0, when the spawners change
    // state, then jumps to -0.75 and climbs back to 0, when the camera pulls away. Exactly 0 means
    // neither wait is running.
    if (m_spawnerAnimTimer > 0.0f) {
        m_spawnerAnimTimer -= dt;
        if (m_spawnerAnimTimer <= 0.0f) {
            m_spawnerAnimTimer = -g_MID_GAME_BOSS_ANIMATE_SPAWNERS_POST_DELAY;
            boss->SetSpawnersStateForCurrentPhase();
        }
    } else if (m_spawnerAnimTimer < 0.0f) {
        m_spawnerAnimTimer += dt;
        if (m_spawnerAnimTimer >= 0.0f) {
            m_spawnerAnimTimer = 0.0f;
            CWorldNodeCamera* const camera = boss->m_spawnCamera;
            CGenericSpawner* const near = boss->m_spawners[m_nearSpawner];
            if (camera && camera->m_pCamera && near) {
                float v[4], to[4];
                bmVectorSub(v, StoredPosition(camera), near->fTransform->fPosition);
                v[3] = 1.0f;
                // The target lies 2000 units beyond the camera on the line from the near spawner,
                // so the view draws straight back. A zero length leaves the camera where it is.
                const float length = bmVectorLen(v);
                for (int i = 0; i < 3; i++)
                    to[i] = StoredPosition(camera)[i] + (length > 0.0f ? v[i] * kPullBack / length : 0.0f);
                to[3] = 1.0f;
                camera->m_pCamera->StartTransitionTo(to, nullptr, CAMERATRANSITION_BLEND, kCameraTime, kCameraGain);
            }
        }
    }
    // Comparing with exactly 0 works because the branch below stores 0 itself when the spawning
    // time runs out. From then on the mode waits for the enemies to die and fires mortars
    // meanwhile.
    if (m_spawnTime == 0.0f) {
        boss->m_radialCamAllowed = 0;
        if (AreAllEnemiesDead())
            boss->RequestNextMode();
        else
            TryMortar();
    } else {
        m_spawnTime -= dt;
        if (m_spawnTime <= 0.0f) {
            TurnOffSpawners();
            m_spawnTime = 0.0f;
            EndCameraFocus();
        }
    }
    // The overall limit runs alongside the stages above and can end the mode while enemies are
    // still alive.
    if (m_timer != 0.0f) {
        m_timer -= dt;
        if (m_timer <= 0.0f)
            boss->RequestNextMode();
    }
    return 0;
}

void CMidBossSpawnMode::TryMortar()
{
    // A phase whose fMidValue7 is 0 leaves the timer at 0, which switches the mortars off for the
    // whole mode.
    if (m_mortarTimer <= 0.0f)
        return;
    m_mortarTimer -= CFSystem::deltaTSeconds;
    if (m_mortarTimer > 0.0f)
        return;
    CPropMidGameBoss* const boss = Boss(this);
    CPropCharacter* const hero = CCharacterManager::CurrentCharacter();
    if (!hero || !hero->fTransform) {
        m_mortarTimer = kTryAgain;
        return;
    }
    float launch[4], d[4];
    MidBossPoint(boss, g_MID_GAME_BOSS_MORTAR_LAUNCH_OFFSET, launch);
    bmVectorSub(d, hero->fTransform->fPosition, launch);
    d[1] = 0.0f;
    d[3] = 1.0f;
    const float length = bmVectorLen(d);
    // This is a least range: the mortar is held back while the hero is within 2500 units on the
    // flat, and tried again at the next update until he is farther off.
    if (length <= g_MID_GAME_BOSS_MORTAR_LAUNCH_RANGE) {
        m_mortarTimer = kTryAgain;
        return;
    }
    // The length is above the least range here, so the division is sound.
    for (int i = 0; i < 3; i++)
        d[i] /= length;
    float pitch[4], heading[4], orientation[4];
    // The heading is flat because d[1] was cleared, so the launch angle stays at 45 degrees
    // however high or low the hero stands.
    bmQuatXRotation(pitch, -g_MID_GAME_BOSS_MORTAR_LAUNCH_ANGLE * BM_PI / 180.0f);
    bmDirectionToQuat(heading, d, static_cast<const float*>(nullptr));
    bmQuatMultiply(orientation, pitch, heading);
    const CECMidgameBoss* const cls = boss->MidClass();
    if (auto* const mortars = cls ? dynamic_cast<CProjectileManager*>(cls->fSpawnModeManager.node) : nullptr) {
        _TBBody* const body = boss->fGetBody();
        mortars->FireProjectile(launch, orientation, body ? body->simulation : nullptr, boss, nullptr);
    }
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    // The wait starts over even when there was no manager to fire from.
    m_mortarTimer = phase ? phase->fMidValue7 : 0.0f;
}

// Also serves a mode cut short, when the spawners may still be running and the camera still
// pushed. After a normal end the camera step does nothing.
void CMidBossSpawnMode::LeaveState(void*)
{
    Boss(this)->m_radialCamAllowed = 1;
    TurnOffSpawners();
    EndCameraFocus();
    // The request for animated spawners lasts for one run, so it has to be made again before the
    // next entry.
    m_animateSpawners = 0;
}

void CMidBossSpawnMode::TurnOffSpawners()
{
    for (CGenericSpawner* spawner : Boss(this)->m_spawners)
        if (spawner)
            spawner->m_spawnTimer = kLargestFloat;
}

void CMidBossSpawnMode::EndCameraFocus()
{
    CCameraManager* const cameras = Cameras();
    // The flag makes a second call harmless; without it a camera pushed by something else could be
    // popped. If there is no manager the flag stays set, so a later call can still do the pop.
    if (m_cameraPushed != 1 || !cameras)
        return;
    cameras->PopCamera(CAMERATRANSITION_BLEND, kCameraTime, kCameraGain, 0);
    m_cameraPushed = 0;
    if (CPropCharacter* const hero = CCharacterManager::CurrentCharacter())
        hero->ExitCutScene(nullptr);
}

int CMidBossSpawnMode::AreAllEnemiesDead()
{
    // Empty spawner places are passed over, so a boss without spawners counts as having no enemies
    // left.
    for (CGenericSpawner* spawner : Boss(this)->m_spawners)
        if (spawner && spawner->m_numAlive > 0)
            return 0;
    return 1;
}

// ---- summon mode

CMidBossSummonMode::CMidBossSummonMode(CPropMidGameBoss* boss) : CBossState("CMidBossSummonMode", boss) {}
CMidBossSummonMode::~CMidBossSummonMode() = default;

void CMidBossSummonMode::EnterState(void*, void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    // Update leaves this timer alone until the last launch has been made, so it is a pause after
    // the launches and not a limit on them.
    m_timer = kSummonEndTime;
    m_launchesLeft = phase ? int32_t(phase->fMidByte5) : 0;
    m_launchTimer = kFirstLaunch;
    RequestIdle(boss);
}

int CMidBossSummonMode::Update(void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    const float dt = CFSystem::deltaTSeconds;
    // With three launches 2 seconds apart, they come at about 1, 3 and 5 seconds, and the closing
    // 5 seconds bring the next mode at about 10.
    if (m_launchesLeft != 0 && m_launchTimer != 0.0f) {
        m_launchTimer -= dt;
        if (m_launchTimer <= 0.0f) {
            m_launchesLeft--;
            const CECMidGameBossPhase* const phase = boss->MidPhase();
            const float interval = phase ? phase->fMidValue8 : 0.0f;
            // A timer of exactly 0 would fail the test above and leave the remaining launches
            // waiting for ever.
            m_launchTimer = interval > 0.0f ? interval : kNextUpdate;
            Launch();
        }
    }
    if (m_timer != 0.0f && m_launchesLeft == 0) {
        m_timer -= dt;
        if (m_timer <= 0.0f)
            boss->RequestNextMode();
    }
    return 0;
}

void CMidBossSummonMode::Launch()
{
    CPropMidGameBoss* const boss = Boss(this);
    const CECMidgameBoss* const cls = boss->MidClass();
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    if (!cls || !phase)
        return;
    auto* const group =
        dynamic_cast<CFWorldNodeGroup*>(m_pointGroup == 0 ? cls->fTurretPoints1.node : cls->fTurretPoints2.node);
    const int count = group ? group->fMemberCount : 0;
    // Places up to fMidByte4 containers, counting k down to 0 and passing it to the turret. A
    // container that finds no free point or record is dropped without a retry.
    for (int k = int(phase->fMidByte4) - 1; k >= 0; k--) {
        if (count <= 0)
            continue;
        int j = bmRand() % count;
        // Starts at a random member and steps through the group once, wrapping at the end. With 4
        // members and j = 2 the order is 3, 0, 1, 2, so a free point is found if there is one.
        for (int tries = 0; tries < count; tries++) {
            j = (j + 1) % count;
            auto* const point = dynamic_cast<CFWorldNodeRefPoint*>(group->GetMember(j));
            if (!point || MidBossTurretSlot(point) != MIDBOSS_TURRET_SLOT_FREE)
                continue;
            int record = 0;
            while (record < boss->m_numTurrets && boss->m_turrets[record].InUse())
                record++;
            // No unused turret record was found; the index now equals the count and must not be
            // used.
            if (record == boss->m_numTurrets)
                continue;
            // The point is marked with its record straight away, so the next container of this
            // same launch does not choose it too.
            SetMidBossTurretSlot(point, record);
            boss->m_turrets[record].Init(point, k);
            break;
        }
    }
}

void CMidBossSummonMode::LeaveState(void*) {}
