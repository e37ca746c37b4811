// The destructible's checkpoint record: after the prop's own record, whether
// it is dead (a fade or flying shards are saved as plainly dead), its hit
// points, its damage stage, and, for a prop hiding a collectible, the name of
// the simulation node that holds the collectible's body.
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "Framework/Util/UtilSimulations.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CPropDestructableObject.h"
#include "Props/PlatformRecordReader.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// The world the checkpoint's names are looked up in.
CFMode_World* DestructableWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCurrentWorld : nullptr;
}

}   // namespace

// The record is a char, two ints and, when the class has a collectible node, a uint32; LoadNode
// must read the same order under the same condition. HIT is saved as alive.
int CPropDestructableObject::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    const bool dead = m_deathState >= DESTRUCTABLE_FADING && m_deathState <= DESTRUCTABLE_SHARDS;
    UtilWriteChar(cursor, char(dead ? DESTRUCTABLE_DEAD : DESTRUCTABLE_ALIVE));
    UtilWriteInt(cursor, m_hitPoints);
    UtilWriteInt(cursor, m_damageStage);
    const CECDestructableObject* ec = Class();
    if (!ec || !ec->fCollectible.node)
        return 1;
    uint32_t holder = 0;
    auto* collectible = dynamic_cast<CCollectible*>(ec->fCollectible.node);
    _TBBody* body = collectible ? collectible->GetMainBody() : nullptr;
    // The holder is found by comparing simulation addresses. 0 stands for none and is still
    // written, so the record's length doesn't depend on where the collectible is.
    if (body && body->simulation)
        ForEachSimulation(DestructableWorld(), [&](CFWorldNodeSimulation* node) {
            if (&node->fSimulation == body->simulation)
                holder = node->fNameCRC;
        });
    UtilWriteUint32(cursor, holder);
    return 1;
}

// Undoes or repeats what a death did to the prop, to match the record. If the state can't be read,
// the rest is skipped.
void CPropDestructableObject::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    if (!in.State(m_deathState, DESTRUCTABLE_SHARDS))
        return;
    in.Int(m_hitPoints);
    in.Int(m_damageStage);
    const CECDestructableObject* ec = Class();
    const uint32_t keepBody = ec ? ec->fObjectBools & (1u << 28) : 0u;
    // A body still in a simulation is left there; one that a death took out goes back into the
    // simulation noted at load. Enabling and showing undo the end of UpdateDead.
    if (m_deathState == DESTRUCTABLE_ALIVE) {
        _TBBody* body = GetMainBody();
        if (body && !body->simulation && m_pSimulation)
            ChangeSimulation(m_pSimulation);
        EnableNode(1);
        ShowNode(1);
        m_opacity = 1.0f;
        if (fActorResource) {
            fActorResource->fAlpha = 1.0f;
            fActorResource->RefreshRenderPassFlags();
        }
    } else if (m_deathState == DESTRUCTABLE_DEAD && !keepBody) {
        ChangeSimulation(nullptr);
    }
    // The prop may be wearing a later stage's actor now, so stage 0 needs a swap too. The range
    // test keeps a loaded stage from indexing outside the three names.
    if (m_damageStage == 0 && m_initialActorCrc)
        SwapToActor(m_initialActorCrc);
    else if (ec && ec->fStageActor1.crc && m_damageStage >= 1 && m_damageStage <= 3) {
        const uint32_t actors[3] = {ec->fStageActor1.crc, ec->fStageActor2.crc, ec->fStageActor3.crc};
        SwapToActor(actors[m_damageStage - 1]);
    }
    // Shards still flying from before the load are deleted, since the record has none; visibility
    // testing, which CreateShards switches off, is then restored.
    for (int i = 0; i < m_numShards && m_pShards; i++)
        KillShard(m_pShards[i]);
    fPollingFlags |= FNODEPOLL_TESTVISIBILITY;
    if (!ec || !ec->fCollectible.node)
        return;
    uint32_t holder = 0;
    in.Uint(holder);
    auto* collectible = dynamic_cast<CCollectible*>(ec->fCollectible.node);
    CFMode_World* world = DestructableWorld();
    // A holder of 0, a failed read or a name that is no simulation node leaves the collectible in
    // its present simulation.
    auto* node = holder && world && in.ok
                     ? dynamic_cast<CFWorldNodeSimulation*>(world->FindNodeByCrc(holder, nullptr, 1))
                     : nullptr;
    if (collectible && node)
        collectible->ChangeSimulation(&node->fSimulation);
}
