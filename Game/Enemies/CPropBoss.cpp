/*
 * Assembles a boss from a character, its destructable children and the effects its class refers
 * to, and runs the fight frame by frame. PostLoadFixup links everything over two passes and leaves
 * the boss idle, disabled and hidden until Start wakes it. Two state machines run side by side:
 * the character's own holds the idle, vulnerable and zapped states, while m_modeStateManager steps
 * through the mode slots of a phase. Update moves the boss by its animation, fades the ambient
 * light and watches the crystals. Collision goes through either a mesh or a sphere body, with
 * fBody naming the one in use.
 */
#include "Enemies/CPropBoss.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CCharacterElectrocute.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Audio/CMusicManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropDestructableObject.h"
#include "bActor/bActorInstance.h"
#include "bActor/bLight.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/CFWorldSector.h"

// The boss constructed last; the destructor clears it only if it still names the boss being
// destroyed.
CPropBoss* g_boss = nullptr;

float g_BOSS_HURT_TIMER = 1.0f;
float g_BOSS_SOUND_MAX_RANGE = 20000.0f;
int32_t g_BOSS_RADIAL_CAM_HINT_SPEED = 3;
float g_BOSS_MINI_SHIELD_MAX_ALPHA = 0.75f;
// PowerByFrame turns this into the share of the old ambient factor kept over the frame's length.
float g_BOSS_AMBIENT_LIGHT_INERTIA = 0.95f;
// The level the ambient factor settles at while m_darken is set.
float g_BOSS_AMBIENT_MIN = 0.3f;
// At 0 UpdateLight leaves before it places or fades the light.
int32_t g_BOSS_LIGHTING_ALLOWED = 1;
float g_BOSS_DYNAMIC_LIGHT_INERTIA = 0.85f;
int32_t g_BOSS_FIRING_LIGHT_COL_R = 0, g_BOSS_FIRING_LIGHT_COL_G = 200, g_BOSS_FIRING_LIGHT_COL_B = 255;
float g_BOSS_FIRING_LIGHT_ATTENUATION_BASE = 0.001f;
float g_BOSS_FIRING_LIGHT_ATTENUATION_AMP = 0.00035f;

namespace {

constexpr float kSoundMinRange = 50.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr unsigned int kPlainLoopFlags = 0x04000000u;
constexpr float kSphereRadius = 50.0f;
constexpr float kIdleAfterLoad = 3.0f;
constexpr float kShieldStartFlicker = 2.0f;
constexpr uint32_t kComponentGroup = 0x2000000u;
constexpr uint32_t kBodyNoGravity = 0x100u;
constexpr uint32_t kBodyDynamic = 0x1u;
constexpr uint32_t kMeshExclusionBit = 4u;
constexpr int kModeQueue = 4;
constexpr int kPatrolDraws = 256;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

CFWorldSector* AmbientSector()
{
    // Null when no world mode is current or the sector is not found; callers test for it.
    CGameMode_World* const world = CGameMode_World::Current();
    return world ? world->FindSectorByCrc(bkStringLwrCRC("World", 0)) : nullptr;
}

// Children that follow the boss's showing and enabling: simulated objects,
// props and particle-system effects.
bool FollowsBoss(CFWorldNode* child)
{
    if (child->fType == 0 || child->fType == 1)
        return true;
    return child->fType == 5 && child->fEntityClass &&
           child->fEntityClass->HasClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM);
}

CFWorldNode* Ref(const TFNodeReference& reference) { return reference.node; }

}   // namespace

CPropBoss::CPropBoss()
{
    m_reportFlags |= PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS;
    m_shadowRange = 1.0e9f;
    m_light = baCreateLight(nullptr, 0);
    // The three states belong to the boss and are handed to the character's state manager by
    // pointer, so they must outlive its use of them.
    m_vulnerableState = new ("File", 0, BALLOC_GAME) CGenericBossStateVulnerable(this);
    m_idleState = new ("File", 0, BALLOC_GAME) CGenericBossStateIdle(this);
    m_zappedState = new ("File", 0, BALLOC_GAME) CGenericBossStateZapped(this);
    m_modeStateManager = new ("File", 0, BALLOC_GAME) CStateManager(this, "Mode", kModeQueue);
    g_boss = this;
}

