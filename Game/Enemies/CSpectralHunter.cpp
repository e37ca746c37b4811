/*
 * Runs one spectral creature of three kinds (hunter, sneaker or spitter), from load to respawn.
 * PostLoadFixup settles the kind and builds its AI states. CopyAttributesFromSpawner then supplies
 * health, the glowing body, two trails and, by kind, a beam source or portal; before that, Update
 * stops early and the foreground pass draws nothing. Each frame Update runs the base AI, copies
 * the skeleton's node positions, re-aims a living beam and lets UpdateLook choose the appearance.
 * The flag m_chompable separates the dangerous creature from the blue one and is read by
 * collision, damage, attack and look code alike. ReleaseEnemy hides the parts and RestoreEnemy
 * brings the same ones back.
 */
#include "Enemies/CSpectralHunter.h"

#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Effects/CPortalEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CEnemyStateManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Enemies/CSpectralEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilString.h"
#include "Framework/Modes/CGameMode_World.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

// The order is a contract: m_pBodyNodes and m_nodePositions use these indices, the body's
// node-size table in CSpectralEffect.h is indexed the same way, and kHunterTailNode expects
// "tail2" at 2.
const char* const g_spectralNodeNames[SPECTRAL_NODE_COUNT] = {
    "root",    "tail1",   "tail2",   "spine1",  "head",    "lshoulder", "lelbow",    "lwrist",  "lthumb1",
    "lpinky1", "lpinky2", "lindex1", "lindex2", "lmfing1", "lmfing2",   "rshoulder", "relbow",  "rwrist",
    "rpinky1", "rpinky2", "rmfing1", "rmfing2", "rindex1", "rindex2",   "rthumb1",
};

namespace {

// Applied to the body at load, so the creature is almost weightless until m_gravityTimer runs out
// in Update and the scale becomes 1.
constexpr float kHunterGravityScale = 0.02f;
constexpr float kHunterHearing = 2000.0f, kHunterSight = 3000.0f;
// In seconds. The look toggles each time this runs out, so a full hidden-and-shown cycle takes
// about 0.1 seconds.
constexpr float kHunterFlashHalfPeriod = 0.05f;
constexpr float kHunterFlashBelow = 200.0f;   // sixtieths of blue left
// That is about 11.3 seconds; FinishAttackCondition ends an attack while more than this is left.
constexpr float kHunterJustEaten = 680.0f;    // sixtieths of a classic pill left
constexpr float kHunterBooCooldown = 1.0f;
constexpr float kHunterBeyondPlayer = 200.0f;
constexpr float kHunterAttackReach = 14400.002f;   // 120 units, squared
// Squared too, so 1000 units. Besides the sneaker's reach it is the distance beyond which
// FindPointToRunTo picks a random direction.
constexpr float kSneakerSeeReach = 1000000.0f;
constexpr float kHunterRunAway = 600.0f;
constexpr float kHunterTwoPi = 6.2831855f;
constexpr float kHunterStepAngle = 0.0872665f;   // 5 degrees
constexpr float kHunterBeamBack = -20.0f, kHunterBeamAhead = 20.0f;
// The first two add up to 1: each Update keeps 99% of the old aim height and takes 1% of the new
// one, which lies 50 units above the player's position.
constexpr float kHunterAimKeep = 0.99f, kHunterAimTake = 0.01f, kHunterAimAbove = 50.0f;
constexpr int kHunterSoundEvery = 20;
// A dot product of unit headings: below 0.2 means a turn of more than about 78 degrees.
constexpr float kHunterTurnDot = 0.2f;
constexpr uint32_t kHunterSoundFlags = 0xC0000000;
constexpr EDamagedBy kHunterBoo = EDamagedBy(24), kHunterUberBoo = EDamagedBy(25);
constexpr int kHunterTailNode = 2;   // "tail2" in the body-node table

// The colour sets used without a colours node, by record.
constexpr SSpectralColours kHunterDefaultColours[4] = {
    {{0, 0, 120, 128, 0, 16, 32}},
    {{120, 0, 0, 128, 32, 16, 0}},
    {{0, 80, 20, 128, 0, 16, 16}},
    {{0, 0, 127, 128, 16, 16, 16}},
};

// What the creature reads of its spawner's class, of either family.
struct SHunterSettings {
    // False in a value-initialised result, which is how HunterSettings says that the spawner's
    // class is of no use to this creature.
    bool known;
    // True for the spawner family. Only then does CopyAttributesFromSpawner take the portal.
    bool generic;
    int health;
    float autoAttack;
    CFWorldNode* weapon;
    uint32_t effectCrc;
    CFWorldNode* portal;
};

// Reads the same settings from six unrelated class layouts. The requires tests are settled at
// compile time, so a class without fProjectileManager supplies fSpectralNode as its weapon, and
// one without fPortal leaves the portal null.
template <class Class>
SHunterSettings HunterSettingsOf(const CFEntityClass* entityClass, bool generic)
{
    // An unchecked cast: the caller must have confirmed with HasClass that the entity really is of
    // this class.
    const auto* c = static_cast<const Class*>(entityClass);
    SHunterSettings s{true, generic, c->fHitPoints, c->fAttackSetting, nullptr, c->fSpectralEffect, nullptr};
    if constexpr (requires { c->fProjectileManager; })
        s.weapon = c->fProjectileManager.node;
    else
        s.weapon = c->fSpectralNode.node;
    if constexpr (requires { c->fPortal; })
        s.portal = c->fPortal.node;
    return s;
}

// The first matching class wins. The general spawner test stays last because it yields no attack
// setting, weapon or effect, and would lose them for a spectral spawner that also passes it.
SHunterSettings HunterSettings(const CFWorldNode* spawner)
{
    CFEntityClass* c = spawner ? spawner->fEntityClass : nullptr;
    if (!c)
        return {};
    if (c->HasClass(FENTITYCLASSID_SPECTRALHUNTERSPAWNER))
        return HunterSettingsOf<CECSpectralHunterSpawner>(c, true);
    if (c->HasClass(FENTITYCLASSID_SPECTRALSNEAKERSPAWNER))
        return HunterSettingsOf<CECSpectralSneakerSpawner>(c, true);
    if (c->HasClass(FENTITYCLASSID_SPECTRALSPITTERSPAWNER))
        return HunterSettingsOf<CECSpectralSpitterSpawner>(c, true);
    if (c->HasClass(FENTITYCLASSID_SPECTRALHUNTER))
        return HunterSettingsOf<CECSpectralHunter>(c, false);
    if (c->HasClass(FENTITYCLASSID_SPECTRALSNEAKER))
        return HunterSettingsOf<CECSpectralSneaker>(c, false);
    if (c->HasClass(FENTITYCLASSID_SPECTRALSPITTER))
        return HunterSettingsOf<CECSpectralSpitter>(c, false);
    // Another generic spawner still names a portal.
    if (c->HasClass(FENTITYCLASSID_GENERICSPAWNER)) {
        const auto* g = static_cast<const CECGenericSpawner*>(c);
        return {true, true, g->fHitPoints, 0.0f, nullptr, 0, g->fPortal.node};
    }
    return {};
}

// The ghost attachment manager of the world found in its last sector that
// holds one: a sector's first, so that the copies named after creatures,
// made beside it, never hide the manager itself once it is free again.
CGhostAttachmentManager* LastGhostAttachmentManager(CFMode_World* world)
{
    // Overwritten by each later sector that holds a manager: with managers in sectors 0 and 2, the
    // first one of sector 2 is returned.
    CGhostAttachmentManager* found = nullptr;
    for (int i = 0; world && i < world->fSectorCount; i++) {
        CFWorldSector* sector = world->fSectors[i];
        CFWorldNode* first = sector ? sector->fFirstNode : nullptr;
        for (CFWorldNode* node = first; node;) {
            auto* manager = node->fEntityClass && node->fEntityClass->fId == FENTITYCLASSID_GHOSTATTACHMENTMANAGER
                                ? dynamic_cast<CGhostAttachmentManager*>(node)
                                : nullptr;
            if (manager) {
                found = manager;
                break;
            }
            // The sibling list may end in null or lead back to its first node; the loop stops at
            // either, and without the second test a ring would never end.
            node = node->fNextSibling;
            if (node == first)
                break;
        }
    }
    return found;
}

// The horizontal unit direction an orientation faces ((0, 0, 1) when it faces straight up or down).
void FlatFacing(const float* orientation, float* out)
{
    bmQuatToDirection(out, orientation, nullptr);
    out[1] = 0.0f;
    out[3] = 1.0f;
    const float length = std::hypot(out[0], out[2]);
    if (length > 0.0f) {
        out[0] /= length, out[2] /= length;
    } else {
        out[0] = 0.0f, out[2] = 1.0f;
    }
}

void ShowEffectNode(CFWorldNode* node, bool on)
{
    node->ShowNode(on);
    node->EnableNode(on);
}

// Accepts null, so callers can pass the result of a lookup such as EyeAttachment or HunterTrail
// directly.
void SetPollBits(CFWorldNode* node, uint32_t bits, bool on)
{
    if (node)
        node->fPollingFlags = on ? node->fPollingFlags | bits : node->fPollingFlags & ~bits;
}

// Null and nodes that are not of the advanced kind are passed over. The priority is narrowed to a
// signed byte, so it has to lie in -128 to 127.
void SetForegroundPriorityOf(CFWorldNode* node, int priority)
{
    if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(node))
        advanced->fRenderPriority[FRENDERPASS_FOREGROUND] = int8_t(priority);
}

}   // namespace

