// How the hero is hurt and how he hurts: Damage decides whether a hit
// reaches his health and what follows (death, recoil, the hurt face and
// blinking); the simulation's collision and contact reports act by the
// other's class (spectral creatures, poles, plates, rockets, spawners,
// bounce pads) and turn the attack under way into damage on what he touches,
// with impact sounds, effects and wall recoils. The mouth side lives here
// too: the chomp, and the score chain of eaten ghosts.
//
// Collision normals are used as seen from the hero: pointing from him into
// what he touched.
#include <cmath>
#include <cstdio>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/GulpoStatesBDoing.h"
#include "Characters/GulpoStatesPoles.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CPropMortarRocket.h"
#include "Enemies/CSpectralHunter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropBDoing.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropDestructableObject.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Turns touches reported by the simulation into health loss, recoils, state requests and score. A
// touch enters through CollidedWith or InContactWith and is split by m_attackDamageKind: nonzero
// sends it to CheckCauseCollisionDamage as a blow on the other object, zero to
// CheckStandingOnEnemy, and only then does the other's class count. Hits on the hero pass through
// Damage, where m_hurtTimer works as a grace period between them. An object's Damage answers
// nonzero when it took the hit; a refused blow can instead throw the hero back from a wall. Both
// kinds of recoil, from damage and from walls, end in Recoil. The chomp and ghost score run apart
// from this path.
int g_GULPO_INVINCIBLE = 0;
float g_GENERICSTATE_RECOIL_SPEED = 6.5f;
float g_RECOILVELOCITY = 14.63f;
float g_RECOIL_REVROLL_SPEED_Y = 10.0f;
float g_RECOIL_REVROLL_SPEED = 500.0f;
// Compared with the dot product of the hero's facing and the normal into the wall. For unit
// vectors 0.9 is about 26 degrees, so a glancing touch causes no wall recoil.
float g_RECOIL_FACING_THRESHOLD = 0.9f;
float g_PUNCH_RECOIL_SPEED = 400.0f;
float g_PUNCH_RECOIL_EFFECT_DIST = 30.0f;
float g_REVROLL_RECOIL_SPEED_Y = 13.0f;
float g_REVROLL_RECOIL_SPEED_XZ = 800.0f;
float g_REVROLL_RECOIL_TIME = 0.2f;
// Negative on purpose of the sum in RevRollWallImpact: it moves the shockwave back from the
// contact toward the hero, not deeper into the wall.
float g_RECOILEFFECTOFFSET = -10.0f;
// Decides only the volume in PlayAttackImpactSound. StartAttackImpactEffects compares the amount
// with a 2 of its own, so changing this value leaves the choice of effects as it is.
int g_GULPO_DAMAGE_BIG_EFFECT_THRESHOLD = 2;
float g_GULPO_ENEMY_SKID_VEL = 700.0f;
float GULPO_REVROLL_INTO_WALL_WIBBLE_DURATION = 30.0f;
float GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_IN = 10.0f;
float GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_OUT = 30.0f;

