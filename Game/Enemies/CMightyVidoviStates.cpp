// The mighty lummox's states: its chase (the brawler runs, the gunner turns
// and shoots), its attack phases, the enraged roar, the smash entrances and
// its death with the fall hit and the dot fountains.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CMightyVidovi.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CMundotFountainManager.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kVidoviBlend = 0.12f;
constexpr float kVidoviChaseTurn = 0.016f, kVidoviTurn = 0.02f, kVidoviAttackTurn = 0.06f;
// Compared with the sine of the angle between two unit directions, so the dead zone reaches about
// 10.4 degrees to either side.
constexpr float kVidoviSide = 0.18f;
// A squared distance: at a scale of 1 the reach is about 300.7. The scale multiplies the square,
// so a scale of 4 only doubles the reach.
constexpr float kVidoviChooseReachSq = 90400.0f;   // times the type's scale
constexpr int kVidoviPunchBelow = 150, kVidoviStepLeftBelow = 200;
constexpr float kVidoviFallHitTime = 2.0f, kVidoviFallHitRangeSq = 22500.0f;
constexpr float kVidoviFountainTurn = 1.2566371f;   // 2 pi / 5
constexpr float kVidoviFountainSpeed = 200.0f;
constexpr uint32_t kVidoviFloorBodyFlags = BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY;

// The unit horizontal direction; false for one of no horizontal length.
bool VidoviFlat(float* v)
{
    v[1] = 0.0f;
    const float length = std::hypot(v[0], v[2]);
    // With no horizontal part there is nothing to divide by. The caller has to handle false, as
    // the vector is then all zero in x, y and z.
    if (length <= 0.0f)
        return false;
    v[0] /= length, v[2] /= length;
    return true;
}

// Without a player or either transform nothing is set, so the lummox keeps the target orientation
// it had.
void FacePlayer(CAIBase* lummox)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (player && player->fTransform && lummox->fTransform)
        AIFacePoint(lummox, player->fTransform->fPosition);
}

// Making the present orientation the target leaves no turn outstanding, which stops one begun by
// an earlier FacePlayer or AIFacePoint.
void HoldFacing(CAIBase* lummox)
{
    if (lummox->fTransform)
        bmQuatCopy(lummox->m_targetOrientation, lummox->fTransform->fOrientation);
}

}   // namespace

// ------------------------------------------------------------------- chase

CAIMightyVidoviChaseState::CAIMightyVidoviChaseState(CMightyVidovi* owner) : CAIChaseState(owner), m_lummox(owner) {}

void CAIMightyVidoviChaseState::EnterState(void*, void*)
{
    m_lummox->m_turnSpeed = kVidoviChaseTurn;
    m_mode = m_lummox->m_enemyType == ENEMYTYPE_VIDOVI_T2 ? VIDOVICHASE_STAND : VIDOVICHASE_RUN;
    // At zero the first standing Update already finds the shot due; later shots wait for the
    // interval set when "shoot" ends.
    m_shotTimer = 0.0f;
}

int32_t CAIMightyVidoviChaseState::TurnModeFor(const float* facing, const float* towardsPlayer)
{
    // The part of the player's direction along facing x up: negative to the lummox's right.
    const float side = facing[0] * towardsPlayer[2] - facing[2] * towardsPlayer[0];
    // Both inputs must be flat unit vectors for the threshold to hold. Facing (0, 0, 1) with the
    // player towards (1, 0, 0) gives 0 * 0 - 1 * 1 = -1, which is below -0.18, so the lummox turns
    // right.
    return side < -kVidoviSide ? VIDOVICHASE_TURNRIGHT : side > kVidoviSide ? VIDOVICHASE_TURNLEFT : VIDOVICHASE_STAND;
}