CPropBoss::~CPropBoss()
{
    // A boss constructed after this one may already have taken the pointer over, and it must keep
    // it.
    if (g_boss == this)
        g_boss = nullptr;
    if (m_light)
        baDeleteLight(m_light);
    EnableBloom(0);
    delete m_modeStateManager;
    // The character's state manager would still hold the states: it is emptied first.
    if (m_pStateManager)
        m_pStateManager->FlushQueue();
    delete m_vulnerableState;
    delete m_idleState;
    delete m_zappedState;
    delete m_lookAtInfo;
    delete m_electrocute;
    // Puts the mesh body back into fBody before the sphere is deleted; otherwise fBody would be
    // left pointing at a deleted body.
    SetMeshCollision();
    if (m_sphereBody)
        bcBodyDelete(m_sphereBody, 0);
    // The geometry goes after the body built on it; a null data pointer means it was never
    // created.
    if (m_sphereGeometry.data.data)
        bcCollisionGeometryDelete(&m_sphereGeometry, 0);
}

CECBoss* CPropBoss::BossClass() const { return dynamic_cast<CECBoss*>(fEntityClass); }

CECBossPhase* CPropBoss::PhaseClass(int i) const
{
    const CECBoss* const cls = BossClass();
    if (!cls || i < 0 || i >= BOSS_PHASES)
        return nullptr;
    // Index 0 stands for fPhase1 and 2 for fPhase3. An index out of range, an empty reference or a
    // node of another class gives null.
    const TFNodeReference* const phases[BOSS_PHASES] = {&cls->fPhase1, &cls->fPhase2, &cls->fPhase3};
    CFWorldNode* const node = phases[i]->node;
    return node ? dynamic_cast<CECBossPhase*>(node->fEntityClass) : nullptr;
}

CMidGameBossCrystalEffect* CPropBoss::Crystal(int k) const
{
    const CECBoss* const cls = BossClass();
    // Two bolts share a crystal, hence half the bolt limit.
    if (!cls || k < 0 || k >= BOSS_MAX_ZAP_BOLTS / 2)
        return nullptr;
    const TFNodeReference* const crystals[] = {&cls->fCountNode1, &cls->fCountNode2, &cls->fCountNode3,
                                               &cls->fCountNode4};
    // Gaps are closed: crystal k is the k-th reference that is filled in.
    for (const TFNodeReference* reference : crystals) {
        if (!reference->node)
            continue;
        // With only fCountNode1 and fCountNode3 filled in, k = 1 drops to 0 at the first and
        // returns the third. Null also comes back when the node found is no crystal effect.
        if (k-- == 0)
            return dynamic_cast<CMidGameBossCrystalEffect*>(reference->node);
    }
    return nullptr;
}