SSpectralColours SpectralColours(int record)
{
    const CFWorldNode* node = CSpectralEffect::s_pColours;
    const auto* colours = node && node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_SPECTRALCREATURECOLOURS)
                              ? static_cast<const CECSpectralCreatureColours*>(node->fEntityClass)
                              : nullptr;
    // Done before either table is indexed, so an unknown record gets the hunter's colours instead
    // of reading outside the arrays.
    if (record < 0 || record > SPECTRALCOLOURS_BLUE)
        record = SPECTRALCOLOURS_HUNTER;
    if (!colours)
        return kHunterDefaultColours[record];
    const uint8_t* base[4] = {colours->fBase1, colours->fBase2, colours->fBase3, colours->fBase4};
    const uint8_t* additive[4] = {colours->fAdditive1, colours->fAdditive2, colours->fAdditive3, colours->fAdditive4};
    SSpectralColours out;
    // Four base bytes (red, green, blue, alpha) followed by three additive ones make up the seven
    // bytes that the body's colour arrays hold.
    std::memcpy(out.bytes, base[record], 4);
    std::memcpy(out.bytes + 4, additive[record], 3);
    return out;
}

// The blue state is made here and not in PostLoadFixup with the others, since it does not depend
// on the kind. Update and UpdateLook read its m_subState without a null test, so it must exist for
// the creature's whole life.
CSpectralHunter::CSpectralHunter()
{
    m_hearingRadius = kHunterHearing;
    m_sightRange = kHunterSight;
    m_enemyType = ENEMYTYPE_SPECTRAL_HUNTER;
    m_pBlueState = new ("File", 0, BALLOC_GAME) CAISpectralHunterBlueState(this);
}

CSpectralHunter::~CSpectralHunter()
{
    // The beam holds this creature as its source and was given the address of m_beam, so it has to
    // end before either goes away.
    KillBeam();
    // A creature deleted alone still wears its eyes here (a world's shutdown gave them back already).
    ReturnEyes();
    delete m_pBlueState;
    delete m_pPortalEntryState;
    EnemyAnimationSetRelease(m_pAnimationSet);
}

void CSpectralHunter::PreShutdown(int pass)
{
    // A world deletes a node's children before the node: the eyes, worn as children, would go with the
    // creature (the static world's too) before its destructor could give them back.
    if (pass == fFirstShutdownPassNumber)
        ReturnEyes();
    CAIBase::PreShutdown(pass);
}

// Gives the eyes back only while the manager still names this creature as its wearer. A second
// call, or one after another creature has taken them, just clears the pointer, which lets both
// PreShutdown and the destructor call it.
void CSpectralHunter::ReturnEyes()
{
    // The eyes outlive the creature (the static world's do): hidden until the next one takes them.
    if (m_pAttachmentManager && m_pAttachmentManager->m_pCharacter == this) {
        m_pAttachmentManager->Detach();
        m_pAttachmentManager->SetAllAttachmentsVisible(0);
    }
    // Forgotten as well: at a world's end the manager may be deleted before the creature.
    m_pAttachmentManager = nullptr;
}

// Null means no player or a player of another class. UpdateLook and Update take that as the sign
// to time the blue phase with m_blueTime instead of the hero's pill timer.
CPropGulpo* CSpectralHunter::Hero()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fEntityClass || !player->fEntityClass->HasClass(FENTITYCLASSID_GULPO))
        return nullptr;
    return dynamic_cast<CPropGulpo*>(player);
}

