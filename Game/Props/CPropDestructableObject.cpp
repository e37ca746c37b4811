/*
 * Carries a breakable prop from its first hit to its wreck. Damage lowers the hit points and hands
 * on to HitObject, or to DestroyObject at zero; these set m_deathState and start effects, and
 * Update then does that state's work frame by frame. PostLoadFixup must run first: pass 0 arms the
 * prop and makes its shards, and pass 1 notes the simulation that the body and the collectible are
 * put into later. UpdateDead lets go of the body last, after the collectible and shards are out.
 */
#include "Props/CPropDestructableObject.h"

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CPropBoss.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Props/CCollectible.h"
#include "Props/CMundotFountainManager.h"
#include "bCollision/bCollisionSpace.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "Framework/Props/CActorResource.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

constexpr float kAnimBlend = 0.12f;
constexpr float kFountainSpeed = 600.0f;
constexpr float kRamSpeed = 250.0f;
constexpr int kRamDamage = 3;
constexpr float kCollectibleLift = 50.0f;

// Damage of the cause and amount at the prop's position, with no direction, from the source.
SDamage DamageAt(EDamagedBy cause, int32_t amount, const CFWorldNode* at, CPropObjectBase* source)
{
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SDamage damage = SDamage::Of(cause, at->fTransform ? at->fTransform->fPosition : origin, origin);
    damage.m_amount = amount;
    damage.m_pSource = source;
    return damage;
}

bool Flag(const CECDestructableObject* ec, uint32_t bit) { return ec && (ec->fObjectBools & bit); }

// Bits of the class's fObjectBools. The stage tables are indexed by stage minus one, so stage 2
// uses bits 26 and 23. LoadNode tests bit 28 by number, so kKeepBody and that test must change
// together.
constexpr uint32_t kBreathe = 1u << 31, kPlayHit = 1u << 30, kPlayDeath = 1u << 29, kKeepBody = 1u << 28;
constexpr uint32_t kStageAnim[3] = {1u << 27, 1u << 26, 1u << 25};
constexpr uint32_t kStageLoops[3] = {1u << 24, 1u << 23, 1u << 22};

}   // namespace

TBRenderStateBlock CPropDestructableObject::ms_RenderStateBlock_Shards;

CPropDestructableObject::CPropDestructableObject()
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_Shards);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shards, BDRENDERSTATE_FOG, 1, 0);
}

CPropDestructableObject::~CPropDestructableObject() { FreeShards(); }

// The class test makes the static cast valid. Callers must allow for null: they fall back on one
// hit point, no flags and a wreck that stays.
const CECDestructableObject* CPropDestructableObject::Class() const
{
    return IsClass(FENTITYCLASSID_DESTRUCTABLEOBJECT) ? static_cast<const CECDestructableObject*>(fEntityClass)
                                                      : nullptr;
}

CFWorldNode* CPropDestructableObject::AttachedBoss() const
{
    CFWorldNode* node = fAttachedTo;
    return node && node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_BOSS) ? node : nullptr;
}

int CPropDestructableObject::IsDead() { return m_hitPoints <= 0; }

// Alpha is written before the refresh, so that the pass flags are worked out from the new value.
void CPropDestructableObject::SetActorOpacity(float opacity)
{
    if (!fActorResource)
        return;
    fActorResource->fAlpha = opacity;
    fActorResource->RefreshRenderPassFlags();
}

void CPropDestructableObject::PlayOnceOrLoop(uint32_t crc, bool loop)
{
    if (loop)
        SetDefaultAnim(crc, 1, kAnimBlend);
    else
        PlayAnim(crc, FANIMLOOP_ONCE, 0, kAnimBlend, 1.0f);
}

void CPropDestructableObject::Init()
{
    const CECDestructableObject* ec = Class();
    m_damageStage = 0;
    m_deathState = DESTRUCTABLE_ALIVE;
    m_hitPoints = ec ? int32_t(ec->fObjectHitPoints) : 1;
    m_fadeCounter = 0.0f;
    m_opacity = 1.0f;
    SetActorOpacity(1.0f);
    if (m_pSimulation)
        ChangeSimulation(m_pSimulation);
    // Taken while the prop still wears its unbroken actor; LoadNode swaps back to this name when
    // the restored damage stage is 0.
    m_initialActorCrc = fActorResource ? fActorResource->fNameCRC : 0u;
}

void CPropDestructableObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECDestructableObject* ec = Class();
    // Kept because death can take the body out of its simulation: Init and LoadNode put it back
    // from here, and MoveCollectibleToObject gives the collectible the same one.
    if (pass == 1) {
        _TBBody* body = GetMainBody();
        m_pSimulation = body ? body->simulation : nullptr;
    }
    if (pass != 0)
        return;
    Init();
    if (Flag(ec, kBreathe))
        SetDefaultAnim(bkStringCRC("breathe", 0), 1, kAnimBlend);
    MakeShards(world);
    m_reportFlags |= PROPREPORT_COLLISIONS;
    if (_TBBody* body = GetMainBody(); body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0x800000, 0x800000, -1, 0, 1, 1);
    if (ec && ec->fCollectible.node && ec->fCollectible.node->fTransform)
        bmVectorCopy(m_collectibleStartPos, ec->fCollectible.node->fTransform->fPosition);
}

// Refuses a hit unless the prop is ALIVE. The HIT state set by HitObject thus blocks further
// damage until Update sees the current character's attack end, so one long swing costs hit points
// once.
int CPropDestructableObject::Damage(SDamage* damage)
{
    const CECDestructableObject* ec = Class();
    const int32_t smallest = ec ? int32_t(ec->fSmallestDamage) : 1;
    if (m_deathState != DESTRUCTABLE_ALIVE || damage->m_amount < smallest)
        return 0;
    // Capped at what is left: 5 damage against 3 hit points becomes 3, so the hit points stop at
    // exactly 0 and the caller reads 3 back.
    const int32_t amount = damage->m_amount < m_hitPoints ? damage->m_amount : m_hitPoints;
    damage->m_amount = amount;
    m_hitPoints -= amount;
    // The hit points are already lowered when the boss is asked, so ComponentDamaged sees the
    // state after the hit; a refusal adds the same amount back and skips the reactions.
    auto* const boss = dynamic_cast<CPropBoss*>(AttachedBoss());
    if (boss && !boss->ComponentDamaged(this, damage)) {
        m_hitPoints += amount;
        return 0;
    }
    if (m_hitPoints <= 0) {
        DestroyObject();
        AddRumble(0, 0.5f, 0.25f, EBRumbleStyle(0));
        return 1;
    }
    HitObject();
    if (!ec)
        return 1;
    // A threshold of 0 can't match, as at least one hit point is left here. With thresholds 30, 20
    // and 10, a hit that leaves 15 fails stage 3, matches stage 2 and skips stage 1; once
    // m_damageStage is 2, stages 1 and 2 no longer match.
    const uint32_t thresholds[3] = {ec->fStageHitPoints1, ec->fStageHitPoints2, ec->fStageHitPoints3};
    const uint32_t actors[3] = {ec->fStageActor1.crc, ec->fStageActor2.crc, ec->fStageActor3.crc};
    // Deepest first, at most one stage per hit.
    for (int stage = 3; stage >= 1; stage--) {
        if (m_hitPoints > int32_t(thresholds[stage - 1]) || m_damageStage > stage - 1)
            continue;
        // Stage actors swap only when the first stage names one.
        if (actors[0]) {
            SwapToActor(actors[stage - 1]);
            m_damageStage = stage;
        }
        if (ec->fObjectBools & kStageAnim[stage - 1]) {
            static const char* const names[3] = {"swapanim1", "swapanim2", "swapanim3"};
            PlayOnceOrLoop(bkStringCRC(names[stage - 1], 0), ec->fObjectBools & kStageLoops[stage - 1]);
        }
        break;
    }
    return 1;
}

void CPropDestructableObject::HitObject()
{
    const CECDestructableObject* ec = Class();
    m_deathState = DESTRUCTABLE_HIT;
    if (Flag(ec, kPlayHit))
        PlayAnim(bkStringCRC("hit", 0), FANIMLOOP_ONCE, 0, kAnimBlend, 1.0f);
    if (ec && ec->fHitSound && fTransform)
        m_soundUser.PlayPropSound(ec->fHitSound, fTransform->fPosition);
}