namespace {

constexpr uint32_t kCutsceneGameFlag = 0x40000000;
// Serves two ends: on the hero's fFlags it allows a recoil while standing, and CollidedWith passes
// it as a collision group value for a mortar rocket.
constexpr uint32_t kRecoilCharacterFlag = 0x40000;
constexpr uint32_t kEnabledNodeFlag = 0x400000;
constexpr uint32_t kNoWallRecoilBodyFlag = 0x80000;
constexpr int kChromePillType = 1, kClassicPillType = 0;
constexpr int kStompAttack = 4, kRevRollAttack = 8;
constexpr float kHurtTime = 240.0f;
constexpr int kHurtEyes = 2, kHurtMouth = 4;
constexpr float kHurtRumbleStrength = 0.8f, kHurtRumbleSeconds = 0.7f;
constexpr float kImpactRumbleStrength = 0.625f, kImpactRumbleSeconds = 0.25f, kLastImpactRumbleSeconds = 0.5f;
constexpr int kLoudImpact = 255, kSoftImpact = 180;
constexpr float kPunchDropHeight = 25.0f;
// For a unit normal, a y below 0.2 either way means a surface within about 12 degrees of vertical;
// floors, ceilings and slopes do not count as walls.
constexpr float kWallNormalMaxY = 0.2f;
constexpr float kPoleJumpRegrabTime = 7.0f;
constexpr float kFiremanPoleGrabHeight = 200.0f;
constexpr float kSkidOnEnemyStanding = 9.999f;
constexpr int kChompMorph = 13;
constexpr float kScoreRise = 60.0f, kScoreSeconds = 0.8f;
constexpr int kContactsAtOnce = 16;
constexpr const char* kChompNodes[] = {"right_eye", "left_eye", "nose"};
constexpr int kGhostPoints[] = {200, 400, 800, 1600};
constexpr float kNoDirection[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kMetalEnemyTypes[] = {2, 3, 4, 5, 6, 7, 15, 16, 17, 19, 21, 22};

// The collision as the hero sees it: the normal from him into the other.
_TBCollision HeroSide(const _TBCollision& record, const _TBBody* first, const _TBBody* hero)
{
    // Works on a copy, so the simulation's own record keeps its normal. With the hero as first
    // body, a normal of (0, 0, 1) comes back as (0, 0, -1); with him as second body it is
    // unchanged.
    _TBCollision seen = record;
    // The first body's normal points out of the other, toward it.
    if (first == hero)
        for (int i = 0; i < 3; i++)
            seen.normal[i] = -seen.normal[i];
    return seen;
}

// The level direction from one point to another, unit length (none when they stand on one vertical).
void LevelDirection(float* out, const float* from, const float* to)
{
    // Height is dropped before the length is taken, so it cannot shorten the level part. From (0,
    // 5, 0) to (3, 9, 4) gives (3, 0, 4), length 5, and so (0.6, 0, 0.8).
    out[0] = to[0] - from[0], out[1] = 0.0f, out[2] = to[2] - from[2], out[3] = 1.0f;
    const float length = std::sqrt(out[0] * out[0] + out[2] * out[2]);
    // A zero length would divide by zero; the direction then stays all zeros and callers must
    // accept that.
    if (length > 0.0f)
        out[0] /= length, out[2] /= length;
}

bool IsMetalEnemy(const CPropObjectBase* other)
{
    const auto* enemy = dynamic_cast<const CAIBase*>(other);
    if (!enemy)
        return false;
    for (int type : kMetalEnemyTypes)
        if (enemy->m_enemyType == type)
            return true;
    return false;
}

// The teleport copy reads a class of its own from now on, without the
// ground glow: the template's class stays as its level made it.
void TeleportWithoutGroundGlow(CFWorldNodeEffect* teleport)
{
    // The type is tested on the class in use before an own one is asked for, since the static_cast
    // below relies on it.
    if (!teleport || !dynamic_cast<CECTeleportEffect*>(teleport->fCurrentClass))
        return;
    if (auto* own = static_cast<CECTeleportEffect*>(teleport->fOwnCurrentClass()))
        own->fGroundGlow = 0;
}

}   // namespace

int CPropGulpo::Damage(SDamage* damage)
{
    CMode_Game* game = CMode_Game::Get();
    // A hit refused here returns 0 and leaves nothing behind: no rumble, sound or timer. Because
    // m_hurtTimer is among the tests, lying against something harmful costs health once per grace
    // period, not once per report.
    if (!damage || (game && (game->m_gameFlags & kCutsceneGameFlag)) || g_GULPO_INVINCIBLE == 1 ||
        InState(m_pCutSceneState) || InState(m_pStateCallGhost) || m_attackDamageKind == kStompAttack ||
        m_hurtTimer > 0.0f || InState(m_pStateDie))
        return 0;
    const EDamagedBy cause = damage->m_cause;
    int amount = damage->m_amount;
    if (cause == DAMAGEDBY_INSTANTDEATH) {
        // Whatever amount the record carried is replaced by 1 before it reaches DecHealth.
        amount = 1;
    } else if (cause == DAMAGEDBY_CRUMPETMONSTER) {
        // The kind of attack alone shields him here; m_attackActive, which the blow itself needs
        // in CheckCauseCollisionDamage, is not asked for.
        if (m_attackDamageKind >= DAMAGEDBY_BITE && m_attackDamageKind <= DAMAGEDBY_SHOCK)
            return 0;
    } else if (cause == DAMAGEDBY_STING) {
        const CPropObjectBase* source = damage->m_pSource;
        // A sting without a source, or from a source without a class, gets the null id and so
        // follows the rule for ordinary stings below.
        const EFEntityClassId from = source && source->fEntityClass ? source->fEntityClass->fId : FENTITYCLASSID_NULL;
        // These three classes sting for the amount GetDamage gives, even in the middle of an
        // attack. Any other sting keeps its own amount but is refused during an attack, except the
        // kRevRollAttack one.
        if (from == FENTITYCLASSID_MASTERSPECTRALHUNTER || from == FENTITYCLASSID_MASTERSPECTRALSNEAKER ||
            from == FENTITYCLASSID_MASTERSPECTRALSPITTER)
            amount = SDamage::GetDamage(DAMAGEDBY_STING);
        else if (m_attackDamageKind != 0 && m_attackDamageKind != kRevRollAttack)
            return 0;
    }
    const bool chrome = m_pillType == kChromePillType;
    // With the chrome pill only two causes get past this point: a dangerous object, which costs 0
    // health but still rumbles and recoils, and a death drop, which hurts in full.
    if (chrome) {
        if (cause == DAMAGEDBY_DANGEROUSOBJECT)
            amount = 0;
        else if (cause != DAMAGEDBY_DEATHDROP)
            return 0;
    }
    AddRumble(0, kHurtRumbleStrength, kHurtRumbleSeconds, BRUMBLESTYLE_STEADY);
    // An answer of -1 from DecHealth means death, and the return skips recoil, hurt face and
    // timer. Without a player no health is taken, so this branch cannot be reached and the rest of
    // the reaction still runs.
    if (m_pPlayer && m_pPlayer->DecHealth(amount) == -1) {
        RequestState(m_pStateDie);
        PlayCharacterSound(this, bkStringLwrCRC("s_ge_gulpo_die.wav", 0));
        return 1;
    }
    const auto* falling = static_cast<const CPlayerStateFalling*>(m_pFallingState);
    // A recoil already running is not started afresh by a second hit, and a fall to his death is
    // not interrupted by one.
    if (!InState(m_pRecoilState) && !(falling && falling->m_deathFall))
        RecoilFromDamage(damage);
    // A chrome hero pushed by a dangerous object leaves before the timer is set, so he gets no
    // hurt face and no grace period from it.
    if (chrome && cause != DAMAGEDBY_DEATHDROP)
        return 1;
    if (m_hurtTimer <= 0.0f) {
        SetEyeShapes(kHurtEyes);
        SetMouthShape(kHurtMouth);
    }
    // Starts the grace period: until this has run down to zero, the test at the top of Damage
    // refuses further hits.
    m_hurtTimer = kHurtTime;
    PlayCharacterSound(this, bkStringLwrCRC("s_ge_gulpo_hitbyenemy.wav", 0));
    PlayCharacterSound(this, bkStringLwrCRC("s_ge_gulpo_hurt.wav", 0));
    return 1;
}

void CPropGulpo::RecoilFromDamage(const SDamage* damage)
{
    const bool onPlate = m_pRevRollPlate && InState(m_pStateStaticRevRoll);
    // A hero with his feet on the ground is hurt without being thrown, unless his flag allows it
    // or he is rolling on a plate. In the air the recoil goes ahead in either case.
    if (!(fFlags & kRecoilCharacterFlag) && m_standingTime != 0.0f && !onPlate)
        return;
    SRecoilInfo recoil = {{0.0f, 0.0f, 0.0f, 1.0f}, g_GENERICSTATE_RECOIL_SPEED, g_RECOILVELOCITY, 1};
    if (fTransform)
        bmQuatCopy(recoil.orientation, fTransform->fOrientation);
    if (onPlate) {
        recoil.launchSpeed = g_RECOIL_REVROLL_SPEED_Y;
        float away[4];
        // Points from where the damage came from to the hero, so the velocity set next carries him
        // off the plate away from its source.
        LevelDirection(away, damage->m_position, Position(this));
        SetHorizontalVelocity(this, away, g_RECOIL_REVROLL_SPEED);
    }
    Recoil(&recoil);
}

int CPropGulpo::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                             int count)
{
    // The base class handles the touch first, and its answer is what this method returns unless a
    // case below replaces it.
    const int result = CPropPlayableCharacter::CollidedWith(otherClass, other, collisions, count);
    if (InState(m_pStateDie) || !other)
        return result;
    _TBCollision seen = {};
    const bool hasRecord = collisions && count > 0;
    // Only the first record is used, however many were reported. Without one, seen stays zeroed
    // and must not be read, which is why null is handed on in its place below.
    if (hasRecord)
        seen = HeroSide(collisions[0].collision, collisions[0].body1, GetMainBody());
    if (m_attackDamageKind != 0)
        CheckCauseCollisionDamage(other, hasRecord ? &seen : nullptr, 1);
    else
        CheckStandingOnEnemy(other);
    switch (int(otherClass)) {
    case FENTITYCLASSID_MASTERSPECTRALSPITTER:
    case FENTITYCLASSID_MASTERSPECTRALSNEAKER:
    case FENTITYCLASSID_MASTERSPECTRALHUNTER:
        // Eating needs all of it at once: a chompable creature, a hero able to eat, and the
        // classic pill. A creature already on its way home is not marked as eaten again.
        if (auto* creature = dynamic_cast<CSpectralHunter*>(other);
            creature && creature->m_chompable && CanEatSpectralCreatures() && m_pillType == kClassicPillType) {
            RequestState(m_pStateEatGhost);
            if (creature->m_pBlueState->m_subState != SPECTRALBLUE_GOINGHOME)
                creature->m_pBlueState->m_eaten = 1;
        }
        break;
    case FENTITYCLASSID_POLE:
        // Keeps him from catching the pole he has just left: during a pole jump the timer must
        // have passed 7, so a touch at 5 is ignored and one at 8 starts a swing.
        if (auto* jump = dynamic_cast<CGulpoStatePoleJump*>(m_pStatePoleJump);
            !InState(m_pStatePoleSwing) && !InState(m_pStatePoleDrop) &&
            !(InState(m_pStatePoleJump) && jump && jump->m_timer <= kPoleJumpRegrabTime))
            RequestState(m_pStatePoleSwing, other);
        break;
    case FENTITYCLASSID_REVROLLPLATE:
        CheckRevRollPlate(otherClass, other);
        break;
    case FENTITYCLASSID_MORTARROCKET:
        // A rocket that has not landed gets new collision groups and the touch is answered with 0,
        // without going through PassThrough. One that fails the cast is treated the same way.
        if (auto* mortar = dynamic_cast<CPropMortarRocket*>(other); !mortar || mortar->m_landed == 0) {
            if (_TBBody* rocket = other->fGetBody(); rocket && rocket->collisionNode)
                bcCollisionNodeSetCollisionGroups(rocket->collisionNode, 0, 0, kRecoilCharacterFlag,
                                                  kRecoilCharacterFlag, 1, 1);
            return 0;
        }
        break;
    case FENTITYCLASSID_FIREMANPOLE:
        // Only a hero off the ground and more than 200 above the pole's own position slides down.
        // With the pole at height 100, he grabs it at 320 but not at 290.
        if (m_standingTime == 0.0f && !InState(m_pStatePoleSlide) && other->fTransform &&
            Position(this)[1] > other->fTransform->fPosition[1] + kFiremanPoleGrabHeight)
            RequestState(m_pStatePoleSlide, other);
        break;
    case FENTITYCLASSID_SPECTRALHUNTERSPAWNER:
        HurtBySpawner(other, hasRecord ? seen.point : nullptr);
        break;
    case FENTITYCLASSID_B_DOING:
        // In other states the pad is an ordinary obstacle and falls through to PassThrough.
        if (InState(m_pStateButtBounce) || InState(m_pStateBDoingJourney) || InState(m_pStateRevRoll)) {
            SDamage launch = SDamage::Of(DAMAGEDBY_LIGHTHIT, Position(this), kNoDirection);
            launch.m_amount = 1;
            launch.m_pSource = this;
            // A pad without a journey spline cannot send him anywhere, so this leaves before his
            // velocity or gravity is touched. It also makes the static_cast to CPropBDoing further
            // down valid.
            if (auto* pad = dynamic_cast<CPropBDoing*>(other); !pad || !pad->m_pJourneySpline)
                return 1;
            _TBBody* body = GetMainBody();
            // His motion is stopped before the jump is requested, so no speed from the bounce or
            // roll is carried into it.
            if (body) {
                const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
            }
            if (InState(m_pStateButtBounce))
                m_gravityFactor = 0.0f;
            if (!InState(m_pStateBDoingJourney) && body)
                body->gravityScale *= 0.0f;
            // The jump state is told its pad before it is requested, so the pad is already known
            // when the state is entered.
            if (auto* jump = dynamic_cast<CGulpoStateBDoingJump*>(m_pStateBDoingJump))
                jump->SetCurrentBDoing(static_cast<CPropBDoing*>(other));
            other->Damage(&launch);
            if (InState(m_pStateBDoingJourney))
                m_gravityFactor = 0.0f;
            RequestState(m_pStateBDoingJump, other);
            return 0;
        }
        break;
    default:
        break;
    }
    return PassThrough(other, result);
}