// The runner stays in its one mode until the state is left. The gunner moves between standing and
// the two turns by the player's side, goes to the shot when the timer runs out, and comes back to
// standing when the animation ends.
int CAIMightyVidoviChaseState::Update(void* owner)
{
    CMightyVidovi* lummox = m_lummox;
    CPropPlayableCharacter* player = EnemyPlayer();
    const float* p = player && player->fTransform ? player->fTransform->fPosition : nullptr;
    switch (m_mode) {
    case VIDOVICHASE_RUN:
        if (p)
            AIFacePoint(lummox, p);
        AIPlayIfNotPlaying(lummox, AICrc("run"), FANIMLOOP_LOOP, kVidoviBlend, 1.0f);
        break;
    case VIDOVICHASE_STAND:
    case VIDOVICHASE_TURNLEFT:
    case VIDOVICHASE_TURNRIGHT: {
        // The order must match the mode values, as the index is the mode less 2: mode 3 gives
        // index 1, "turnleft".
        static const char* const anims[3] = {"breathe", "turnleft", "turnright"};
        AIPlayIfNotPlaying(lummox, AICrc(anims[m_mode - VIDOVICHASE_STAND]), FANIMLOOP_LOOP, kVidoviBlend, 1.0f);
        if (m_mode != VIDOVICHASE_STAND && p)
            AIFacePoint(lummox, p);
        // The gunner turns on the spot: the animation may not move it, and the body is stopped
        // again on each standing or turning update.
        lummox->m_animDrivesMovement = 0;
        AIStopBody(lummox);
        m_shotTimer -= CFSystem::deltaTSeconds;
        // A due shot is tested before the player's side, so it goes off even in the middle of a
        // turn.
        if (m_shotTimer <= 0.0f) {
            m_mode = VIDOVICHASE_SHOOT;
            lummox->PlayAnim(AICrc("shoot"), FANIMLOOP_ONCE, 0, kVidoviBlend, 1.0f);
        } else if (p && lummox->fTransform) {
            float d[4] = {p[0] - lummox->fTransform->fPosition[0], 0.0f, p[2] - lummox->fTransform->fPosition[2], 1.0f};
            float f[4];
            bmQuatToDirection(f, lummox->fTransform->fOrientation, nullptr);
            // If either direction has no horizontal length the mode stays as it was.
            if (VidoviFlat(d) && VidoviFlat(f))
                m_mode = TurnModeFor(f, d);
        }
        break;
    }
    case VIDOVICHASE_SHOOT:
        // Repeated for as long as the shot plays, so the gun does not swing after a moving player.
        HoldFacing(lummox);
        if (!lummox->IsAnimPlaying(AICrc("shoot"))) {
            m_mode = VIDOVICHASE_STAND;
            // The interval starts when the animation ends, so the time from shot to shot is 4 s
            // plus the length of "shoot".
            m_shotTimer = g_VIDOVI_SHOT_INTERVAL;
        }
        break;
    default:
        break;
    }
    // Tests the mode as the switch left it. On the update that starts a shot the flag was cleared
    // above, but the mode is now 5, so it is set again and "shoot" may move the body.
    if (m_mode < VIDOVICHASE_STAND || m_mode > VIDOVICHASE_TURNRIGHT)
        lummox->m_animDrivesMovement = 1;
    lummox->KeepInBounds();
    return CAIChaseState::Update(owner);
}

void CAIMightyVidoviChaseState::LeaveState(void* owner)
{
    // The state can be left while standing or turning, when this flag is 0; left so, later
    // animations would not move the lummox.
    m_lummox->m_animDrivesMovement = 1;
    m_lummox->m_turnSpeed = kVidoviTurn;
    if (m_lummox->m_scrutterSpawner)
        m_lummox->m_scrutterSpawner->EnableNode(0);
    CAIChaseState::LeaveState(owner);
}

// ------------------------------------------------------------------ attack

CAIMightyVidoviAttackState::CAIMightyVidoviAttackState(CMightyVidovi* owner) : CAIAttackState(owner), m_lummox(owner)
{
}

void CAIMightyVidoviAttackState::Play(const char* anim)
{
    // Update judges the end of a phase by this animation, so a phase that waits for an end must
    // start its animation through Play.
    m_currentAnim = AICrc(anim);
    m_lummox->PlayAnim(m_currentAnim, FANIMLOOP_ONCE, 0, kVidoviBlend, 1.0f);
}

