// The effect manager: finding templates, starting, moving, restarting and
// stopping copies, and the table of live copies.
#include "Effects/CEffectManager.h"

#include <cstdio>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

namespace {

// The engine's particle-system class, which particle effects have or derive from.
constexpr EFEntityClassId PARTICLESYSTEM_CLASS = EFEntityClassId(7);

// The effect as a particle system whose emitter the manager moves: a node of
// that kind with a particle-system class; null for any other.
CFWorldNodeParticleSystem* ParticleSystem(CFWorldNodeEffect* effect)
{
    // Both tests must pass: a node whose entity class fits but whose C++ type is another still
    // gives null, and so does a node with no entity class.
    CFEntityClass* const entityClass = effect->fEntityClass;
    if (!entityClass || !entityClass->HasClass(PARTICLESYSTEM_CLASS))
        return nullptr;
    return dynamic_cast<CFWorldNodeParticleSystem*>(effect);
}

void FogOff(CEffectManager* manager) { manager->SetFogParams(false, 1.0f, 0.0f, 0.4f, 128, 128, 128, 0.0f); }

}   // namespace

// The destruction hook is a plain function without an object, so it finds its table through this
// pointer.
CEffectManager* CEffectManager::ms_pTracking = nullptr;
uint32_t CEffectManager::ms_nextSerial = 1;

CEffectManager::CEffectManager() : CManagerBase(MANAGERTYPE_EFFECT)
{
    // The newest manager takes over the tracking; from here on an older one no longer hears of
    // destructions.
    ms_pTracking = this;
    CFWorldNodeEffect::fDestroyedHook = EffectDestroyed;
    FogOff(this);
}

CEffectManager::~CEffectManager()
{
    FogOff(this);
    // Only the manager that still tracks clears the hook. If a newer manager was built before this
    // one is deleted, its pointer and hook must stay.
    if (ms_pTracking == this) {
        ms_pTracking = nullptr;
        CFWorldNodeEffect::fDestroyedHook = nullptr;
    }
}

// Runs for effect nodes the manager never started as well; those match no entry and change
// nothing. The node is only compared by address here.
void CEffectManager::EffectDestroyed(CFWorldNodeEffect* effect)
{
    CEffectManager* const manager = ms_pTracking;
    for (int i = 0; i < manager->m_liveCount; i++)
        if (manager->m_live[i].node == effect) {
            // The last entry fills the gap, so the table stays dense but keeps no order: with 3
            // entries, removing entry 0 moves entry 2 there and leaves 2. A pointer from Find must
            // not be kept across a removal.
            manager->m_live[i] = manager->m_live[--manager->m_liveCount];
            return;
        }
}

// A linear search by address that never reads through the pointer, so a stale one may be passed
// in. Null skips the loop and gives null.
const CEffectManager::SLiveEffect* CEffectManager::Find(const CFWorldNodeEffect* effect) const
{
    for (int i = 0; effect && i < m_liveCount; i++)
        if (m_live[i].node == effect)
            return &m_live[i];
    return nullptr;
}

// An effect that was placed in a world rather than started here has no entry and gets the empty
// handle, on which stop, teleport and reset do nothing.
SEffectHandle CEffectManager::HandleOf(CFWorldNodeEffect* effect) const
{
    const SLiveEffect* live = Find(effect);
    return live ? SEffectHandle{live->node, live->serial} : SEffectHandle{};
}

// The address alone does not prove identity: if copy 7 is gone and copy 9 took its memory, a
// handle with serial 7 finds the entry but fails the serial test and gives null.
CFWorldNodeEffect* CEffectManager::Resolve(const SEffectHandle& handle) const
{
    const SLiveEffect* live = Find(handle.node);
    return live && live->serial == handle.serial ? live->node : nullptr;
}

CFWorldNodeEffect* CEffectManager::FindWorldNodeEffect(uint32_t nameCrc)
{
    CMode_Game* const game = CMode_Game::Get();
    if (!game)
        return nullptr;
    // The static world's template first, then the level's.
    for (CGameMode_World* world : {game->m_pStaticWorld, game->m_pLevelWorld}) {
        // A node of the right name but another type does not end the search; the level world is
        // still asked.
        CFWorldNode* const node = world ? world->FindNodeByCrc(nameCrc, nullptr, 1) : nullptr;
        if (node && node->fType == FWORLDNODETYPE_EFFECT)
            return dynamic_cast<CFWorldNodeEffect*>(node);
    }
    return nullptr;
}

CFWorldNodeEffect* CEffectManager::StartEffect(const char* name, const float* position, const float* orientation,
                                               CFWorldNode* parent, CFWorldSector* sector)
{
    return StartEffect(bkStringLwrCRC(name, 0), position, orientation, parent, sector);
}

CFWorldNodeEffect* CEffectManager::StartEffect(uint32_t nameCrc, const float* position, const float* orientation,
                                               CFWorldNode* parent, CFWorldSector* sector)
{
    return StartEffect(FindWorldNodeEffect(nameCrc), position, orientation, parent, sector);
}