void CPropBoss::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    CECBoss* const cls = BossClass();
    if (!cls)
        return;
    // Pass 0 makes sounds, effects and starting values; the replicas, bodies and component list
    // wait for the later pass.
    if (pass == 0) {
        m_laserLoopSound = m_soundUser.CreateSoundPositional(Crc("s_laser_loop.wav"), 0, fTransform, kSoundMinRange,
                                                             g_BOSS_SOUND_MAX_RANGE, 255, kLoopFlags, FPACKAGECRC_ANY);
        m_zapSound = m_soundUser.CreateSound(Crc("s_crystal_attack.wav"), 0, 255, kPlainLoopFlags, FPACKAGECRC_ANY);
        m_vulnerableSound =
            m_soundUser.CreateSoundPositional(Crc("boss-vulnerable-sound"), 0, fTransform, kSoundMinRange,
                                              g_BOSS_SOUND_MAX_RANGE, 255, kLoopFlags, FPACKAGECRC_ANY);
        if (auto* const moving = dynamic_cast<CFMovingTransform*>(fTransform); moving && !m_lookAtInfo)
            m_lookAtInfo = new ("File", 0, BALLOC_GAME) FP_CCameraLookAtInfo(moving);
        if (!m_electrocute) {
            // Prefers the name of the linked node and falls back on the reference's own CRC when
            // no node is linked.
            const uint32_t effectCrc = cls->fElectrocuteNode.node ? cls->fElectrocuteNode.node->fNameCRC
                                                                  : cls->fElectrocuteNode.crc;
            m_electrocute = new ("File", 0, BALLOC_GAME) CCharacterElectrocute(
                cls->fElectrocuteArg, 0, effectCrc, fActorResource, 1.0f, 20.0f, m_deathExplosionRoot);
        }
        // The later pass adds the hit points of each component. A body of 500 with components of
        // 100 and 150 ends at 750, but with a protected component the body counts for nothing and
        // the total is 250.
        m_health = Ref(cls->fProtectedComponent) ? 0 : int32_t(cls->fBodyHitPoints);
        m_shield = dynamic_cast<CBossShieldEffect*>(Ref(cls->fShieldEffect));
        if (m_shield)
            m_shield->SwitchOff();
        m_escapePod = Ref(cls->fEscapePod);
        // Start refuses to run while this is null.
        m_phaseClass = PhaseClass(0);
        if (!m_phaseClass)
            DebugMessage("Boss %s has no first phase", fName);
        if (m_pStateManager)
            m_pStateManager->RequestStateChange(m_idleState, false, false, nullptr, false);
        m_superNova = dynamic_cast<CSuperNovaEffect*>(Ref(cls->fDeathNova));
        if (m_superNova) {
            // The callback is static, so the boss itself travels along as the callback data.
            m_superNova->m_pCallback = DeathSuperNovaCallbackStatic;
            m_superNova->m_pCallbackData = this;
        }
        // Two bolts for each crystal reference that is filled in: three crystals give 6.
        m_numZapBolts = 0;
        for (const TFNodeReference* crystal : {&cls->fCountNode1, &cls->fCountNode2, &cls->fCountNode3,
                                               &cls->fCountNode4})
            if (crystal->node)
                m_numZapBolts += 2;
        return;
    }
    _TBBody* const body = fGetBody();
    if (body)
        bcBodySetFlags(body, kBodyNoGravity, kBodyNoGravity);
    const TFNodeReference* const charges[] = {&cls->fLaserEffect1, &cls->fLaserEffect2, &cls->fLaserEffect3,
                                              &cls->fLaserEffect4};
    for (int i = 0; i < BOSS_MAX_LASER_LIGHTNINGS; i++)
        m_chargeEffects[i] = dynamic_cast<CFWorldNodeEffect*>(Ref(*charges[i]));
    _TBActorInstance* const actor = fActorResource ? fActorResource->fInstance : nullptr;
    // Keeps the count within the lightning array and the four pincer names below.
    m_numLaserLightnings = std::clamp(m_numLaserLightnings, 0, BOSS_MAX_LASER_LIGHTNINGS);
    if (auto* const lightning = dynamic_cast<FP_CLightningEffect*>(Ref(cls->fLaserEffect))) {
        static const char* const pincers[BOSS_MAX_LASER_LIGHTNINGS] = {"upperpincerend", "rightpincerend",
                                                                       "leftpincerend", "lowerpincerend"};
        for (int i = 0; i < m_numLaserLightnings; i++) {
            // The first slot uses the class's own lightning node, the others copies attached
            // beside it. A filled slot is kept, so no second copy is made for it.
            if (!m_laserLightnings[i])
                m_laserLightnings[i] = i == 0 ? lightning
                                              : dynamic_cast<FP_CLightningEffect*>(lightning->ReplicateNode(
                                                    lightning, lightning->fSector, FATTACH_SIBLING, "CopyOf%s", 0));
            // Looked up by name in the actor's nodes; null when the boss has no actor or node
            // tree.
            m_laserLightningStarts[i] = actor && actor->nodes ? baFindNode(actor->nodes, pincers[i]) : nullptr;
        }
    }
    m_laserAttach = actor && actor->nodes ? baFindNode(actor->nodes, "laser_attach") : nullptr;
    // Set once, because the swap functions must still know the mesh body while the sphere is in
    // fBody.
    if (!m_meshBody)
        m_meshBody = body;
    if (auto* const mini = dynamic_cast<CBossShieldEffect*>(Ref(cls->fMiniShieldEffect))) {
        m_miniShield = mini;
        mini->m_normalAlpha = g_BOSS_MINI_SHIELD_MAX_ALPHA;
        mini->SwitchOff();
        m_miniShieldActive = 1;
    } else {
        m_miniShieldActive = 0;
    }
    // The sphere copies the mesh body's placement, flags, material and user data, so it cannot be
    // made without one.
    if (!m_sphereBody && m_meshBody) {
        // With the radius of 50 the sphere reaches from 10 to 110 in height in the body's own
        // space.
        m_sphere.centre[0] = 0.0f, m_sphere.centre[1] = 60.0f, m_sphere.centre[2] = 0.0f, m_sphere.centre[3] = 1.0f;
        m_sphere.radius = kSphereRadius;
        if (bcCollisionGeometryCreate(&m_sphereGeometry, BBODYTYPE_SPHERE, &m_sphere, 1.0f, nullptr, 0))
            m_sphereBody = bcBodyCreate(nullptr, &m_sphereGeometry, nullptr, m_meshBody->position,
                                        m_meshBody->orientation, int(m_meshBody->flags), m_meshBody->material,
                                        m_meshBody->userData);
    }
    m_numComponents = 0;
    ForEachChild(this, [&](CFWorldNode* child) {
        CFEntityClass* const childClass = child->fEntityClass;
        // Generic spawners are left out even when they also count as destructable objects.
        if (!childClass || !childClass->HasClass(FENTITYCLASSID_DESTRUCTABLEOBJECT) ||
            childClass->HasClass(FENTITYCLASSID_GENERICSPAWNER))
            return;
        auto* const component = dynamic_cast<CPropDestructableObject*>(child);
        if (!component)
            return;
        // A component over the limit is reported and neither stored nor added to the health.
        if (m_numComponents >= BOSS_MAX_COMPONENTS) {
            FatalError("Boss has too many destructable components!");
            return;
        }
        m_components[m_numComponents++] = component;
        if (_TBBody* const componentBody = component->fGetBody(); componentBody && componentBody->collisionNode)
            bcCollisionNodeSetCollisionGroups(componentBody->collisionNode, int(kComponentGroup), int(kComponentGroup), 0, 0,
                                              1, 1);
        m_health += component->m_hitPoints;
    });
    m_numLiveComponents = m_numComponents;
    // Taken after the components have been added, so it is the full health of the whole boss.
    m_maxHealth = m_health;
    if (m_pStateManager)
        m_pStateManager->RequestStateChange(m_idleState, false, false, nullptr, false);
    // Slot 0 holds the source itself and the rest are copies attached to the boss: with 4 bolts,
    // one source and three copies. Slots already filled are not copied again.
    auto replicate = [&](CFWorldNode* source, auto** into) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(*into)>>;
        into[0] = dynamic_cast<T*>(source);
        for (int i = 1; i < m_numZapBolts; i++)
            if (!into[i])
                into[i] = dynamic_cast<T*>(source->ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
    };
    // Comes before the impacts because it may set the bolt count to 0, after which only the first
    // impact slot is filled.
    if (CFWorldNode* const bolt = Ref(cls->fEffectNode1); bolt && dynamic_cast<FP_CLightningEffect*>(bolt))
        replicate(bolt, m_zapBolts);
    else
        m_numZapBolts = 0;
    if (CFWorldNode* const impact = Ref(cls->fEffectNode2); impact && dynamic_cast<CFWorldNodeEffect*>(impact))
        replicate(impact, m_zapImpacts);
    // Disabling and hiding come last, when the copies are attached, because both calls are also
    // passed on to the children that follow the boss.
    EnableNode(0);
    ShowNode(0);
}