bool CSpectralHunter::PlayerIsOrangeGhost()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->fEntityClass && player->fEntityClass->HasClass(FENTITYCLASSID_DORRAN);
}

// Resolved from the handle at every call and not kept as a pointer, because the effect can end
// independently of the creature; callers must expect null.
CFWorldNodeEffect* CSpectralHunter::HunterTrail() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_hunterTrail) : nullptr;
}

CFWorldNodeEffect* CSpectralHunter::BlueTrail() const
{
    CEffectManager* effects = AIEffects();
    return effects ? effects->Resolve(m_blueTrail) : nullptr;
}

// Part 0 of the manager is the one whose mesh SetBeingAngry changes between calm and angry eyes.
CPropAttachment* CSpectralHunter::EyeAttachment() const
{
    return m_pAttachmentManager ? m_pAttachmentManager->m_pParts[0] : nullptr;
}

// Touches only the current colours. The base colours stay as they were, and UpdateLook copies them
// back once the creature is no longer blue.
void CSpectralHunter::SetCurrentColours(const SSpectralColours& colours)
{
    if (m_pSpectralEffect)
        std::memcpy(m_pSpectralEffect->m_currentColours, colours.bytes, 7);
}

// Holding the pointer is not enough: the projectile must also be active and still name this
// creature as its source. Otherwise a shot that has ended, or now belongs to another creature,
// would be steered or killed from here.
bool CSpectralHunter::BeamLives() const
{
    return m_pProjectile && m_pProjectile->m_active && m_pProjectile->m_pSource == this;
}

// The pointer is dropped even when the projectile is no longer this creature's, so a stale one
// does not linger.
void CSpectralHunter::KillBeam()
{
    if (BeamLives())
        m_pProjectile->Kill();
    m_pProjectile = nullptr;
}

void CSpectralHunter::PostLoadFixup(CFMode_World* world, int pass)
{
    if (pass == 0) {
        m_pAttachmentManager = nullptr;
        const CFEntityClass* own = fEntityClass;
        // Compared with the node's own class id, not through HasClass; a class other than the two
        // master classes makes a hunter.
        m_enemyType = own && own->fId == FENTITYCLASSID_MASTERSPECTRALSNEAKER   ? ENEMYTYPE_SPECTRAL_SNEAKER
                      : own && own->fId == FENTITYCLASSID_MASTERSPECTRALSPITTER ? ENEMYTYPE_SPECTRAL_SPITTER
                                                                                : ENEMYTYPE_SPECTRAL_HUNTER;
        m_pSpectralEffect = nullptr;
        m_attributesCopied = m_angry = m_chompable = m_insidePortal = 0;
        std::memset(m_pBodyNodes, 0, sizeof m_pBodyNodes);
        // m_pPatrolState stands for the whole group: when the fix-up runs again on the same
        // creature, the states made the first time are kept instead of being allocated twice.
        if (!m_pPatrolState) {
            m_pPatrolState = new ("File", 0, BALLOC_GAME)
                CAIGenericPatrolState(this, AICrc("walk"), 0, 0, 0, 1.0f, -1.0f, 30.0f, 10.0f, 0);
            m_pChaseState = new ("File", 0, BALLOC_GAME) CAISpectralHunterChaseState(this, AICrc("angryrun"));
            // Must agree with FinishAttackCondition, which casts m_pAttackState by m_enemyType
            // without a check. This is why the kind is settled earlier in the pass.
            if (m_enemyType == ENEMYTYPE_SPECTRAL_SNEAKER)
                m_pAttackState = new ("File", 0, BALLOC_GAME) CAISpectralSneakerAttackState(this);
            else if (m_enemyType == ENEMYTYPE_SPECTRAL_SPITTER)
                m_pAttackState = new ("File", 0, BALLOC_GAME) CAISpectralSpitterAttackState(this);
            else
                m_pAttackState = new ("File", 0, BALLOC_GAME) CAIGenericAttackState(this, AICrc("hunterattack"));
            m_pDeathState = new ("File", 0, BALLOC_GAME) CAISpectralCreatureDeathState(this);
            m_pMenaceState = new ("File", 0, BALLOC_GAME)
                CAISpectralCreatureMenaceState(this, AICrc("angrybreathe"), AICrc("angryrun"), 0, 0);
            m_pPortalEntryState = new ("File", 0, BALLOC_GAME) CAISpectralCreaturePortalEntryState(this);
        }
        if (!m_pAnimationSet)
            m_pAnimationSet = EnemyAnimationSetCreate(this, "Spectral_Enemy_animations");
    } else {
        // Each later pass comes through here, so the test keeps a creature that already wears its
        // eyes from taking a second set.
        if (!m_pAttachmentManager)
            FindAttachmentManager(world);
        // Looked up by the CRC of the name. An entry may stay null, which Update and
        // FollowWithTrail both test for.
        for (int i = 0; fActorResource && i < SPECTRAL_NODE_COUNT; i++)
            m_pBodyNodes[i] = fActorResource->GetNewNodeInstancePtr(AICrc(g_spectralNodeNames[i]));
        m_flashOn = 0;
        if (fTransform)
            FlatFacing(fTransform->fOrientation, m_lastHeading);
        if (_TBBody* body = fGetBody())
            body->gravityScale = kHunterGravityScale;
    }
    // Comes last, so that the base fix-up finds the kind, the states and the animation set already
    // in place.
    CAIBase::PostLoadFixup(world, pass);
}