int CPropGulpo::PassThrough(CPropObjectBase* other, int result)
{
    // The class is asked first, then the cast, so enemy stays null for anything that is not an
    // enemy and the tests below skip it.
    auto* enemy = other->IsClass(FENTITYCLASSID_MASTERENEMY) ? dynamic_cast<CAIBase*>(other) : nullptr;
    if (enemy && enemy->m_hurtMotion)
        return 0;
    // An enemy in its hurt motion gives 0 in every state of the hero. What follows, disabled or
    // dying enemies and dead destructibles, gives 0 only while he rolls; otherwise the caller's
    // result stands.
    if (!InState(m_pStateRevRoll))
        return result;
    if (enemy && (!(enemy->fFlags & kEnabledNodeFlag) || enemy->InState(enemy->m_pDeathState)))
        return 0;
    auto* destructible = dynamic_cast<CPropDestructableObject*>(other);
    if (destructible && destructible->IsDead())
        return 0;
    return result;
}

void CPropGulpo::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                               int n)
{
    CPropPlayableCharacter::InContactWith(otherClass, other, contact, n);
    if (!contact || !other)
        return;
    // What the contacts hold is copied first: the damage dealt below may take
    // a body out of its simulation, and its contact ring with it.
    _TBCollision seen[kContactsAtOnce];
    int count = 0;
    _TBBody* const mine = GetMainBody();
    const _TBSimulationContact* c = contact;
    // The contacts form a ring, so the walk ends on coming back to the first one, on a null link,
    // or after 16; contacts beyond that are ignored. The first is known to exist, so count is at
    // least 1 afterwards.
    do {
        seen[count++] = HeroSide(c->collision, c->body1, mine);
        c = c->next;
    } while (c && c != contact && count < kContactsAtOnce);
    for (int i = 0; i < count; i++) {
        // Read anew for each contact, because a blow dealt for one of them may end or change the
        // attack before the next.
        if (m_attackDamageKind != 0)
            CheckCauseCollisionDamage(other, &seen[i], 0);
        else
            CheckStandingOnEnemy(other);
        if (otherClass == FENTITYCLASSID_REVROLLPLATE)
            CheckRevRollPlate(otherClass, other);
        // Several contacts with a spawner do not add up: once one has cost health and set
        // m_hurtTimer, Damage refuses the others.
        if (otherClass == FENTITYCLASSID_SPECTRALSPITTERSPAWNER || otherClass == FENTITYCLASSID_SPECTRALHUNTERSPAWNER ||
            otherClass == FENTITYCLASSID_SPECTRALSNEAKERSPAWNER)
            HurtBySpawner(other, seen[i].point);
    }
}