// Scales the colour saved by Start, not the current one, so repeated calls do not add up and a
// factor of 1 restores the original. A saved 100 at factor 0.5 becomes 50 in both the sector and
// the lighting context.
void CPropBoss::ApplyAmbient(float factor)
{
    int colour[3];
    for (int i = 0; i < 3; i++)
        colour[i] = int(float(m_savedAmbient[i]) * factor);
    if (CFWorldSector* const sector = AmbientSector())
        for (int i = 0; i < 3; i++)
            sector->fAmbientColour[i] = uint8_t(colour[i]);
    CGameMode_World* const world = CGameMode_World::Current();
    // The remainder by 256 matches the narrowing to a byte above, so both places hold the same
    // value.
    if (CFLightingContext* const lighting = world ? world->fLightingContext : nullptr)
        for (int i = 0; i < 3; i++)
            lighting->fAmbient[i] = float(colour[i] % 256);
}

void CPropBoss::Update()
{
    CPropCharacter::Update();
    const float dt = CFSystem::deltaTSeconds;
    const float d60 = CFSystem::deltaT60ths;
    // Clamped to exactly 0, the value that means the timer is not running.
    if (m_hurtTimer != 0.0f)
        m_hurtTimer = std::max(0.0f, m_hurtTimer - dt);
    _TBBody* const body = fGetBody();
    // Until Start the speed is cleared on each update, so nothing that pushes the boss makes it
    // drift.
    if (!m_started) {
        if (body) {
            const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
    } else {
        const float p = PowerByFrame(g_BOSS_AMBIENT_LIGHT_INERTIA, d60);
        // With p at 0.95, a factor of 0.31 darkens to 0.2945 and is set back to 0.3 on the next
        // frame. When not darkening it moves towards 1 instead: 0.3 becomes 0.285 + 0.05 = 0.335.
        if (m_darken)
            m_ambientFactor = m_ambientFactor <= g_BOSS_AMBIENT_MIN ? g_BOSS_AMBIENT_MIN : m_ambientFactor * p;
        else
            m_ambientFactor = m_ambientFactor * p + (1.0f - p);
        ApplyAmbient(m_ambientFactor);
        _TBActorInstance* const actor = fActorResource ? fActorResource->fInstance : nullptr;
        // The frame length must be above 0 because the root motion is divided by it.
        if (actor && body && d60 > 0.0f) {
            float velocity[4];
            bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
            // Turns the animation's movement for this frame into speed on top of what the body
            // has: 6 units over a d60 of 2 add 3 per 60th of a second.
            for (int i = 0; i < 3; i++)
                velocity[i] += actor->rootTranslation[i] / d60;
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
            // The product goes into a separate array first, because the orientation written is
            // also one of the factors.
            float turned[4];
            bmQuatMultiply(turned, fNextTransform->fOrientation, actor->rootRotation);
            bmQuatCopy(fNextTransform->fOrientation, turned);
        }
    }
    // At no health only UpdateDead runs here, and the modes, electrocution and crystal check stop.
    if (m_health <= 0) {
        UpdateDead();
    } else {
        CState* const state = m_pStateManager ? m_pStateManager->CurrentState() : nullptr;
        // The electrocute effect is updated with 1 while zapped and 0 while vulnerable; in other
        // states it is not updated at all.
        if (m_electrocute && state == m_zappedState)
            m_electrocute->Update(1);
        else if (m_electrocute && state == m_vulnerableState)
            m_electrocute->Update(0);
        auto* const player = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
        // The latch holds for the length of one player attack and opens when that attack ends or
        // no playable character is current.
        if (m_hitLatch && (!player || !player->m_attackActive))
            m_hitLatch = 0;
        if (m_modesRunning)
            m_modeStateManager->Update();
        if (m_crystalCheck && m_health > 0) {
            bool lit = true;
            // Bolts 4 and 5 both ask crystal 2. A missing crystal counts as lit, and the first
            // unlit one ends the search.
            for (int i = 0; i < m_numZapBolts && lit; i++) {
                const CMidGameBossCrystalEffect* const crystal = Crystal(i / 2);
                lit = !crystal || crystal->m_activated;
            }
            if (lit)
                Zapped();
        }
    }
    const CECBoss* const cls = BossClass();
    auto* const beam = cls ? dynamic_cast<CFWorldNodeTriggerBeam*>(Ref(cls->fRadialCameraZone)) : nullptr;
    CPropCharacter* const hero = CCharacterManager::CurrentCharacter();
    // Asked again on each update, for a dead boss as well; the hint needs the player inside the
    // zone and m_radialCamAllowed set.
    SetRadialCam(m_radialCamAllowed && beam && hero && hero->fTransform &&
                 beam->ContainsPoint(hero->fTransform->fPosition));
    UpdateLight();
}

// Only stores the flash; UpdateLight applies it and fades it. A second call replaces a flash that
// is still fading.
void CPropBoss::FlashLight(const float* position, float attenuation, int red, int green, int blue)
{
    for (int i = 0; i < 3; i++)
        m_lightPos[i] = position[i];
    m_lightPos[3] = 1.0f;
    m_lightAttenuation = attenuation;
    m_lightColour[0] = red, m_lightColour[1] = green, m_lightColour[2] = blue;
    m_lightIntensity = 1.0f;
}

void CPropBoss::UpdateLight()
{
    if (!m_light)
        return;
    // The fade multiplies and so never reaches 0 by itself: this threshold ends it, and also keeps
    // the division below away from 0.
    if (m_lightIntensity <= 0.001f) {
        baEnableLight(m_light, 0);
        return;
    }
    if (!g_BOSS_LIGHTING_ALLOWED)
        return;
    // The attenuation grows as the intensity falls, so the light shrinks as it fades: 0.001 gives
    // 0.0005 at intensity 1 and 0.001 at 0.5.
    baSetPointLight(m_light, m_lightPos, m_lightAttenuation / (2.0f * m_lightIntensity));
    baSetLightColour(m_light, m_lightColour[0] >> 1, m_lightColour[1] >> 1, m_lightColour[2] >> 1);
    baEnableLight(m_light, 1);
    // Faded after use, so the first frame of a flash shows at full intensity.
    m_lightIntensity *= PowerByFrame(g_BOSS_DYNAMIC_LIGHT_INERTIA, CFSystem::deltaT60ths);
}

void CPropBoss::ShowNode(int show)
{
    CPropCharacter::ShowNode(show);
    ForEachChild(this, [&](CFWorldNode* child) {
        if (FollowsBoss(child))
            child->ShowNode(show);
    });
}

void CPropBoss::EnableNode(int enable)
{
    CPropCharacter::EnableNode(enable);
    ForEachChild(this, [&](CFWorldNode* child) {
        if (FollowsBoss(child))
            child->EnableNode(enable);
    });
    // Gives the sector its saved colour back. Before Start no colour has been saved, and the
    // disabling in PostLoadFixup must not write one.
    if (!enable && m_started) {
        if (m_light)
            baEnableLight(m_light, 0);
        ApplyAmbient(1.0f);
    }
}

int CPropBoss::LoadBody(_TBPackageIndex* package) { return CPropCharacter::LoadBody(package); }

int CPropBoss::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    // Without a transform the light's position fills the place, so the record keeps the same
    // layout for LoadNode to read.
    const float* const position = fTransform ? fTransform->fPosition : m_lightPos;
    UtilWriteShortVector(cursor, position);
    return 1;
}