// Looks in the level's world first (or the given world when there is no level), then in the
// level's static world. A manager nobody wears is taken itself; otherwise the creature gets a
// copy. If neither can be had, m_pAttachmentManager stays null and the creature goes on without
// eyes.
void CSpectralHunter::FindAttachmentManager(CFMode_World* world)
{
    CMode_Game* game = CMode_Game::Get();
    CBaseWorld* level = game ? game->m_pLevelWorld : nullptr;
    CFMode_World* home = level ? level : world;
    CGhostAttachmentManager* manager = LastGhostAttachmentManager(home);
    // The level's static world holds the shared one.
    if (!manager && level && level->m_pStaticWorld)
        manager = LastGhostAttachmentManager(home = level->m_pStaticWorld);
    if (!manager) {
        FatalError("CSpectralHunter ERROR: No attachment manager found in Current World");
        return;
    }
    if (manager->m_pCharacter) {
        // A free copy named after this creature (made when the level was
        // loaded before, over the same static world) is taken again: copies
        // made at every load would pile up in the static world.
        const std::string name = UtilReplicaName(fName, "AttachmentManager");
        // By now home is the static world if the manager was found there, so the search covers the
        // world in which the copies are made.
        auto* copy = dynamic_cast<CGhostAttachmentManager*>(home->FindNode(name.c_str(), nullptr, 1));
        // A copy of that name still worn by someone counts as no copy, and a new one is made
        // beside the manager in the same sector.
        if (!copy || copy->m_pCharacter) {
            const std::string format = UtilReplicaNameFormat(fName, "AttachmentManager");
            copy = dynamic_cast<CGhostAttachmentManager*>(
                manager->ReplicateNode(manager, manager->fSector, FATTACH_SIBLING, format.c_str(), 0));
        }
        if (!copy)
            return;
        copy->fRoom = nullptr;
        manager = copy;
    }
    m_pAttachmentManager = manager;
    manager->Attach(this);
    manager->SetAllAttachmentsVisible(1);
}

// Turns a loaded creature into a working one from its spawner's settings. With an unknown spawner
// class it changes nothing, so m_attributesCopied stays as it was.
void CSpectralHunter::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    const SHunterSettings settings = HunterSettings(spawnerNode);
    if (!settings.known)
        return;
    // 1.
    SpawnerCopyAttributes(this, spawnerNode);
    // Set after SpawnerCopyAttributes so that these values win. Health is held in 16 bits, so a
    // larger setting would not fit.
    m_health = m_maxHealth = int16_t(settings.health);
    // 2.
    if (m_enemyType == ENEMYTYPE_SPECTRAL_SPITTER) {
        // Only the spitter gets a projectile source here; without one StartProjectileFromNode aims
        // but fires nothing.
        m_autoAttackDistance = settings.autoAttack;
        m_pProjectileSource = dynamic_cast<CProjectileManager*>(settings.weapon);
    }
    // 3.
    MakeSpectralEffect(settings.effectCrc, spawnerNode);
    // 4.
    if (settings.generic)
        m_pPortal = dynamic_cast<CPortalEffect*>(settings.portal);
    // 5.
    m_attributesCopied = 1;
    // 6.
    CEffectManager* effects = AIEffects();
    const float* at = fTransform ? fTransform->fPosition : bIdentityVector;
    const struct {
        SEffectHandle* handle;
        const char* name;
    } trails[] = {{&m_hunterTrail, "FX_HunterTrailEffect"}, {&m_blueTrail, "FX_SpectralBlueTrailEffect"}};
    for (const auto& trail : trails) {
        // A trail that still resolves is kept, so calling this again for the same creature does
        // not start a second one.
        if (!effects || effects->Resolve(*trail.handle))
            continue;
        // The delete-when-finished flag is cleared below because the trail is switched off and on
        // again over the creature's lives and has to outlast each run.
        CFWorldNodeEffect* started = effects->StartEffect(trail.name, at, bIdentityQuaternion, fParent, fSector);
        if (started)
            started->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
        *trail.handle = effects->HandleOf(started);
    }
    // 7. The trail effects here have one colour of their class, which is shared: the colours stay.
    // 8.
    fPollingFlags &= ~FNODEPOLL_VISIBLE;
}

void CSpectralHunter::MakeSpectralEffect(uint32_t templateCrc, CFWorldNode* spawnerNode)
{
    CEffectManager* effects = AIEffects();
    CFWorldNodeEffect* effectTemplate = effects ? effects->FindWorldNodeEffect(templateCrc) : nullptr;
    if (!effectTemplate) {
        DebugMessage("SPECTRAL ERROR: Cannot find particle effect for %s - Add one to Vunto", spawnerNode->fName);
        return;
    }
    // The body is copied from the template once and then reused; later calls only show it, attach
    // it and set its colours again.
    if (!m_pSpectralEffect) {
        const std::string format = UtilReplicaNameFormat(fName, "SpecEffect");
        CFWorldNode* copy = effectTemplate->ReplicateNode(nullptr, fSector, FATTACH_CHILD, format.c_str(), 0);
        m_pSpectralEffect = dynamic_cast<CSpectralEffect*>(copy);
        // A copy of another kind of node can be no body: it goes again.
        if (copy && !m_pSpectralEffect)
            copy->Delete();
        if (!m_pSpectralEffect)
            return;
    }
    ShowEffectNode(m_pSpectralEffect, true);
    m_pSpectralEffect->SetParent(this);
    // The hunter becomes record 0, the sneaker 1 and the spitter 2, which relies on the enemy
    // types following each other in the order of the colour records.
    const int record = m_enemyType - ENEMYTYPE_SPECTRAL_HUNTER;
    const SSpectralColours colours = SpectralColours(record);
    std::memcpy(m_pSpectralEffect->m_baseColours, colours.bytes, 7);
    std::memcpy(m_pSpectralEffect->m_currentColours, colours.bytes, 7);
}

// Puts the creature away without deleting anything: the eyes, trails and body are hidden or
// switched off for RestoreEnemy to use again. Only the beam is ended for good.
void CSpectralHunter::ReleaseEnemy()
{
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(0);
    for (CFWorldNodeEffect* trail : {HunterTrail(), BlueTrail()})
        if (trail) {
            trail->Reset();
            trail->SwitchOff();
        }
    if (m_pSpectralEffect) {
        // The body sets this mark when it updates and clears it after a draw, so no update from
        // the previous life is left over for the next.
        m_pSpectralEffect->m_updated = 0;
        ShowEffectNode(m_pSpectralEffect, false);
    }
    KillBeam();
}

void CSpectralHunter::RestoreEnemy()
{
    m_insidePortal = m_chompable = m_flashOn = 0;
    m_booCooldown = 0.0f;
    // -1 means no countdown is running; Update tests for exactly this value.
    m_gravityTimer = -1.0f;
    SetBeingAngry(1);
    if (m_pAttachmentManager) {
        m_pAttachmentManager->Attach(this);
        m_pAttachmentManager->SetAllAttachmentsVisible(1);
    }
    CAIBase::RestoreEnemy();
    if (m_pSpectralEffect) {
        m_pSpectralEffect->Reset();
        ShowEffectNode(m_pSpectralEffect, true);
    }
    for (CFWorldNodeEffect* trail : {HunterTrail(), BlueTrail()})
        if (trail)
            trail->SwitchOn();
    // A creature with a portal enters through it; one without stays in whatever state the base
    // restore left.
    if (m_pPortal)
        RequestState(m_pPortalEntryState);
}