void CPropGulpo::CheckRevRollPlate(EFEntityClassId, CPropObjectBase* other)
{
    // While he rolls on a plate, the one he holds must not be swapped for another he brushes
    // against.
    if (InState(m_pStateStaticRevRoll))
        return;
    auto* plate = dynamic_cast<CPropRevRollPlate*>(other);
    // The plate remembered here makes CheckActions choose the static roll over the free one, and
    // makes RecoilFromDamage throw him off it.
    if (plate && plate->CheckGulpoPos(Position(this)))
        m_pRevRollPlate = plate;
}

void CPropGulpo::HurtBySpawner(CPropObjectBase* spawner, const float* point)
{
    // Without a contact point the hero's own position stands in, so the record always holds a
    // usable place.
    SDamage hurt = SDamage::Of(DAMAGEDBY_HEROCONTACT, point ? point : Position(this), kNoDirection);
    hurt.m_pSource = spawner;
    Damage(&hurt);
}

void CPropGulpo::CheckCauseCollisionDamage(CPropObjectBase* other, _TBCollision* collision, int)
{
    const int kind = m_attackDamageKind;
    // An attack kind outside the ranges below still deals its blow, with this cause and with
    // effects at the hero's own position.
    EDamagedBy cause = DAMAGEDBY_SCRIPT;
    float distance = 0.0f, height = 0.0f;
    bool big = false;
    if (kind >= DAMAGEDBY_LIGHTHIT && kind <= DAMAGEDBY_CRUSH) {
        cause = EDamagedBy(kind);
        distance = 5.0f, height = -30.0f;
    } else if (kind >= DAMAGEDBY_BITE && kind <= DAMAGEDBY_SHOCK) {
        // These attacks have a striking part: a touch before or after it does nothing at all, not
        // even a wall recoil.
        if (!m_attackActive)
            return;
        cause = EDamagedBy(kind);
        big = true;
        distance = 120.0f, height = 50.0f;
    } else if (kind == kRevRollAttack) {
        // Rolling through collectibles must neither damage them nor throw him back.
        if (other->IsClass(FENTITYCLASSID_COLLECTIBLE))
            return;
        cause = DAMAGEDBY_BLAST;
        distance = 120.0f, height = 40.0f;
    }
    // For these attacks the hero must be at least 25 below the struck body's position. With the
    // body at height 100, he goes on at 70 but stops here at 80. An object without a body skips
    // the test.
    if (big)
        if (const _TBBody* struck = other->fGetBody(); struck && Position(this)[1] > struck->position[1] - kPunchDropHeight)
            return;
    float facing[4];
    Facing(this, facing);
    SDamage blow = SDamage::Of(cause, collision ? collision->point : Position(this), facing);
    blow.m_pSource = this;
    // A blow that was taken ends here. Everything below concerns a refused one, which may mean
    // that he ran into something solid.
    if (other->Damage(&blow)) {
        PlayAttackImpactSound(other, blow.m_amount);
        StartAttackImpactEffects(distance, height, &blow, big);
        return;
    }
    // A recoil needs a record to know the wall's direction. Written as a negated comparison, the
    // test also turns away a normal that is not a number.
    if (!collision || !(std::fabs(collision->normal[1]) < kWallNormalMaxY))
        return;
    float into[4] = {collision->normal[0], collision->normal[1], collision->normal[2], 0.0f};
    if (!(facing[0] * into[0] + facing[1] * into[1] + facing[2] * into[2] > g_RECOIL_FACING_THRESHOLD))
        return;
    // A refused punch bounces off scenery but not off an enemy. The effects are asked for with big
    // as 0, so their size comes from the amount and not from the stage of the attack.
    if (big && !other->IsClass(FENTITYCLASSID_MASTERENEMY)) {
        PlayAttackImpactSound(other, blow.m_amount);
        StartAttackImpactEffects(g_PUNCH_RECOIL_EFFECT_DIST, 50.0f, &blow, 0);
        PushedFromWall(into, g_PUNCH_RECOIL_SPEED, 0.1f, 0.0f);
        return;
    }
    if (kind != kRevRollAttack)
        return;
    const _TBBody* mine = GetMainBody();
    const _TBBody* theirs = other->fGetBody();
    // The flag on either body is enough to keep a roll from bouncing back.
    if ((mine && (mine->flags & kNoWallRecoilBodyFlag)) || (theirs && (theirs->flags & kNoWallRecoilBodyFlag)))
        return;
    PushedFromWall(into, g_REVROLL_RECOIL_SPEED_XZ, g_REVROLL_RECOIL_TIME, g_REVROLL_RECOIL_SPEED_Y);
    RevRollWallImpact(collision->point, into);
}