// A punch leaves the phase alone, so callers must already be in phase 0, as EnterState and Update
// see to. With no player the distance is infinite, which ends the attack like a player out of
// reach.
void CAIMightyVidoviAttackState::ChooseAttack()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    CMightyVidovi* lummox = m_lummox;
    const float d = player && player->fTransform && lummox->fTransform
                        ? AIFlatDistance(player->fTransform->fPosition, lummox->fTransform->fPosition)
                        : INFINITY;
    if (d * d > CAIBase::ms_enemyScales[lummox->m_enemyType] * kVidoviChooseReachSq) {
        m_finished = 1;
        return;
    }
    // Bits 23 to 30 of the generator's next seed.
    bmRand();
    const int pick = int((bHoldRand >> 23) & 0xFF);
    // The pick runs from 0 to 255: 0 to 149 punches (about 59%), 150 to 199 steps left (about 20%)
    // and 200 to 255 steps right (about 22%).
    if (pick < kVidoviPunchBelow) {
        Play("attack1");
    } else if (pick < kVidoviStepLeftBelow) {
        Play("sidestepleft");
        m_phase = VIDOVIATTACK_SIDESTEPLEFT;
    } else {
        Play("sidestepright");
        m_phase = VIDOVIATTACK_SIDESTEPRIGHT;
    }
}

void CAIMightyVidoviAttackState::EnterState(void*, void*)
{
    m_finished = 0;
    m_lummox->m_turnSpeed = kVidoviAttackTurn;
    // Time left here means the exposed phase was interrupted. It resumes with what remains, and no
    // new attack is chosen.
    if (m_lummox->m_exposedTime > 0.0f) {
        m_phase = VIDOVIATTACK_EXPOSED;
        m_currentAnim = 0;
        return;
    }
    m_phase = VIDOVIATTACK_PUNCH;
    FacePlayer(m_lummox);
    CPropPlayableCharacter* player = EnemyPlayer();
    // The running attack skips the reach test in ChooseAttack. It stays in phase 0, so it ends in
    // the exposed phase just as "attack1" does.
    if (player && player->IsRunning())
        Play("runattack");
    else
        ChooseAttack();
}

int CAIMightyVidoviAttackState::Update(void* owner)
{
    CMightyVidovi* lummox = m_lummox;
    // Read once, before the switch, so it speaks of the animation remembered from earlier and not
    // of one started during this update.
    const bool ended = !lummox->IsAnimPlaying(m_currentAnim);
    switch (m_phase) {
    case VIDOVIATTACK_PUNCH:
        if (!ended)
            break;
        if (m_currentAnim == AICrc("attack1") || m_currentAnim == AICrc("runattack")) {
            m_phase = VIDOVIATTACK_EXPOSED;
            // Kept on the lummox and not in the state, so it outlasts LeaveState and EnterState
            // can pick it up again.
            lummox->m_exposedTime = g_VIDOVI_EXPOSED_TIME;
        } else {
            // Reached, for example, when a side-step ended with the player out of reach: the phase
            // went back to 0 with the side-step still remembered, so the choice is made again.
            ChooseAttack();
            FacePlayer(lummox);
        }
        break;
    case VIDOVIATTACK_SIDESTEPLEFT:
    case VIDOVIATTACK_SIDESTEPRIGHT:
        FacePlayer(lummox);
        if (ended) {
            m_phase = VIDOVIATTACK_PUNCH;
            ChooseAttack();
        }
        break;
    // Lasts a single update. The sign of one angle picks both the animation and the phase, so the
    // two agree; zero, which also stands for no player, goes left.
    case VIDOVIATTACK_REACT: {
        CPropPlayableCharacter* player = EnemyPlayer();
        const float a = player && player->fTransform && lummox->fTransform
                            ? AIAngleToPoint(lummox, player->fTransform->fPosition)
                            : 0.0f;
        Play(a <= 0.0f ? "shooleft" : "shooright");
        m_phase = a <= 0.0f ? VIDOVIATTACK_SHOVELEFT : VIDOVIATTACK_SHOVERIGHT;
        break;
    }
    case VIDOVIATTACK_SHOVELEFT:
    case VIDOVIATTACK_SHOVERIGHT:
        if (ended)
            m_finished = 1;
        break;
    case VIDOVIATTACK_EXPOSED:
        if (lummox->m_exposedTime > 0.0f) {
            AIPlayIfNotPlaying(lummox, AICrc("vulnerable"), FANIMLOOP_LOOP, kVidoviBlend, 1.0f);
        } else {
            Play("vulnerable_end");
            m_phase = VIDOVIATTACK_RECOVERING;
        }
        break;
    case VIDOVIATTACK_RECOVERING:
        // The way out after a punch is this request, not the finished flag, which the shoves use.
        if (ended)
            lummox->RequestState(lummox->m_enragedState);
        break;
    default:
        break;
    }
    lummox->KeepInBounds();
    return CAIAttackState::Update(owner);
}