void CSpectralHunter::SetBeingAngry(int angry)
{
    if (angry == m_angry)
        return;
    // Recorded even when there are no eyes to change. Only the value 1 gives the angry mesh, and
    // any other gives the calm one.
    m_angry = angry;
    if (CPropAttachment* eyes = EyeAttachment(); eyes && eyes->fActorResource)
        eyes->fActorResource->SetMesh(AICrc(angry == 1 ? "specenemy_angryeyes" : "specenemy_eyes"), 0);
}

// Ignored in both directions while the creature is coming through its portal. Passing 1 also asks
// for the blue state unless it is already current; passing 0 only clears the flag and leaves the
// state alone.
void CSpectralHunter::SetChompable(int chompable)
{
    if (m_pPortalEntryState && InState(m_pPortalEntryState))
        return;
    m_chompable = chompable;
    if (chompable == 1 && CurrentState() != m_pBlueState)
        RequestState(m_pBlueState);
}

// While inside, the polling bits are cleared so the ordinary passes skip these nodes, and
// RenderInsideSpectralPortal draws them with its own depth settings. Leaving sets the bits again
// and returns the body's depth test to 3.
void CSpectralHunter::SetInsideSpectralPortal(int inside)
{
    m_insidePortal = inside;
    const bool outside = inside == 0;
    SetPollBits(this, FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND, outside);
    SetPollBits(m_pSpectralEffect, FNODEPOLL_FOREGROUND, outside);
    SetPollBits(EyeAttachment(), FNODEPOLL_FOREGROUND, outside);
    SetPollBits(HunterTrail(), FNODEPOLL_FOREGROUND, outside);
    if (m_pSpectralEffect)
        m_pSpectralEffect->m_depthTest = inside ? 1 : 3;
}

void CSpectralHunter::SetForegroundPriority(int priority)
{
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(this), static_cast<CFWorldNode*>(m_pSpectralEffect),
                              static_cast<CFWorldNode*>(EyeAttachment()), static_cast<CFWorldNode*>(HunterTrail()),
                              static_cast<CFWorldNode*>(BlueTrail())})
        SetForegroundPriorityOf(node, priority);
}

void CSpectralHunter::RenderInsideSpectralPortal()
{
    // Both states are set before they are locked, so the drawing calls below cannot replace them
    // with their own depth settings. They must be unlocked before ZCOMPARE is put back to 3.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 1, 0);
    bdLockRenderState(BDRENDERSTATE_ZWRITE);
    bdLockRenderState(BDRENDERSTATE_ZCOMPARE);
    Render_Midground(nullptr);
    // Set by hand for this draw; Update and UpdateLook read the flag to decide whether to prepare
    // the pose and show the trail.
    fPollingFlags |= FNODEPOLL_VISIBLE;
    if (CFWorldNodeEffect* trail = HunterTrail())
        trail->Render_Foreground(nullptr);
    if (m_pSpectralEffect)
        m_pSpectralEffect->Render_Foreground(nullptr);
    if (CPropAttachment* eyes = EyeAttachment())
        eyes->Render_Foreground(nullptr);
    bdUnlockRenderState(BDRENDERSTATE_ZCOMPARE);
    bdUnlockRenderState(BDRENDERSTATE_ZWRITE);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
}

// Leaves in m_runToPoint a point 600 units from the creature, by preference directly away from the
// player. It tries directions to both sides in growing steps until the obstacle avoider accepts
// one. Without a player or a transform the old point is kept.
void CSpectralHunter::FindPointToRunTo()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return;
    // 1.
    float step = kHunterStepAngle + AIRandom() * kHunterStepAngle;
    // Takes eight bits of the random number, 0 to 255, and turns the other way for the upper half
    // of them.
    if (((unsigned(bmRand()) >> 23) & 0xFF) > 127)
        step = -step;
    // 2.
    const float* at = fTransform->fPosition;
    const float* from = player->fTransform->fPosition;
    const float dx = at[0] - from[0], dz = at[2] - from[2];
    // Within 1000 units the search starts at angle 0, straight away from the player; farther off,
    // at a random angle.
    float angle = dx * dx + dz * dz > kSneakerSeeReach ? AIRandom() * kHunterTwoPi : 0.0f;
    // 3.
    const float length = std::hypot(dx, dz);
    // With both on the same spot there is no direction away, so +z is used instead of dividing by
    // zero.
    const float bx = length > 0.0f ? dx / length : 0.0f, bz = length > 0.0f ? dz / length : 1.0f;
    float turned = 0.0f;
    while (true) {
        for (const float a : {angle, -angle}) {
            const float s = std::sin(a), c = std::cos(a);
            // Rotates the away direction by the angle. With the creature at x 100 and the player
            // at the origin, the direction is (1, 0): angle 0 gives the point (700, 0) in x and z,
            // and 90 degrees gives (100, -600).
            m_runToPoint[0] = at[0] + kHunterRunAway * (bx * c + bz * s);
            m_runToPoint[1] = at[1];
            m_runToPoint[2] = at[2] + kHunterRunAway * (bz * c - bx * s);
            m_runToPoint[3] = 1.0f;
            // Without an obstacle avoider the first candidate is accepted as it is.
            if (!m_pObstacleAvoider || m_pObstacleAvoider->IsPointValid(m_runToPoint))
                return;
        }
        // fmod keeps the sign of its input, so a negative step needs the correction below to stay
        // within one turn.
        angle = std::fmod(angle + step, kHunterTwoPi);
        if (angle < 0.0f)
            angle += kHunterTwoPi;
        // Ends the search after a full turn: 72 rounds at 5 degrees a step, 36 at 10. The last
        // point tried then stays in m_runToPoint although it was not accepted, so a caller cannot
        // take its validity for granted.
        turned += std::fabs(step);
        if (turned >= kHunterTwoPi)
            return;
    }
}

// The caller must have checked fTransform. The start is 20 units back along the beam node's own x
// axis, then 20 units forward along the creature's level facing; without a node it is measured
// from the creature's position.
void CSpectralHunter::BeamStart(float* start)
{
    float facing[4];
    FlatFacing(fTransform->fOrientation, facing);
    const float back[4] = {kHunterBeamBack, 0.0f, 0.0f, 1.0f};
    bmVectorCopy(start, fTransform->fPosition);
    if (fActorResource && m_pBeamNode)
        fActorResource->GetNodeInfo(m_pBeamNode, start, const_cast<float*>(back), nullptr);
    for (int i = 0; i < 3; i++)
        start[i] += kHunterBeamAhead * facing[i];
    start[3] = 1.0f;
}