void CPropGulpo::PushedFromWall(const float* into, float speed, float seconds, float launch)
{
    // Back out of the wall: the push runs against the normal into it.
    if (auto* recoil = static_cast<CPlayerStateRecoil*>(m_pRecoilState)) {
        // With into as (1, 0, 0) and a speed of 400 the push is (-400, 0, 0). The vertical part is
        // left at zero, since any lift travels separately as launch, and the push is stored before
        // Recoil is called.
        recoil->m_pushVelocity[0] = -into[0] * speed;
        recoil->m_pushVelocity[1] = 0.0f;
        recoil->m_pushVelocity[2] = -into[2] * speed;
        recoil->m_pushTimer = seconds;
    }
    SRecoilInfo info = {{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, launch, 0};
    if (fTransform)
        bmQuatCopy(info.orientation, fTransform->fOrientation);
    Recoil(&info);
}

void CPropGulpo::RevRollWallImpact(const float* point, const float* into)
{
    if (CEffectManager* effects = GameEffects()) {
        float at[4] = {point[0], point[1], point[2], 1.0f}, toward[4];
        const _TBBody* body = GetMainBody();
        bmVectorSub(toward, at, body ? body->position : Position(this));
        toward[3] = 1.0f;
        // With the contact at the body's very centre there is no direction to shift along, so the
        // effect stays at the contact point.
        if (bmVectorNorm(toward, toward) > 0.0f)
            for (int i = 0; i < 3; i++)
                at[i] += toward[i] * g_RECOILEFFECTOFFSET;
        float look[4];
        const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float along[4] = {into[0], into[1], into[2], 1.0f};
        bmDirectionToQuat(look, along, up);
        effects->StartEffect("FX_RecoilShockwave", at, look, nullptr, fSector);
    }
    PlayCharacterSound(this, bkStringLwrCRC("s_ge_hit_wall_bass.wav", 0));
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pWibble)
        game->m_pWibble->StartWibble(GULPO_REVROLL_INTO_WALL_WIBBLE_DURATION,
                                     GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_IN,
                                     GULPO_REVROLL_INTO_WALL_WIBBLE_TRANSITION_OUT, &m_wibbleData, 0x10000000);
}