void CPropBoss::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    // Read before the test of m_started, so the cursor moves past the record in either case.
    UtilReadShortVector(cursor, fNextTransform->fPosition);
    if (!m_started)
        return;
    // Timed after the request: leaving a current idle state clears its timer.
    if (m_pStateManager)
        m_pStateManager->RequestStateChange(m_idleState, false, false, nullptr, false);
    m_idleState->m_timer = kIdleAfterLoad;
    // Update no longer runs the mode machine until this is set again.
    m_modesRunning = 0;
    Teleport();
    // Put back where it saved, it stands there: the speed of the move it was making does not carry it off.
    if (_TBBody* const body = fGetBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
}

// Shared by the contact and collision callbacks; only another body with mesh geometry is taken for
// floor.
void CPropBoss::FloorContact(CPropObjectBase* other)
{
    _TBBody* const otherBody = other ? other->fGetBody() : nullptr;
    const bool mesh = otherBody && otherBody->geometry && otherBody->geometry->type == BBODYTYPE_MESH;
    if (!mesh)
        return;
    if (m_pStateManager && m_pStateManager->CurrentState() == m_vulnerableState)
        m_vulnerableState->HitFloor();
    // Only downward speed is removed: (3, -5, 1) becomes (3, 0, 1), while a rising boss keeps its
    // speed.
    if (_TBBody* const body = fGetBody(); body && body->velocity[1] < 0.0f) {
        float velocity[4] = {body->velocity[0], 0.0f, body->velocity[2], 1.0f};
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
}

void CPropBoss::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                              int n)
{
    FloorContact(other);
    CPropCharacter::InContactWith(otherClass, other, contact, n);
}