// The beam's heading comes from the creature and only its slope from the player: reach is the
// level distance to the player, aimHeight the rise over it. A reach of 300 with a height of 100
// points about 18 degrees upward. With no player reach is 0, so only the height counts.
void CSpectralHunter::AimBeam(float aimHeight)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    float facing[4];
    FlatFacing(fTransform->fOrientation, facing);
    const float* target = player && player->fTransform ? player->fTransform->fPosition : m_beam.position;
    const float reach = std::hypot(target[0] - m_beam.position[0], target[2] - m_beam.position[2]);
    float direction[4] = {facing[0] * reach, aimHeight, facing[2] * reach, 1.0f};
    // With reach and height both 0 there is no direction, and normalising would divide by zero.
    if (bmVectorLen(direction) > 0.0f)
        bmVectorNorm(direction, direction);
    bmDirectionToQuat(m_beam.orientation, direction, 0.0f);
}

// Does nothing while an earlier beam lives, so a creature has at most one. The node is remembered
// because Update recomputes the start from it each frame.
void CSpectralHunter::StartProjectileFromNode(_TBActorNodeInstance* node)
{
    if (BeamLives() || !fTransform)
        return;
    m_pBeamNode = node;
    BeamStart(m_beam.position);
    CPropPlayableCharacter* player = EnemyPlayer();
    // The first aim is at the player's own height; the 50 units above come in gradually through
    // the smoothing in Update.
    m_aimHeight = player && player->fTransform ? player->fTransform->fPosition[1] - m_beam.position[1] : 0.0f;
    AimBeam(m_aimHeight);
    // Without a projectile source there is no beam.
    if (!m_pProjectileSource)
        return;
    _TBBody* body = fGetBody();
    // m_beam is handed over by address, and Update goes on writing its position and orientation
    // while the beam lives.
    m_pProjectile = m_pProjectileSource->FireProjectile(m_beam.position, m_beam.orientation,
                                                        body ? body->simulation : nullptr, this, &m_beam);
}

// Nothing is computed here: the creature's bounds are given to it by CSpectralEffect::SetParent.
int CSpectralHunter::CalculateBounds() { return 1; }

void CSpectralHunter::Render_Foreground(TFRoomViewInfo* view)
{
    if (m_attributesCopied)
        CAIBase::Render_Foreground(view);
}

int CSpectralHunter::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    // Worked out before the early returns so that m_onScreen is refreshed by each test, whatever
    // the answer about drawing. Without a frustum it is 0.
    if (m_enemyType == ENEMYTYPE_SPECTRAL_SPITTER && fTransform)
        m_onScreen = frustum && frustum->TestSphere(fTransform->fPosition, 50.0f) ? 1 : 0;
    // While it is still coming through, the creature is not visible from behind its portal.
    if (m_pPortal && InState(m_pPortalEntryState) && m_pPortal->m_cameraInFront == 0)
        return 0;
    // Inside the portal the frustum test is skipped altogether.
    if (m_insidePortal)
        return 1;
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

int CSpectralHunter::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                  _TBSimulationCollision* collisions, int count)
{
    const bool playerKind = other && other->fEntityClass &&
                            (other->fEntityClass->HasClass(FENTITYCLASSID_GULPO) ||
                             other->fEntityClass->HasClass(FENTITYCLASSID_DORRAN));
    // Contact with anything but a player, or with a blue creature, returns 1 at once: no base
    // handling and no damage.
    if (!playerKind || m_chompable)
        return 1;
    const int result = CAIBase::CollidedWith(otherClass, other, collisions, count);
    SDamage damage = SDamage::Of(EDamagedBy(0), fTransform ? fTransform->fPosition : bIdentityVector, bIdentityVector);
    damage.m_amount = SDamage::GetDamage(EDamagedBy(0));
    InflictDamage(other, &damage);
    return result;
}

// The two boo causes turn a dangerous creature blue instead of going through the base's damage
// handling; other causes go straight to the base.
int CSpectralHunter::Damage(SDamage* damage)
{
    if (damage->m_cause != kHunterBoo && damage->m_cause != kHunterUberBoo)
        return CAIBase::Damage(damage);
    // Tested before m_chompable, so a second boo within the cooldown is dropped and does not reach
    // the base as damage to the creature that the first one has just turned blue.
    if (m_booCooldown > 0.0f)
        return 0;
    if (m_chompable)
        return CAIBase::Damage(damage);
    m_booCooldown = kHunterBooCooldown;
    RequestState(m_pBlueState);
    return 1;
}

int CSpectralHunter::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    if (!InSight(p, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE))
        return 0;
    if (!m_pObstacleAvoider || !m_pObstacleAvoider->m_pOutline)
        return 1;
    const float* at = fTransform->fPosition;
    // A point 200 units past the player on the line from the creature: from x 0 towards a player
    // at x 500 it lies at x 700. Requiring it to be in bounds as well keeps a chase from starting
    // at a player close to the outline's edge.
    float beyond[4] = {p[0], p[1], p[2], 1.0f};
    const float dx = p[0] - at[0], dz = p[2] - at[2], length = std::hypot(dx, dz);
    if (length > 0.0f)
        beyond[0] += kHunterBeyondPlayer * dx / length, beyond[2] += kHunterBeyondPlayer * dz / length;
    return m_pObstacleAvoider->CheckBounds(p, 1) && m_pObstacleAvoider->CheckBounds(beyond, 1);
}

// The cast relies on PostLoadFixup having made the chase state as this very class for all three
// kinds.
int CSpectralHunter::ExitChaseCondition() { return static_cast<CAISpectralHunterChaseState*>(m_pChaseState)->m_giveUp; }