void CPropGulpo::PlayAttackImpactSound(CPropObjectBase* other, int amount)
{
    // Numbers the attack kinds from DAMAGEDBY_BITE upward as 1, 2 and 3. Any other kind leaves
    // below, without sound or rumble.
    const int stage = m_attackDamageKind - DAMAGEDBY_BITE + 1;
    if (stage < 1 || stage > 3 || !fTransform)
        return;
    char sample[64];
    if (other && other->IsClass(FENTITYCLASSID_MASTERENEMY))
        std::snprintf(sample, sizeof sample, IsMetalEnemy(other) ? "s_ge_enemy_impact_metal_%d.wav" : "s_ge_punch_impact_%d.wav",
                      stage);
    else
        std::snprintf(sample, sizeof sample, "mun_punch_0%d.wav", stage == 1 ? 1 : 2);
    const int volume = amount >= g_GULPO_DAMAGE_BIG_EFFECT_THRESHOLD ? kLoudImpact : kSoftImpact;
    m_soundUser.PlaySoundPositional(bkStringLwrCRC(sample, 0), fTransform->fPosition, PLAYER_SOUND_NEAR,
                                    PLAYER_SOUND_FAR, volume, PLAYER_SOUND_FLAGS);
    AddRumble(0, kImpactRumbleStrength, stage == 3 ? kLastImpactRumbleSeconds : kImpactRumbleSeconds,
              BRUMBLESTYLE_STEADY);
}