int CPropBoss::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                            int count)
{
    FloorContact(other);
    return CPropCharacter::CollidedWith(otherClass, other, collisions, count);
}

int CPropBoss::Damage(SDamage* damage) { return Damage(damage, nullptr); }

void CPropBoss::StartNewPhase()
{
    m_phaseChanged = 0;
    m_mode = 0;
    // Slot 0 goes first; if it gives no state, RequestNextMode searches on from slot 1.
    if (CState* const mode = FindStateForMode(0))
        m_modeStateManager->RequestStateChange(mode, false, false, nullptr, false);
    else
        RequestNextMode();
}

void CPropBoss::RequestNextMode()
{
    // Makes as many tries as there are slots, wrapping after the last, so the final try is the
    // current slot: a phase with a single mode repeats it.
    for (int tries = 0; tries < BOSS_MODE_SLOTS; tries++) {
        m_mode = (m_mode + 1) % BOSS_MODE_SLOTS;
        if (CState* const mode = FindStateForMode(m_mode)) {
            m_modeStateManager->RequestStateChange(mode, false, false, nullptr, false);
            return;
        }
    }
    // No slot gives a mode: the mode machine idles.
    m_modeStateManager->FlushQueue();
}

void CPropBoss::SaveCheckpoint()
{
    const CECBoss* const cls = BossClass();
    // A boss that names no checkpoint node saves none.
    if (!cls || (!cls->fCheckpoint.node && !cls->fCheckpoint.crc))
        return;
    CFSaveCheckpoint block;
    block.fCheckpoint = cls->fCheckpoint;
    ::SaveCheckpoint(&block);
}