// The other two overloads end here: a name becomes a CRC, the CRC a template. The order is
// replicate, enter in the table, place, then restart, so the effect restarts at its final place.
CFWorldNodeEffect* CEffectManager::StartEffect(CFWorldNodeEffect* effectTemplate, const float* position,
                                               const float* orientation, CFWorldNode* parent, CFWorldSector* sector)
{
    if (!effectTemplate)
        return nullptr;
    // Tested before replicating, so that no copy is ever made that the table could not track.
    if (m_liveCount == EFFECTMANAGER_LIVE_CAPACITY) {
        bkPrintf("CEffectManager::StartEffect: %d copies live already; '%s' is not started\n", m_liveCount,
                 effectTemplate->fName);
        return nullptr;
    }
    // The template's name then the counter: ReplicateNode puts the name for
    // "%s" and cuts the whole to a node name.
    char format[16];
    // The doubled percent sign leaves a "%s" for ReplicateNode: counter 12 gives "%s12", and the
    // template FX_LandingDust then gives "FX_LandingDust12".
    std::snprintf(format, sizeof format, "%%s%u", unsigned(m_replicaCounter));
    auto* const copy = dynamic_cast<CFWorldNodeEffect*>(
        effectTemplate->ReplicateNode(parent, sector, FATTACH_CHILD, format, 0));
    if (!copy)
        return nullptr;
    copy->fEffectFlags |= FEFFECT_DELETEWHENFINISHED;
    // A template placed nowhere makes a copy without a transform, which the
    // teleport below could not place: the copy gets one of its own.
    if (!copy->GetSafeTransform() && (position || orientation))
        copy->InitNode();
    // Entered before the teleport and restart, so the destruction hook can find the copy from here
    // on.
    m_live[m_liveCount++] = {copy, ms_nextSerial};
    // The wrap goes from UINT32_MAX to 1 and skips 0, which marks an empty handle.
    ms_nextSerial = ms_nextSerial == UINT32_MAX ? 1 : ms_nextSerial + 1;
    TeleportEffect(copy, position, orientation);
    ResetEffect(copy, 1, 1);
    // Moves on only after a successful start. After 999 comes 0 again, so names can repeat and do
    // not identify a copy; the serial does.
    m_replicaCounter = m_replicaCounter + 1 < EFFECTMANAGER_REPLICAS ? m_replicaCounter + 1 : 0;
    return copy;
}

void CEffectManager::StopEffect(CFWorldNodeEffect* effect)
{
    if (!effect)
        return;
    // The table is not touched here: the entry goes when the node's destruction reaches
    // EffectDestroyed.
    effect->ShowNode(0);
    effect->fEffectFlags |= FEFFECT_IDLE | FEFFECT_DELETEWHENFINISHED;
    effect->Delete();
}

void CEffectManager::TeleportEffect(CFWorldNodeEffect* effect, const float* position, const float* orientation)
{
    if (!effect)
        return;
    // Both transforms get the same values, so neither still holds the old place. A null position
    // or orientation leaves that part as it was.
    for (CFTransform* transform : {effect->fTransform, effect->fNextTransform}) {
        if (!transform)
            continue;
        if (position)
            transform->SetPosition(position);
        if (orientation)
            transform->SetOrientation(orientation);
    }
    // The particle system holds its emitter position apart from its transform, so it is copied
    // over after the transform has moved. A change of orientation alone leaves it.
    CFWorldNodeParticleSystem* const system = ParticleSystem(effect);
    if (system && position && system->GetSafeTransform())
        bmVectorCopy(system->fEmitterPosition, system->GetSafeTransform()->fPosition);
}

void CEffectManager::ResetEffect(CFWorldNodeEffect* effect, int, int)
{
    if (!effect)
        return;
    if (CFWorldNodeParticleSystem* system = ParticleSystem(effect))
        system->fEmissionTimer = 0.0f;
    effect->Restart();
}

// The handle forms rely on the pointer forms accepting null: a handle whose copy is gone resolves
// to null and the call does nothing.
void CEffectManager::StopEffect(const SEffectHandle& handle) { StopEffect(Resolve(handle)); }

void CEffectManager::TeleportEffect(const SEffectHandle& handle, const float* position, const float* orientation)
{
    TeleportEffect(Resolve(handle), position, orientation);
}

void CEffectManager::ResetEffect(const SEffectHandle& handle, int a, int b) { ResetEffect(Resolve(handle), a, b); }

void CEffectManager::MotionBlur_Default() {}

void CEffectManager::MotionBlur_SetValue(int) {}

void CEffectManager::SetFogParams(bool, float, float, float, int, int, int, float) {}

int CEffectManager::ScriptedFog()
{
    // Asks the root game mode's own manager, not the tracking pointer.
    const CMode_Game* game = CMode_Game::Get();
    return game && game->m_pEffectManager ? game->m_pEffectManager->m_scriptedFog : 0;
}