void CPropGulpo::StartAttackImpactEffects(float distance, float height, const SDamage* damage, int big)
{
    CEffectManager* effects = GameEffects();
    if (!effects || !damage || !fTransform)
        return;
    // Ahead of the hero is his local negative z. Unturned at the origin, with distance 120 and
    // height 50, the effect lands at (0, 50, -120); the height is added after the rotation, so it
    // stays vertical.
    float ahead[4] = {0.0f, 0.0f, -distance, 1.0f}, at[4];
    bmQuatRotateVector2(at, fTransform->fOrientation, ahead);
    for (int i = 0; i < 3; i++)
        at[i] += fTransform->fPosition[i];
    at[1] += height;
    // Facing back toward the hero, level.
    float back[4] = {fTransform->fPosition[0] - at[0], 0.0f, fTransform->fPosition[2] - at[2], 1.0f};
    float facing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // At distance 0 the effect sits on the hero's own vertical and has no direction back, so the
    // identity rotation is kept.
    if (back[0] != 0.0f || back[2] != 0.0f)
        bmDirectionToQuat(facing, back, up);
    // Size 0 can only come from a big attack, whose size is its step above DAMAGEDBY_BITE.
    // Otherwise an amount of 2 or more gives size 2 and anything less gives 1. Only size 2 uses
    // the large set.
    const int size = big ? damage->m_cause - DAMAGEDBY_BITE : (damage->m_amount >= 2 ? 2 : 1);
    static const char* const kLarge[] = {"FX_PunchImpactSparksBig", "FX_PunchImpactRayBig", "FX_PunchImpactGlowBig",
                                         "FX_PunchImpactTeleportBig"};
    static const char* const kSmall[] = {"FX_PunchImpactSparks", "FX_PunchImpactRay", "FX_PunchImpactGlow"};
    CFWorldNodeEffect* teleport = nullptr;
    if (size == 2) {
        for (int i = 0; i < 3; i++)
            effects->StartEffect(kLarge[i], at, facing, nullptr, fSector);
        // Started apart from the loop because its handle is needed at the end, where the ground
        // glow may be taken off.
        teleport = effects->StartEffect(kLarge[3], at, facing, nullptr, fSector);
    } else {
        for (const char* name : kSmall)
            effects->StartEffect(name, at, facing, nullptr, fSector);
        teleport = effects->StartEffect(size == 0 ? "FX_PunchImpactTeleportSmall" : "FX_PunchImpactTeleport", at,
                                        facing, nullptr, fSector);
    }
    if (damage->m_cause >= DAMAGEDBY_LIGHTHIT && damage->m_cause <= DAMAGEDBY_CRUSH)
        TeleportWithoutGroundGlow(teleport);
}