void CPropBoss::Start()
{
    // Runs once per fight, and not at all for a boss without a first phase.
    if (m_started || !m_phaseClass)
        return;
    CMode_Game* const game = CMode_Game::Get();
    if (game && game->m_pMusicManager)
        game->m_pMusicManager->PrepareSetpieceStream(bkStringLwrCRC("vezez_destroy.wav", 0));
    SetSphereCollision();
    SetIdleSound(1);
    // Must be read before m_started is set, because from then on Update writes scaled colours into
    // the same sector.
    if (const CFWorldSector* const sector = AmbientSector())
        for (int i = 0; i < 3; i++)
            m_savedAmbient[i] = sector->fAmbientColour[i];
    m_radialCamAllowed = 1;
    StartNewPhase();
    if (game && game->m_pHud) {
        game->m_pHud->SetBossMode();
        game->m_pHud->SetDisplayBossHealth(1.0f);
    }
    m_started = 1;
    m_dead = 0;
    EnableNode(1);
    ShowNode(1);
    if (m_shield) {
        m_shield->SwitchOn();
        m_shield->m_turnOnTimer = kShieldStartFlicker;
    }
    // Comes last, when the boss is enabled, shown and shielded, so the checkpoint is taken with
    // the fight under way.
    SaveCheckpoint();
}