// Collectible, debris and shards wait for UpdateDead, which a fade or a death animation holds
// back. Without a transform the state is still set, but sounds, dots and explosion are left out.
void CPropDestructableObject::DestroyObject()
{
    const CECDestructableObject* ec = Class();
    UtilActivateAttachedEffects(this, 0, 0);
    const uint32_t mode = ec ? ec->fWreckLook : DESTRUCTABLE_STAYS;
    if (mode == DESTRUCTABLE_FADES) {
        m_deathState = DESTRUCTABLE_FADING;
        EnableNode(1);
        m_fadeCounter = DESTRUCTABLE_FADE_TIME;
    } else if (mode == DESTRUCTABLE_STAYS || mode == DESTRUCTABLE_VANISHES) {
        m_deathState = DESTRUCTABLE_DEAD;
        EnableNode(1);
    }
    if (Flag(ec, kPlayDeath))
        PlayAnim(bkStringCRC("death", 0), FANIMLOOP_ONCE, 0, kAnimBlend, 1.0f);
    if (!fTransform)
        return;
    if (ec && ec->fDestroySound)
        m_soundUser.PlayPropSound(ec->fDestroySound, fTransform->fPosition);
    CMode_Game* game = CMode_Game::Get();
    auto* world = game ? dynamic_cast<CGameMode_World*>(game->m_pCurrentWorld) : nullptr;
    _TBBody* body = GetMainBody();
    if (ec && ec->fDotCount && world && world->m_pMundotFountainManager && body) {
        float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        world->m_pMundotFountainManager->AddFountain(body->simulation, int(ec->fDotCount), fTransform->fPosition,
                                                     offset, kFountainSpeed);
    }
    if (!AttachedBoss() || !game || !game->m_pEffectManager)
        return;
    TBVector at;
    bmVectorCopy(at, fTransform->fPosition);
    if (fActorResource && fActorResource->fInstance) {
        const float* bounds = fActorResource->fInstance->actor->bounds;
        TBMatrix matrix;
        fTransform->GetMatrix(matrix);
        // The bounds come in pairs, one per axis, and half the sum of a pair is its middle: -10
        // and 30 give 10. The fourth component is 1 so that the matrix adds its translation when
        // it turns this centre into a world position.
        at[0] = 0.5f * (bounds[0] + bounds[1]);
        at[1] = 0.5f * (bounds[2] + bounds[3]);
        at[2] = 0.5f * (bounds[4] + bounds[5]);
        at[3] = 1.0f;
        bmMatMultiplyVector(matrix, at);
    }
    game->m_pEffectManager->StartEffect("FX_BossExplosion", at, nullptr, this, fSector);
}

void CPropDestructableObject::LeaveSimulation()
{
    if (!Flag(Class(), kKeepBody))
        ChangeSimulation(nullptr);
}

void CPropDestructableObject::Update()
{
    CPropObjectBase::Update();
    const CECDestructableObject* ec = Class();
    switch (m_deathState) {
    case DESTRUCTABLE_HIT: {
        // The state lasts as long as the current character's attack, whoever dealt the hit; with
        // no character it ends at the next update.
        auto* character = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
        if (!character || !character->m_attackActive)
            m_deathState = DESTRUCTABLE_ALIVE;
        return;
    }
    case DESTRUCTABLE_FADING:
        // The fade starts counting after the death animation has ended. The full 30 sixtieths last
        // half a second, and a counter of 15 gives opacity 0.5.
        if (Flag(ec, kPlayDeath) && IsAnimPlaying())
            return;
        m_fadeCounter -= CFSystem::deltaT60ths;
        m_opacity = m_fadeCounter / DESTRUCTABLE_FADE_TIME;
        SetActorOpacity(m_opacity);
        if (m_opacity < 0.0f)
            m_deathState = DESTRUCTABLE_DEAD;
        return;
    case DESTRUCTABLE_DEAD:
        if ((fFlags & FWORLDNODE_ENABLED) && !(Flag(ec, kPlayDeath) && IsAnimPlaying()))
            UpdateDead();
        return;
    case DESTRUCTABLE_SHARDS:
        UpdateShards();
        return;
    default:
        return;
    }
}

void CPropDestructableObject::UpdateDead()
{
    const CECDestructableObject* ec = Class();
    const uint32_t mode = ec ? ec->fWreckLook : DESTRUCTABLE_STAYS;
    auto* collectible = ec ? dynamic_cast<CCollectible*>(ec->fCollectible.node) : nullptr;
    if (collectible && (!collectible->m_collected || collectible->m_type == 5))
        MoveCollectibleToObject(collectible);
    CMode_Game* game = CMode_Game::Get();
    if (ec && ec->fRevealed && fTransform) {
        CFMode_World* world = game ? game->m_pCurrentWorld : nullptr;
        // fRevealed is tried first as the name of a world node and, when none is found, as the
        // name of an effect. A found node is forced visible with visibility testing off, then
        // reset in its new place.
        if (CFWorldNode* node = world ? world->FindNodeByCrc(ec->fRevealed, nullptr, 1) : nullptr) {
            node->EnableNode(1);
            node->ShowNode(1);
            node->TeleportToNode(this, true, false);
            node->fPollingFlags = (node->fPollingFlags & ~FNODEPOLL_TESTVISIBILITY) | FNODEPOLL_VISIBLE;
            node->Reset();
        } else if (game && game->m_pEffectManager) {
            game->m_pEffectManager->StartEffect(ec->fRevealed, fTransform->fPosition, fTransform->fOrientation,
                                                nullptr, fSector);
        }
    }
    bool shards = false;
    CPropObjectBase* character = CCharacterManager::CurrentCharacter();
    float(*source)[4] = character && character->fTransform
                            ? reinterpret_cast<float(*)[4]>(character->fTransform->fPosition)
                            : nullptr;
    // Debris takes precedence: when the prop breaks into parts, no shards are made. The
    // character's position, or null without one, is handed over as the source.
    if (BreakIntoParts(source)) {
        LeaveSimulation();
        return;
    }
    if (m_numShards) {
        CreateShards();
        m_deathState = DESTRUCTABLE_SHARDS;
        shards = true;
        // The prop is made transparent but not hidden, because its own render calls draw the
        // shards; UpdateShards hides it after the last one is gone.
        if (mode == DESTRUCTABLE_FADES || mode == DESTRUCTABLE_VANISHES)
            SetActorOpacity(0.0f);
    }
    if (!shards) {
        EnableNode(0);
        if (mode == DESTRUCTABLE_FADES || mode == DESTRUCTABLE_VANISHES)
            ShowNode(0);
    }
    // Comes after CreateShards, which adds the shards to the simulation the prop's body is in;
    // leaving earlier would give them none.
    LeaveSimulation();
}