void CAIMightyVidoviAttackState::LeaveState(void* owner)
{
    m_lummox->m_turnSpeed = kVidoviTurn;
    CAIAttackState::LeaveState(owner);
}

// ----------------------------------------------------------------- enraged

void CAIMightyVidoviEnragedState::EnterState(void*, void*) { m_step = 0; }

// While "gethit" plays the step does not move, so the roar waits for it. If "gethit" cuts the roar
// short, the roar is not repeated: at step 1 the chase is requested as soon as neither animation
// plays.
int CAIMightyVidoviEnragedState::Update(void* owner)
{
    CAIBase* lummox = m_pOwner;
    if (lummox->IsAnimPlaying(AICrc("gethit")))
        return CAIState::Update(owner);
    if (m_step == 0) {
        lummox->PlayAnim(AICrc("anger"), FANIMLOOP_ONCE, 0, kVidoviBlend, 1.0f);
        m_step = 1;
    } else if (!lummox->IsAnimPlaying(AICrc("anger"))) {
        lummox->RequestState(lummox->m_pChaseState);
    }
    return CAIState::Update(owner);
}

// ---------------------------------------------------------------- entrances

CAIMightyVidoviSmashState::CAIMightyVidoviSmashState(CAIBase* owner, const char* anim, bool floor)
    : CAIEntryState(owner, false), m_anim(AICrc(anim)), m_floor(floor)
{
}

void CAIMightyVidoviSmashState::EnterState(void* owner, void* data)
{
    CAIEntryState::EnterState(owner, data);
    HoldFacing(m_pOwner);
    m_pOwner->PlayAnim(m_anim, FANIMLOOP_ONCE, 0, kVidoviBlend, 1.0f);
    // The flags are passed once as the mask and once as the value; LeaveState passes the same mask
    // with 0 to clear just these two.
    if (_TBBody* body = m_pOwner->fGetBody(); body && m_floor)
        bcBodySetFlags(body, kVidoviFloorBodyFlags, kVidoviFloorBodyFlags);
}

int CAIMightyVidoviSmashState::Update(void* owner)
{
    if (!m_pOwner->IsAnimPlaying(m_anim))
        m_pOwner->RequestState(m_pOwner->m_pPatrolState);
    return CAIEntryState::Update(owner);
}

void CAIMightyVidoviSmashState::LeaveState(void* owner)
{
    // Cleared on leaving rather than when the animation ends, so an entrance cut short does not
    // leave the body without collision and gravity.
    if (_TBBody* body = m_pOwner->fGetBody(); body && m_floor)
        bcBodySetFlags(body, kVidoviFloorBodyFlags, 0);
    CAIEntryState::LeaveState(owner);
}

// ------------------------------------------------------------------- death

CAIMightyVidoviDeathState::CAIMightyVidoviDeathState(CAIBase* owner)
    : CAIGenericDeathState(owner, AICrc("death"), 3.0f, 3.0f, false, 0, 0, false, 0)
{
}