int CSpectralHunter::AttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (m_chompable || !player || !player->fTransform || !fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    const float* at = fTransform->fPosition;
    const float dx = p[0] - at[0], dz = p[2] - at[2];
    const bool outline = m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline;
    const bool seen = InSight(p, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE);
    switch (m_enemyType) {
    case ENEMYTYPE_SPECTRAL_HUNTER:
        // Level distance only: neither sight nor height matters to the hunter's attack.
        return dx * dx + dz * dz < kHunterAttackReach;
    case ENEMYTYPE_SPECTRAL_SNEAKER:
        if (!outline)
            return seen;
        // The sneaker needs the player inside its outline, within 1000 units and with a clear line
        // between them; without an outline, sight alone decides.
        return m_pObstacleAvoider->CheckBounds(p, 0) && dx * dx + dz * dz < kSneakerSeeReach &&
               m_pObstacleAvoider->LineOfSightWithinBounds(at, p);
    case ENEMYTYPE_SPECTRAL_SPITTER:
        // With an outline the spitter attacks whoever is inside it, seen or not.
        return outline ? m_pObstacleAvoider->CheckBounds(p, 0) : seen;
    default:
        return 0;
    }
}

int CSpectralHunter::FinishAttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    // A freshly eaten pill of type 0 ends the attack of all three kinds before their own rules are
    // looked at.
    if (CPropGulpo* hero = Hero(); hero && hero->m_pillType == 0 && hero->m_pillTimer > kHunterJustEaten)
        return 1;
    const float* p = player->fTransform->fPosition;
    const bool outline = m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline;
    switch (m_enemyType) {
    case ENEMYTYPE_SPECTRAL_HUNTER:
        return static_cast<CAIGenericAttackState*>(m_pAttackState)->m_finished;
    case ENEMYTYPE_SPECTRAL_SNEAKER:
        // With an outline the sneaker attacks until the player leaves it, and the attack state's
        // own m_finished is not consulted.
        if (outline)
            return !m_pObstacleAvoider->CheckBounds(p, 0);
        return static_cast<CAISpectralSneakerAttackState*>(m_pAttackState)->m_finished;
    case ENEMYTYPE_SPECTRAL_SPITTER:
        // Only a spitter with no auto-attack distance is tied to its outline; with one set, the
        // attack state decides even if an outline exists.
        if (m_autoAttackDistance == 0.0f && outline)
            return !m_pObstacleAvoider->CheckBounds(p, 0);
        return static_cast<CAISpectralSpitterAttackState*>(m_pAttackState)->m_finished;
    default:
        return 0;
    }
}

int CSpectralHunter::FinishHurtCondition() { return 0; }

void CSpectralHunter::DebugRenderExtended()
{
    for (float* position : m_nodePositions)
        UtilDrawSphere(position, 0.5f, 255, 0, 0, 255);
    CAIBase::DebugRenderExtended();
}

// Answers an animation's request for a sound. Attack animations are tested first, then the start
// of the chase, then the run; if none is playing the base gets the request.
int CSpectralHunter::RespondToValidAction()
{
    if (m_enemyType >= ENEMYTYPE_SPECTRAL_HUNTER && m_enemyType <= ENEMYTYPE_SPECTRAL_SPITTER) {
        if (IsAnimSegOrTypePlaying(AICrc("angryattack")) || IsAnimSegOrTypePlaying(AICrc("hunterattack"))) {
            PlayValidActionSound(AISOUND_ATTACK);
            return 1;
        }
        const char* sound = IsAnimSegOrTypePlaying(AICrc("angrystart")) ? "s_chase_spec_t1.wav"
                            : IsAnimSegOrTypePlaying(AICrc("run"))      ? "s_scared_spec_t1.wav"
                                                                        : nullptr;
        if (sound) {
            if (fTransform)
                m_soundUser.PlaySoundPositional(AICrc(sound), fTransform->fPosition, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                                kHunterSoundFlags);
            // Marks the request as answered, since the base, which is not called on this path,
            // cannot do so.
            if (int32_t* pending = ValidActionFlag(fActorResource))
                *pending = 0;
            return 1;
        }
    }
    return CAIBase::RespondToValidAction();
}

// A blue creature harms nobody, whichever path the damage comes from.
int CSpectralHunter::InflictDamage(CPropObjectBase* target, SDamage* damage)
{
    return m_chompable ? 0 : CAIBase::InflictDamage(target, damage);
}

// Only these two reasons cost health, and not during portal entry. Health may fall below zero;
// nothing is clamped and no death is started here.
int CSpectralHunter::HurtEnemy(EAIBaseHurtReason reason, int amount)
{
    if (m_inEntryState || (reason != 5 && reason != 13))
        return 0;
    m_health = int16_t(m_health - amount);
    return 1;
}

// Keeps a trail at the creature's tail. With mayShow false a hidden trail stays hidden but is
// still moved, so it is in the right place when shown again.
void CSpectralHunter::FollowWithTrail(CFWorldNodeEffect* trail, bool visible, bool mayShow)
{
    if (!trail)
        return;
    if (!visible) {
        trail->ShowNode(0);
        return;
    }
    // Reset only on the change from hidden to shown; doing it every frame would keep restarting
    // the trail.
    if (mayShow && !(trail->fFlags & FWORLDNODE_SHOWN)) {
        trail->ShowNode(1);
        trail->Reset();
    }
    _TFNodeInstancePtr* tail = m_pBodyNodes[kHunterTailNode];
    float at[4], orientation[4];
    // Without a tail node or its position the trail stays where it was.
    if (!fActorResource || !tail || !fActorResource->GetNodeInfo(tail, at, nullptr, orientation))
        return;
    bmQuatNorm(orientation, orientation);
    if (trail->fNextTransform) {
        trail->fNextTransform->SetPosition(at[0], at[1], at[2]);
        trail->fNextTransform->SetOrientation(orientation);
    }
}

void CSpectralHunter::UpdateMovementSound()
{
    // Only every 20th call goes further, so the heading compared below is 20 updates old and a
    // slow turn can add up to a sound.
    const int32_t counter = m_frameCounter++;
    if (counter % kHunterSoundEvery != 0 || !fTransform)
        return;
    float facing[4];
    bmQuatToDirection(facing, fTransform->fOrientation, nullptr);
    facing[3] = 0.0f;
    if (bmVectorLen(facing) > 0.0f)
        bmVectorNorm(facing, facing);
    if (facing[0] * m_lastHeading[0] + facing[1] * m_lastHeading[1] + facing[2] * m_lastHeading[2] < kHunterTurnDot) {
        const char* sound = m_enemyType == ENEMYTYPE_SPECTRAL_SNEAKER   ? "s_move_spec_t2.wav"
                            : m_enemyType == ENEMYTYPE_SPECTRAL_SPITTER ? "s_move_spec_t3.wav"
                                                                        : "s_move_spec_t1.wav";
        m_soundUser.PlaySoundPositional(AICrc(sound), fTransform->fPosition, AI_SOUND_NEAR, AI_SOUND_FAR, 255,
                                        kHunterSoundFlags);
    }
    // Stored at each check, sound or not, so turns are measured from check to check.
    bmVectorCopy(m_lastHeading, facing);
    m_lastHeading[3] = 1.0f;
}