void CPropDestructableObject::SwapToActor(unsigned int crc)
{
    CFRenderParms* parms = fActorResource ? fActorResource->fRenderParms : nullptr;
    // The extra reference keeps the render parameters alive while the old actor is released; it is
    // given back once the new actor has them.
    if (parms)
        parms->AddRef();
    if (fActorResource)
        fActorResource->Release();
    const uint32_t package = fSector ? fSector->fPackageNameCRC : 0u;
    auto* actor = new ("File", 0, BALLOC_GAME) CAnimatingActorResource(package, crc, fAnimationCount, 0, 0x10340020);
    fActorResource = feResourceHandler ? static_cast<CFActorResource*>(
                                             feResourceHandler->RegisterClient(actor, frCurrentWorld(this), 0))
                                       : actor;
    fActorResource->SetRenderParms(parms);
    if (parms)
        parms->Release();
    fActorResource->SetTransform(fTransform);
}

void CPropDestructableObject::MoveCollectibleToObject(CCollectible* collectible)
{
    if (!fTransform)
        return;
    collectible->TeleportToNode(this, true, false);
    collectible->SetSimulation(m_pSimulation);
    _TBBody* body = collectible->GetMainBody();
    if (body)
        bcBodySetMass(body, 1.0f, 1, 0);
    collectible->EnableAndReset(1.0f);
    TBVector at;
    bmVectorCopy(at, fTransform->fPosition);
    // The lift is the body's radius plus 50: with radius 30 and the prop at height 100, the
    // collectible starts at 180. It is set last, so that the teleport and reset above can't undo
    // it.
    at[1] += (body && body->geometry ? body->geometry->radius : 0.0f) + kCollectibleLift;
    collectible->SetCollectiblePosition(at);
}

int CPropDestructableObject::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                          _TBSimulationCollision* collisions, int count)
{
    const int answer = CPropObjectBase::CollidedWith(otherClass, other, collisions, count);
    _TBBody* body = other ? other->GetMainBody() : nullptr;
    if (!body || !other->IsClass(FENTITYCLASSID_MASTERENEMY) || AttachedBoss())
        return answer;
    auto* enemy = dynamic_cast<CAIBase*>(other);
    const bool attacking = enemy && enemy->m_pAttackState && enemy->InState(enemy->m_pAttackState);
    // A speed of 300 counts as a ram, while an enemy in its attack state needs no speed. The hit
    // goes through Damage, so a prop still in its HIT state takes nothing from it.
    if (bmVectorLen(body->velocity) > kRamSpeed || attacking) {
        SDamage damage = DamageAt(DAMAGEDBY_PROJECTILE, kRamDamage, this, other);
        Damage(&damage);
    }
    return answer;
}

// The base runs first because the test below needs the hit points left after the hit. The source
// must be the main character itself; a prop wrecked by an enemy does not strike back.
int CPropDamagingDestructableObject::Damage(SDamage* damage)
{
    const int taken = CPropDestructableObject::Damage(damage);
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    CPropObjectBase* main = characters ? characters->m_pMainCharacter : nullptr;
    const auto* ec = dynamic_cast<const CECDamagingDestructableObject*>(fEntityClass);
    if (!main || damage->m_pSource != main || m_hitPoints > 0 || !ec)
        return taken;
    SDamage back = DamageAt(DAMAGEDBY_DANGEROUSOBJECT, int32_t(int64_t(ec->fDamageDealt)), this, this);
    main->Damage(&back);
    return taken;
}

CFWorldNode* NodeFactory_CPropDestructableObject()
{
    return new ("File", 0, BALLOC_GAME) CPropDestructableObject;
}

CFWorldNode* NodeFactory_CPropDamagingDestructableObject()
{
    return new ("File", 0, BALLOC_GAME) CPropDamagingDestructableObject;
}