void CPropGulpo::CheckStandingOnEnemy(CFWorldNode* other)
{
    // He must be standing on this very node, and for long enough, so brushing an enemy's side or
    // touching it for a moment does not make him slip.
    if (InState(m_pStateDie) || !other || other != g_pLastStandingOnNode || m_standingTime < kSkidOnEnemyStanding ||
        !other->fEntityClass || !other->fEntityClass->HasClass(FENTITYCLASSID_MASTERENEMY))
        return;
    _TBBody* body = GetMainBody();
    if (InState(m_pStateButtBounce)) {
        const auto* bounce = static_cast<const CGulpoStateButtBounce*>(m_pStateButtBounce);
        // A butt bounce is left alone while he rises or its attack is still pending, so the slip
        // does not cut the stomp short.
        if (!body || !(body->velocity[1] < 0.0f) || bounce->m_attackPending)
            return;
    }
    if (!InState(m_pStateSkidRoll))
        RequestState(m_pStateSkidRoll);
    if (auto* skid = dynamic_cast<CGulpoStateSkidRoll*>(m_pStateSkidRoll))
        skid->m_enteredFromEnemy = 1;
    // Counts him as off the ground, which also stops the next report from starting the slip again
    // until standing time has built up.
    m_standingTime = 0.0f;
    if (!other->fTransform)
        return;
    float away[4];
    // Sends him level from the enemy's centre toward his own side, so he slides off by the nearest
    // way.
    LevelDirection(away, other->fTransform->fPosition, Position(this));
    SetHorizontalVelocity(this, away, g_GULPO_ENEMY_SKID_VEL);
}

void CPropGulpo::Chomp(int)
{
    // m_chomping keeps a second chomp from starting over the first until it is cleared.
    if (InState(m_pStateDie) || InState(m_pStateFollowMunChain) || m_chomping || m_hurtTimer > 0.0f)
        return;
    m_chomping = 1;
    if (m_pAttachmentManager)
        m_pAttachmentManager->MorphWithAnimation(this, kChompMorph);
    auto* head = dynamic_cast<CFAnimatingActorResource*>(FacePartActor(GULPOPART_HEAD));
    // The face part's chomp leads: if it cannot play, the matching animation on the body's eye and
    // nose nodes is not started either.
    if (!head || !head->PlayAnim(bkStringLwrCRC("chomp", 0), FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, nullptr))
        return;
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        tree->PlayOnFace(&m_pFaceAnimNode, bkStringLwrCRC("chomp", 0), kChompNodes, 3);
}

void CPropGulpo::SetChompingGhost(int chomping)
{
    m_chompingGhost = chomping;
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f}, screen[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform) {
        bmVectorCopy(at, fTransform->fPosition);
        bdProjectVertices(screen, at, 1);
        bdProjectVertices(nullptr, nullptr, 0);
    }
    const float to[2] = {screen[0], screen[1] + kScoreRise};
    // Clearing the flag ends here; only the start of a chomp counts toward the chain and scores.
    if (!chomping)
        return;
    // A running chain counts up and holds at 255; a chain that is not running starts again at 1.
    if (m_ghostScoreStep == GULPO_GHOST_CHAIN_RUNNING && m_ghostComboCount < 255) {
        m_ghostComboCount++;
    } else if (m_ghostScoreStep != GULPO_GHOST_CHAIN_RUNNING) {
        m_ghostComboCount = 1;
        m_ghostScoreStep = GULPO_GHOST_CHAIN_RUNNING;
    }
    // Stamped for every ghost, also past the fourth, so the chain's time is measured from the
    // latest one eaten.
    m_ghostComboTime = CFSystem::timeRunning60ths;
    // From the fifth ghost of a chain the count still rises, but nothing scores or shows.
    if (m_ghostComboCount < 1 || m_ghostComboCount > 4)
        return;
    // Ghosts one to four give 200, 400, 800 and 1600, so a full chain is worth 3000. The range
    // test above keeps the index from 0 to 3.
    const int points = kGhostPoints[m_ghostComboCount - 1];
    if (m_pPlayer) {
        m_pPlayer->IncScore(points);
        m_pPlayer->IncGameScore(points);
    }
    CMode_Game* game = CMode_Game::Get();
    CComponent_Hud* hud = game ? game->m_pHud : nullptr;
    if (!hud)
        return;
    char16_t text[16];
    bkStringSprintf16(text, "%d", points);
    // The two colours differ only in the last value, 127 down to 0, so the number fades out while
    // it moves.
    const uint8_t from[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
    hud->CreateMovingString(text, screen, to, from, faded, kScoreSeconds);
    hud->UpdateMundots(false);
}

void CPropGulpo::EventChompGhost(TActorEventData*)
{
    // The event's data is ignored and the current character is used; if that is not this kind of
    // hero, the cast gives null and nothing is scored.
    if (auto* hero = dynamic_cast<CPropGulpo*>(CCharacterManager::CurrentCharacter()))
        hero->SetChompingGhost(1);
}