// Chooses between three looks: going home (no trails), dangerous (base colours and the hunter
// trail) and blue (blue colours and trail, flashing near the end). It is also where the blue phase
// ends, by clearing m_chompable.
void CSpectralHunter::UpdateLook(CPropGulpo* hero)
{
    const bool visible = fPollingFlags & FNODEPOLL_VISIBLE;
    if (m_pBlueState->m_subState == SPECTRALBLUE_GOINGHOME) {
        for (CFWorldNodeEffect* trail : {HunterTrail(), BlueTrail()})
            if (trail)
                ShowEffectNode(trail, false);
        return;
    }
    if (!m_chompable) {
        FollowWithTrail(HunterTrail(), visible, true);
        if (CFWorldNodeEffect* blue = BlueTrail())
            blue->ShowNode(0);
        ShowNode(1);
        if (m_pSpectralEffect)
            std::memcpy(m_pSpectralEffect->m_currentColours, m_pSpectralEffect->m_baseColours, 7);
        UpdateMovementSound();
        return;
    }
    bool flashing;
    if (hero) {
        // Once the hero's pill has another type and he is not eating a ghost, the blue phase is
        // over. The normal colours return on the next Update, through the branch above.
        if (hero->m_pillType != 0 && !hero->m_chompingGhost) {
            m_chompable = 0;
            return;
        }
        // Flashing covers the last 200 sixtieths, about 3.3 seconds.
        flashing = hero->m_pillType == 0 && hero->m_pillTimer < kHunterFlashBelow;
    } else {
        if (m_blueTime <= 0.0f) {
            m_chompable = 0;
            return;
        }
        flashing = m_blueTime < kHunterFlashBelow;
    }
    if (flashing) {
        // The timer is 0 after the steady phase, so the first flashing frame takes it below zero
        // and toggles at once.
        m_flashTimer -= CFSystem::deltaTSeconds;
        if (m_flashTimer < 0.0f) {
            m_flashOn = !m_flashOn;
            m_flashTimer = kHunterFlashHalfPeriod;
        }
    } else {
        m_flashOn = 0;
        m_flashTimer = 0.0f;
    }
    CFWorldNodeEffect* blue = BlueTrail();
    // m_flashOn is the hidden half of the flash.
    if (m_flashOn) {
        ShowNode(0);
        if (blue)
            blue->ShowNode(0);
    } else {
        ShowNode(1);
    }
    SetCurrentColours(SpectralColours(SPECTRALCOLOURS_BLUE));
    // Passing !m_flashOn keeps this call from showing the trail again in the frame that has just
    // hidden it.
    FollowWithTrail(blue, visible, !m_flashOn);
    if (CFWorldNodeEffect* trail = HunterTrail())
        trail->ShowNode(0);
}

// The order matters: the base AI moves the creature first, then the node positions are read, then
// the beam and the trails are placed from the result. Limbo and the freeze return before the base
// update, so the states do not advance then.
void CSpectralHunter::Update()
{
    // 1.
    CPropGulpo* hero = Hero();
    // 2.
    if (InLimbo())
        return;
    // 3.
    if (m_gravityTimer != -1.0f) {
        // Runs before the freeze below, so the return to full gravity is not held up while the
        // hero eats.
        m_gravityTimer -= CFSystem::deltaTSeconds;
        if (m_gravityTimer <= 0.0f) {
            m_gravityTimer = -1.0f;
            if (_TBBody* body = fGetBody())
                body->gravityScale = 1.0f;
        }
    }
    // 4. While the hero eats another creature, this one stands still.
    if (hero && hero->m_chompingGhost == 1 && m_pBlueState->m_subState != SPECTRALBLUE_EATEN) {
        // The static flag and zero velocity hold the creature in place; the one being eaten is
        // exempt. Step 5 removes the flag on the first frame after the freeze, except during
        // portal entry.
        fFlags |= FWORLDNODE_STATIC;
        if (_TBBody* body = fGetBody())
            bcBodySetVelocity(body, bIdentityVector, BBODYSPACE_WORLD);
        if (fActorResource)
            fActorResource->PreparePosition();
        return;
    }
    // 5.
    if (!m_inEntryState && (fFlags & FWORLDNODE_STATIC))
        fFlags &= ~FWORLDNODE_STATIC;
    // 6.
    CAIBase::Update();
    // 7.
    if (!m_attributesCopied)
        return;
    // 8.
    if (fActorResource) {
        // For a creature not marked visible the pose is prepared here, before its node positions
        // are read.
        if (!(fPollingFlags & FNODEPOLL_VISIBLE))
            fActorResource->PreparePosition();
        // A node that was not found keeps its old entry in m_nodePositions.
        for (int i = 0; i < SPECTRAL_NODE_COUNT; i++)
            if (m_pBodyNodes[i])
                fActorResource->GetNodeInfo(m_pBodyNodes[i], m_nodePositions[i], nullptr, nullptr);
    }
    EnemyAnimationSetKeep(this, m_pAnimationSet);
    // 9.
    if (BeamLives() && fTransform) {
        BeamStart(m_beam.position);
        CPropPlayableCharacter* player = EnemyPlayer();
        const float playerY = player && player->fTransform ? player->fTransform->fPosition[1] : m_beam.position[1];
        // Moves the aim slowly: from 0 towards a height of 100 it reaches 1 after one update and
        // 1.99 after two, so a player who moves can get ahead of the beam.
        m_aimHeight = m_aimHeight * kHunterAimKeep + (playerY + kHunterAimAbove - m_beam.position[1]) * kHunterAimTake;
        AimBeam(m_aimHeight);
    }
    // 10.
    UpdateLook(hero);
    // 11.
    if (!hero) {
        // Both count only while the player is not the hero, the cooldown in seconds and the blue
        // time in sixtieths.
        if (m_booCooldown > 0.0f)
            m_booCooldown -= CFSystem::deltaTSeconds;
        if (m_blueTime > 0.0f)
            m_blueTime -= CFSystem::deltaT60ths;
    }
}

// The new creature has only its blue state; PostLoadFixup must run before the others can be
// requested.
CFWorldNode* NodeFactory_CSpectralHunter() { return new ("File", 0, BALLOC_GAME) CSpectralHunter; }
