// The floor bug's own states: its bite, its struggle, its way in and out of
// the crack and its run home.
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CFloorBug.h"
#include "Enemies/CObstacleAvoider.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNode.h"

namespace {

constexpr float kFloorBugBlend = 0.12f;
constexpr float kFloorBugAim = 0.15f;             // seconds of aiming before the bite
constexpr int16_t kFloorBugStruggleHealth = 1;    // one more hit while it struggles kills it
constexpr int16_t kFloorBugHealthBack = 50;
constexpr float kFloorBugHomeRunRate = 2.0f;
constexpr float kFloorBugCrackReachSq = 2500.0f;  // within 50 on the ground plane it goes in

}   // namespace

void CAIFloorBugAttackState::EnterState(void*, void*)
{
    // One state object serves all of the bug's attacks, so the stage and timer left by the last
    // one must be reset here.
    m_stage = FLOORBUG_ATTACK_AIM;
    m_pOwner->PlayAnim(AICrc("breathe"), FANIMLOOP_LOOP, 0, kFloorBugBlend, 1.0f);
    m_timer = kFloorBugAim;
}

int CAIFloorBugAttackState::Update(void* owner)
{
    auto* bug = static_cast<CFloorBug*>(m_pOwner);
    if (m_stage == FLOORBUG_ATTACK_AIM) {
        // Without a player the bug keeps its facing and bites all the same.
        CPropPlayableCharacter* player = EnemyPlayer();
        if (player && player->fTransform && bug->fTransform)
            AIFacePoint(bug, player->fTransform->fPosition);
        m_timer -= CFSystem::deltaTSeconds;
        // The first update already takes its frame off the timer. At 1/30 s a frame, 0.15 s is
        // used up on the fifth update, and the bite starts there.
        if (m_timer <= 0.0f) {
            bug->PlayAnim(AICrc("attack1"), FANIMLOOP_ONCE, 0, kFloorBugBlend, 1.0f);
            m_stage = FLOORBUG_ATTACK_BITE;
        }
    } else if (m_stage == FLOORBUG_ATTACK_BITE && !bug->IsAnimSegOrTypePlaying(AICrc("attack"))) {
        // The stage stays at BITE, so the request is repeated on each update until the state
        // changes.
        bug->RequestState(bug->m_returnState);
    }
    return CAIAttackState::Update(owner);
}

void CAIFloorBugHurtState::EnterState(void*, void*)
{
    m_done = 0;
    // Set outright, whatever health the hit left. LeaveState undoes it once the struggle has run
    // its course.
    m_pOwner->m_health = kFloorBugStruggleHealth;
    m_pOwner->PlayAnim(AICrc("struggle"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
}

int CAIFloorBugHurtState::Update(void* owner)
{
    // The flag is set before the base update, so a FinishHurtCondition asked from there sees it in
    // the same frame.
    if (!m_pOwner->IsAnimPlaying(AICrc("struggle")))
        m_done = 1;
    return CAIHurtState::Update(owner);
}

void CAIFloorBugHurtState::LeaveState(void* owner)
{
    // A bug that leaves before the struggle ends, as when it is killed, gets nothing back;
    // otherwise its death would be undone by fresh health.
    if (m_done)
        m_pOwner->m_health = kFloorBugHealthBack;
    CAIHurtState::LeaveState(owner);
}

void CAIFloorBugSpawnState::EnterState(void*, void*)
{
    CAIBase* bug = m_pOwner;
    // The direction was settled when the state was last left; nothing on entry chooses it.
    if (m_goingIn) {
        m_anim = AICrc("getincrack");
    } else {
        m_anim = AICrc("getoutcrack");
        if (bug->fTransform)
            bug->m_soundUser.PlaySoundPositional(AICrc("s_scrutter_attack.wav"), bug->fTransform->fPosition,
                                                 AI_SOUND_NEAR, AI_SOUND_FAR, 255, 0xC0000000);
    }
    bug->PlayAnim(m_anim, FANIMLOOP_ONCE, 0, kFloorBugBlend, 1.0f);
}

int CAIFloorBugSpawnState::Update(void*)
{
    CAIBase* bug = m_pOwner;
    // The animation's end drives the step, so m_anim must be the one EnterState started.
    if (bug->IsAnimPlaying(m_anim))
        return 0;
    if (m_goingIn) {
        // Into the crack: the spawner counts it as died.
        AIReleaseAsDead(bug);
    } else {
        bug->RequestState(bug->m_pPatrolState);
    }
    return 0;
}

// Starts at 0, so the first visit leads out. Leaving for patrol makes it 1 and the next visit
// leads in; leaving that one makes it 0 again for a reused bug. The state must therefore be left
// exactly once per visit, or the directions swap.
void CAIFloorBugSpawnState::LeaveState(void*) { m_goingIn = !m_goingIn; }

void CAIFloorBugReturnToSpawnerState::EnterState(void*, void*)
{
    m_pOwner->PlayAnim(AICrc("run"), FANIMLOOP_LOOP, 0, kFloorBugBlend, kFloorBugHomeRunRate);
}

int CAIFloorBugReturnToSpawnerState::Update(void*)
{
    // The cast gives access to m_returnState's counterpart, m_spawnState, which CAIBase does not
    // provide to this state.
    auto* bug = static_cast<CFloorBug*>(m_pOwner);
    CFWorldNode* crack = bug->m_pSpawnerNode;
    if (!crack || !crack->fTransform || !bug->fTransform)
        return 0;
    const float* home = crack->fTransform->fPosition;
    const float* at = bug->fTransform->fPosition;
    if (CObstacleAvoider* avoider = bug->m_pObstacleAvoider) {
        float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // A waypoint that is found is remembered in the bug; when the search fails, the last one
        // remembered is used, so the bug keeps a target.
        if (avoider->FindWaypoint(at, home, waypoint))
            bmVectorCopy(bug->m_chaseWaypoint, waypoint);
        else
            bmVectorCopy(waypoint, bug->m_chaseWaypoint);
        // The waypoint turned into the heading to run along.
        avoider->AlterTarget(bug, waypoint, false);
        // A zero heading has no direction: atan2(0, 0) gives 0 and would swing the bug round to
        // +z. The angle runs from +z towards +x, so (1, 0, 0) means 90 degrees.
        if (waypoint[0] != 0.0f || waypoint[2] != 0.0f)
            AIFaceHeading(bug, std::atan2(waypoint[0], waypoint[2]));
    } else {
        AIFacePoint(bug, home);
    }
    const float dx = home[0] - at[0], dz = home[2] - at[2];
    // Height is left out, since bug and crack may differ in it. Offsets of 30 and 35 give 900 +
    // 1225 = 2125 and the bug goes in; 30 and 40 give exactly 2500 and it runs on.
    if (dx * dx + dz * dz < kFloorBugCrackReachSq)
        bug->RequestState(bug->m_spawnState);
    return 0;
}
