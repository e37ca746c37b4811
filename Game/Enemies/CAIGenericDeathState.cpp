/*
 * Runs an enemy's death as a chain of numbered sub-states. EnterState picks the opening one: an
 * animation played on the spot, a throw away from the player, or a break into parts. After that,
 * Update lets UpdateSubState do the work of the current sub-state once per update, and a change of
 * sub-state made there takes effect on the next update. A throw waits on Land, the collision side,
 * which tells floor from wall; both routes come back through Landed to the removal, delay and
 * fade. LeaveState must follow EnterState, because the entry changes the enemy's velocity blend,
 * bounds flag and collision exclusion, and only the leave puts them back.
 */
#include "Enemies/CAIGenericDeathState.h"

#include <cmath>

#include "Effects/CShredEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CMundotFountainManager.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"

namespace {

// Compared with the absolute vertical part of a contact normal. A surface tilted up to about 75
// degrees from level still counts as floor: a normal with y 0.3 is a floor, one with 0.2 a wall.
constexpr float kFloorNormal = 0.25f;
constexpr float kDeathFallOutDepth = 1000.0f;
constexpr float kWallSlideSeconds = 1.0f;
constexpr float kFountainLift = 50.0f, kFountainSpeed = 600.0f;
constexpr int kThrowStageA = 4, kThrowStageB = 7, kFinisherStage = 8;
constexpr int kThrownExclusion = 0x40000;

// The hero when he is the player; null for any other player character.
CPropPlayableCharacter* PlayerHero()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->IsClass(FENTITYCLASSID_GULPO) ? player : nullptr;
}

// The body's collision node gets the thrown body's exclusion (value 0x40000) or loses it (value 0).
void SetThrownExclusion(_TBBody* body, bool thrown)
{
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, kThrownExclusion, thrown ? kThrownExclusion : 0,
                                          1, 1);
}

}   // namespace

// The throw lift is drawn here, once per state, so each throw of this enemy rises alike. The
// velocity blend is saved here too, which gives LeaveState a real value to restore even if no
// entry came before it.
CAIGenericDeathState::CAIGenericDeathState(CAIBase* owner, unsigned int deathAnim, float fadeDelay, float fadeTime,
                                           bool facePlayer, unsigned int knockdownAnim, unsigned int finisherAnim,
                                           bool throwable, unsigned int sound)
    : CAIState(owner), m_fadeDelay(fadeDelay), m_fadeTime(fadeTime),
      m_deathAnim(deathAnim ? deathAnim : bkStringCRC("death", 0)), m_knockdownAnim(knockdownAnim),
      m_finisherAnim(finisherAnim), m_facePlayer(facePlayer), m_throwLift(800.0f + AIRandom() * 200.0f),
      m_throwable(throwable), m_deathSound(sound), m_savedVelocityBlend(owner->m_velocityBlend)
{
    owner->m_genericDeath = 1;
}

CShredEffect* CAIGenericDeathState::ShredNode() const
{
    // The class check has to come before the static_cast, which would otherwise treat some other
    // entity class as a character. A missing node, or a node of another type, comes out of the
    // dynamic_cast as null, and UpdateSubState then takes the plain fade.
    CFEntityClass* entityClass = m_pOwner->fEntityClass;
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_CHARACTER))
        return nullptr;
    return dynamic_cast<CShredEffect*>(static_cast<CECCharacter*>(entityClass)->fShredEffect.node);
}