// Hands the boss from one collision body to the other in the same simulation, carrying over place
// and orientation but not speed. Both bodies must exist, and from must be the one in fBody, which
// the two callers check.
void CPropBoss::SwapBodies(_TBBody* from, _TBBody* to, bool sphere)
{
    // Fetched before the removal, because the other body has to join the same simulation. It may
    // be null, and then the bodies are exchanged without joining any.
    _TBSimulation* const simulation = from->simulation;
    if (simulation)
        bcSimulationRemoveBody(simulation, from);
    fBody = to;
    fGeometry = to->geometry;
    if (simulation)
        bcSimulationAddBody(simulation, to, nullptr, nullptr);
    // The exclusion bit is cleared for the sphere and set for the mesh.
    if (to->collisionNode)
        bcCollisionNodeSetCollisionGroups(to->collisionNode, 0, 0, int(kMeshExclusionBit),
                                          sphere ? 0 : int(kMeshExclusionBit), 1, 1);
    // Only the sphere is made dynamic; the flag is taken off the mesh body.
    bcBodySetFlags(to, kBodyDynamic, sphere ? kBodyDynamic : 0u);
    // Callbacks belong to a body, so the one coming in needs them set for contacts to reach the
    // boss.
    to->collisionCallback = BodyCollisionCallback;
    to->contactCallback = BodyContactCallback;
    float position[4];
    // The offset is added on the way to the sphere and subtracted on the way back, so a round trip
    // returns to the start: with an offset of 20, a height of 100 goes to 120 and back to 100.
    for (int i = 0; i < 3; i++)
        position[i] = from->position[i] + (sphere ? m_sphereOffset[i] : -m_sphereOffset[i]);
    position[3] = 1.0f;
    if (simulation)
        bcBodyEnable(to, 1);
    bcBodySetPosition(to, position, BBODYPOSREF_ROTATION, 1, 1);
    bcBodySetOrientation(to, from->orientation, BBODYPOSREF_ROTATION);
    const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bcBodySetVelocity(to, still, BBODYSPACE_WORLD);
}

void CPropBoss::SetSphereCollision()
{
    // Does nothing when the sphere is already in use or either body is missing, so it can be
    // called repeatedly.
    if (m_meshBody && m_sphereBody && fBody == m_meshBody)
        SwapBodies(m_meshBody, m_sphereBody, true);
}

void CPropBoss::SetMeshCollision()
{
    // The reverse swap under the same conditions; the destructor relies on it doing nothing when
    // no sphere was made.
    if (m_meshBody && m_sphereBody && fBody == m_sphereBody)
        SwapBodies(m_sphereBody, m_meshBody, false);
}

void CPropBoss::PickRandomPatrolPoint()
{
    const CECBoss* const cls = BossClass();
    auto* const group = cls ? dynamic_cast<CFWorldNodeGroup*>(Ref(cls->fPatrolSpline)) : nullptr;
    // With no group or an empty one the old target stays.
    if (!group || group->fMemberCount <= 0)
        return;
    if (group->fMemberCount == 1) {
        // A lone point is a target only while there is none.
        if (!m_patrolTarget)
            m_patrolTarget = group->GetMember(0);
        return;
    }
    // Draws until another point comes up; a group whose members cannot be found gives up.
    for (int draw = 0; draw < kPatrolDraws; draw++) {
        CFWorldNode* const pick = group->GetMember(bmRand() % group->fMemberCount);
        // Rejects null members and the current target; if no draw succeeds, the boss keeps the
        // target it had.
        if (pick && pick != m_patrolTarget) {
            m_patrolTarget = pick;
            return;
        }
    }
}

void CPropBoss::SetRadialCam(int on)
{
    // Turning off needs no work here: the hint is simply not given again on that update.
    if (!on || !fTransform)
        return;
    CGameMode_World* const world = CGameMode_World::Current();
    if (FP_CHintCamera* const hint = world ? world->m_pHintCamera : nullptr)
        hint->UseHintTarget(fTransform->fPosition, EPSEHintCameraElevation(m_radialCamElevation),
                            EPSEHintCameraSpeed(g_BOSS_RADIAL_CAM_HINT_SPEED), true);
}

void CPropBoss::SetIdleSound(int on)
{
    if (!m_idleSound)
        return;
    // Testing the sound first keeps a loop that is already playing from being started over.
    if (on && !m_idleSound->IsActive())
        m_idleSound->Start();
    else if (!on && m_idleSound->IsActive())
        m_idleSound->Stop();
}

void CPropBoss::LeaveVulnerableState() {}
void CPropBoss::StartExplode() {}
void CPropBoss::AnimateGhosts(unsigned int) {}
void CPropBoss::SetThrustersState(int) {}

void CPropBoss::DeactivateMiniShield()
{
    // Both flags change even when there is no mini shield effect; only the switching off needs
    // one.
    m_miniShieldActive = 0;
    m_shortenVulnerable = 1;
    if (m_miniShield)
        m_miniShield->SwitchOff();
}