void CAIMightyVidoviDeathState::EnterState(void* owner)
{
    m_timeSinceDeath = 0.0f;
    m_fallHitDone = 0;
    m_fountainsDone = 0;
    _TBBody* body = m_pOwner->fGetBody();
    // Remembered at the start of the death for StartFountains, which runs only at the fade; null
    // when there is no body.
    m_simulation = body ? body->simulation : nullptr;
    CAIGenericDeathState::EnterState(owner);
}

int CAIMightyVidoviDeathState::Update(void* owner)
{
    CAIBase* lummox = m_pOwner;
    if (!m_fallHitDone) {
        m_timeSinceDeath += CFSystem::deltaTSeconds;
        if (m_timeSinceDeath > kVidoviFallHitTime) {
            // Set before the range test, so there is one chance only: a player beyond 150 at this
            // moment is not hit by walking closer later.
            m_fallHitDone = 1;
            CPropPlayableCharacter* player = EnemyPlayer();
            if (player && player->fTransform && lummox->fTransform) {
                const float d = AIFlatDistance(player->fTransform->fPosition, lummox->fTransform->fPosition);
                if (d * d < kVidoviFallHitRangeSq) {
                    SDamage hit = SDamage::Of(DAMAGEDBY_SCRIPT, lummox->fTransform->fPosition, bIdentityVector);
                    hit.m_pSource = lummox;
                    player->Damage(&hit);
                }
            }
        }
    }
    // The fade spans many updates, so the flag keeps the fountains to one burst. It is set even if
    // StartFountains returns early, and there is no second try.
    if (m_subState == AIDEATH_FADE && !m_fountainsDone) {
        m_fountainsDone = 1;
        StartFountains();
    }
    return CAIGenericDeathState::Update(owner);
}

void CAIMightyVidoviDeathState::StartFountains()
{
    CAIBase* lummox = m_pOwner;
    CGameMode_World* world = CGameMode_World::Current();
    _TBActorInstance* instance = lummox->fActorResource ? lummox->fActorResource->fInstance : nullptr;
    if (!world || !world->m_pMundotFountainManager || !lummox->fTransform)
        return;
    float at[4];
    bmVectorCopy(at, lummox->fTransform->fPosition);
    // Without an instance or that node the fountains rise from the lummox's own position.
    if (_TBActorNodeInstance* spine = instance ? baFindNodeByCRC(instance->nodes, AICrc("spine1")) : nullptr)
        baGetNodesWorldPosition(instance, spine, at, nullptr);
    float velocities[kVidoviFountains][4];
    FountainVelocities(lummox->fTransform->fOrientation, velocities);
    // Whole-number division drops the remainder: 23 dots give 4 to each fountain and 3 are lost,
    // and fewer than 5 give none.
    const int dots = SpawnerDotCount(lummox->m_pSpawnerNode) / kVidoviFountains;
    for (float* velocity : velocities)
        world->m_pMundotFountainManager->AddFountain(m_simulation, dots, at, velocity, kVidoviFountainSpeed);
}

void CAIMightyVidoviDeathState::FountainVelocities(const float* orientation, float (*out)[4])
{
    float velocity[4];
    bmQuatToDirection(velocity, orientation, nullptr);
    // A heading straight up or down has no horizontal part, so +z stands in and the fan still has
    // five distinct directions.
    if (!VidoviFlat(velocity))
        velocity[0] = 0.0f, velocity[2] = 1.0f;
    velocity[0] *= kVidoviFountainSpeed, velocity[2] *= kVidoviFountainSpeed, velocity[3] = 1.0f;
    float turn[4];
    bmQuatYRotation(turn, kVidoviFountainTurn);
    for (int i = 0; i < kVidoviFountains; i++) {
        // Copied before the turn, so the first fountain follows the heading itself and the others
        // lie 72, 144, 216 and 288 degrees round from it.
        bmVectorCopy(out[i], velocity);
        bmQuatRotateVector(turn, velocity);
    }
}