void CAIGenericDeathState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericDeathState::EnterState(void*)
{
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    CPropPlayableCharacter* hero = PlayerHero();
    _TBBody* body = enemy->fGetBody();
    // 1.
    if (m_facePlayer && player && player->fTransform)
        enemy->TurnTo(player->fTransform->fPosition);
    // Saved again on each entry, and before step 4, where a throw overwrites the blend with 1.
    // Saved any later, LeaveState would restore the throw's value.
    m_savedVelocityBlend = enemy->m_velocityBlend;
    // 2.
    bool thrown = hero && m_throwable &&
                  (hero->m_attackDamageKind == kThrowStageB || hero->m_attackDamageKind == kThrowStageA);
    // 3.
    if (!thrown) {
        // A knocked-back enemy with a knock-down animation is thrown only if it is throwable and
        // farther from the hero than its own body radius. With a radius of 60, a hero 200 away
        // means a throw, one 40 away the knock-down animation on the spot. Without a body the
        // radius is 0, so any distance above zero will do.
        if (!enemy->m_knockedBack || !m_knockdownAnim) {
            if (hero && hero->m_attackDamageKind == kFinisherStage && m_finisherAnim) {
                enemy->PlayAnim(m_finisherAnim, FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
                m_passThrough = 1;
            } else {
                enemy->PlayAnimOfType(m_deathAnim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, 0.0f, 1.0f, 0.0f, nullptr);
            }
        } else {
            const float radius = body && body->geometry ? body->geometry->radius : 0.0f;
            if (m_throwable && hero && hero->fTransform && enemy->fTransform &&
                AIFlatDistance(enemy->fTransform->fPosition, hero->fTransform->fPosition) > radius)
                thrown = true;
            else
                enemy->PlayAnim(m_knockdownAnim, FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
        }
        // Also set when the branch above has just chosen a throw; step 4 then replaces it with the
        // thrown sub-state.
        m_subState = AIDEATH_DYING;
    }
    // 4.
    if (thrown) {
        m_subState = AIDEATH_THROWN;
        SetThrownExclusion(body, true);
        enemy->PlayAnim(bkStringCRC("thrownback", 0), FANIMLOOP_LOOP, 0, 0.12f, 1.0f);
        // The body's velocity has to carry the arc, so the animation gives up the movement until
        // Landed hands it back.
        enemy->m_animDrivesMovement = 0;
        if (player && player->fTransform && enemy->fTransform) {
            float d[4];
            AIDirectionTo(enemy->fTransform->fPosition, player->fTransform->fPosition, d);
            enemy->TurnTo(player->fTransform->fPosition);
            if (body) {
                // The direction points at the player, so its negated x and z throw the body away
                // from him, while the height comes from the lift alone. With d[0] = 0.6, d[2] =
                // 0.8 and a speed of 1000 the velocity is (-600, lift, -800).
                const float velocity[4] = {-m_throwSpeed * d[0], m_throwLift, -m_throwSpeed * d[2], 1.0f};
                bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
                bmVectorCopy(body->lastVelocity, velocity);
            }
        }
        m_airborne = 1;
        enemy->m_velocityBlend = 1.0f;
    }
    // 5.
    if (m_deathSound && enemy->fTransform)
        enemy->m_soundUser.PlaySoundPositional(m_deathSound, enemy->fTransform->fPosition, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                               0xC0000000);
    // 6.
    CGameMode_World* world = CGameMode_World::Current();
    const int dots = SpawnerDotCount(enemy->m_pSpawnerNode);
    // The fountain is added to the body's own simulation, so this has to happen at entry, before
    // the remove sub-state takes the body out of it.
    if (m_dropDots && dots > 0 && world && world->m_pMundotFountainManager && body && enemy->fTransform) {
        float above[4] = {enemy->fTransform->fPosition[0], enemy->fTransform->fPosition[1] + kFountainLift,
                          enemy->fTransform->fPosition[2], 1.0f};
        float direction[4];
        bmVectorCopy(direction, bIdentityVector);
        world->m_pMundotFountainManager->AddFountain(body->simulation, dots, above, direction, kFountainSpeed);
    }
    // 7.
    enemy->m_boundsCheckSuspended = 1;
    m_time = 0.0f;
    if (player && player->fTransform) {
        float origin[4][4];
        player->fTransform->GetMatrix(origin);
        // Comes last because a break overrides whatever was chosen above, a throw included. The
        // enemy is then handed back on the next update, with no delay or fade.
        if (enemy->BreakIntoParts(origin))
            m_subState = AIDEATH_BROKEN;
    }
}

void CAIGenericDeathState::Land(_TBSimulationCollision* collision)
{
    // A contact without collision data gives 0 and so counts as a wall.
    const float ny = collision ? std::fabs(collision->collision.normal[1]) : 0.0f;
    if (m_subState == AIDEATH_THROWN) {
        if (ny > kFloorNormal) {
            m_airborne = 0;
            m_subState = AIDEATH_HITGROUND;
        } else {
            // The airborne flag stays set on a wall hit: the body still has to slide down, and the
            // flag is cleared by a floor contact or when the slide's time runs out.
            m_subState = AIDEATH_HITWALL;
        }
    } else if (m_subState == AIDEATH_WALLSLIDE && ny > kFloorNormal) {
        m_airborne = 0;
        m_subState = AIDEATH_WALLLANDED;
    }
}

void CAIGenericDeathState::Landed(const char* anim, float blend, bool byType)
{
    CAIBase* enemy = m_pOwner;
    AIStopBody(enemy);
    enemy->m_animDrivesMovement = 1;
    // Kept in a member because the get-up sub-state polls this same animation to learn when the
    // landing is over.
    m_landingAnim = bkStringCRC(anim, 0);
    if (byType)
        enemy->PlayAnimOfType(m_landingAnim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, blend, 1.0f, 0.0f, nullptr);
    else
        enemy->PlayAnim(m_landingAnim, FANIMLOOP_ONCE, 0, blend, 1.0f);
    m_subState = AIDEATH_GETUPDEAD;
}

void CAIGenericDeathState::UpdateSubState()
{
    CAIBase* enemy = m_pOwner;
    CEnemyManager* manager = enemy->m_pEnemyManager;
    const float seconds = CFSystem::deltaTSeconds;
    switch (m_subState) {
    case AIDEATH_DYING:
        // Any of the three animations may have been started by the entry, so all must have
        // stopped. The two optional ones are tested for 0 first, so that no query is made for an
        // animation that was never given.
        if (!enemy->IsAnimSegOrTypePlaying(m_deathAnim) &&
            !(m_knockdownAnim && enemy->IsAnimSegOrTypePlaying(m_knockdownAnim)) &&
            !(m_finisherAnim && enemy->IsAnimSegOrTypePlaying(m_finisherAnim)))
            m_subState = AIDEATH_REMOVE;
        break;
    case AIDEATH_REMOVE:
        // This sub-state lasts a single update, so the pickup, the body's removal and the report
        // to the spawner happen once per pass. The timer is loaded here for the delay that
        // follows.
        enemy->DropHealthPickup();
        if (_TBBody* body = enemy->fGetBody(); body && body->simulation)
            bcSimulationRemoveBody(body->simulation, body);
        enemy->SetSpawnerDeath();
        m_timer = m_fadeDelay;
        m_subState = AIDEATH_DELAY;
        break;
    case AIDEATH_DELAY:
        m_timer -= seconds;
        if (m_timer <= 0.0f) {
            // From here the timer has two meanings: a shred counts up from 0 to the effect's total
            // time, a fade counts down from the fade time to 0. The fade sub-state asks ShredNode
            // again to know which applies.
            if (ShredNode()) {
                enemy->m_shredding = 1;
                m_timer = 0.0f;
                if (enemy->fTransform)
                    enemy->m_soundUser.PlaySoundPositional(bkStringCRC("s_ge_organic_death_fizz.wav", 0),
                                                           enemy->fTransform->fPosition, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                                           0xC0000000);
            } else {
                m_timer = m_fadeTime;
            }
            m_subState = AIDEATH_FADE;
        }
        break;
    case AIDEATH_FADE:
        if (CShredEffect* shred = ShredNode()) {
            m_timer += seconds;
            if (m_timer > shred->m_totalTime) {
                enemy->m_shredding = 0;
                if (manager)
                    manager->SetDeathSubState_Dead(enemy);
            }
        } else {
            m_timer -= seconds;
            // A fade of no time ends at once rather than dividing by it.
            const float opacity = m_fadeTime > 0.0f && m_timer > 0.0f ? m_timer / m_fadeTime : 0.0f;
            // Opacity is the share of the fade time still left: with a fade time of 2 seconds and
            // 0.5 remaining, alpha is 0.25.
            if (enemy->fActorResource) {
                enemy->fActorResource->fAlpha = opacity;
                enemy->fActorResource->RefreshRenderPassFlags();
            }
            if (m_timer <= 0.0f && manager)
                manager->SetDeathSubState_Dead(enemy);
        }
        break;
    case AIDEATH_BROKEN:
        if (manager)
            manager->SetDeathSubState_Dead(enemy);
        break;
    case AIDEATH_HITGROUND:
        Landed("thrownback_hitground", 0.0f, true);
        break;
    case AIDEATH_HITWALL:
        AIStopBody(enemy);
        enemy->PlayAnim(bkStringCRC("thrownback_hitwall", 0), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
        // Limits the slide to one second, so that a body which meets no floor on the way down
        // still moves on to its landing.
        m_wallFallTimer = kWallSlideSeconds;
        m_subState = AIDEATH_WALLSLIDE;
        break;
    case AIDEATH_WALLSLIDE: {
        const uint32_t fall = bkStringCRC("thrownback_hitwallfall", 0);
        // The fall loop starts once the wall-hit animation has ended. The second test keeps it
        // from being started afresh on every update while it already plays.
        if (!enemy->IsAnimSegOrTypePlaying(bkStringCRC("thrownback_hitwall", 0)) &&
            !enemy->IsAnimSegOrTypePlaying(fall))
            enemy->PlayAnim(fall, FANIMLOOP_LOOP, 0, 0.12f, 1.0f);
        m_wallFallTimer -= seconds;
        if (m_wallFallTimer <= 0.0f) {
            m_airborne = 0;
            m_subState = AIDEATH_WALLLANDED;
        }
        break;
    }
    case AIDEATH_WALLLANDED:
        Landed("thrownback_hitwallland", 0.12f, false);
        break;
    case AIDEATH_GETUPDEAD:
        if (!enemy->IsAnimSegOrTypePlaying(m_landingAnim))
            m_subState = AIDEATH_REMOVE;
        break;
    default:   // dead, thrown: nothing (Land decides a throw)
        break;
    }
}

int CAIGenericDeathState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    // 1.
    CGameMode_World* world = CGameMode_World::Current();
    // Relies on the order of the enum: only the throw's sub-states lie above broken. A thrown body
    // that drops past the world would never get the contact it waits for, so it is removed
    // instead. With a lowest height of -200 that happens below -1200, and the removal runs in this
    // same update.
    if (m_subState > AIDEATH_BROKEN && world && enemy->fTransform &&
        enemy->fTransform->fPosition[1] < world->m_lowestHeight - kDeathFallOutDepth)
        m_subState = AIDEATH_REMOVE;
    // 2.
    UpdateSubState();
    // 3.
    _TBBody* body = enemy->fGetBody();
    // Slows bodies in the sub-states up to broken. Thrown ones are left out, as the blend would
    // eat up their arc.
    if (m_subState < AIDEATH_THROWN && !enemy->m_animDrivesMovement && body)
        bcBodyLerpToVelocity(body, bIdentityVector, CoveredFraction(enemy->m_velocityBlend, CFSystem::deltaT60ths));
    // 4.
    CAIState::Update(owner);
    m_time += CFSystem::deltaTSeconds;
    return 0;
}

void CAIGenericDeathState::LeaveState(void*)
{
    // Undoes the entry's changes so that the enemy's next life starts without them. The exclusion
    // is cleared whether or not the body was thrown.
    CAIBase* enemy = m_pOwner;
    enemy->m_outOfBounds = 0;
    enemy->m_boundsCheckSuspended = 0;
    enemy->m_velocityBlend = m_savedVelocityBlend;
    m_passThrough = 0;
    SetThrownExclusion(enemy->fGetBody(), false);
}
