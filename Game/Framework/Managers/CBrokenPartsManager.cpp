/*
 * Prepares the pieces of breakable things while the world loads, so that a break only has to move
 * existing nodes. The last fix-up pass pairs each usable simulation with a collision node, then
 * lays the pieces out in one flat array, with piece t of group g at g * m_numTemplates + t.
 * BreakApart finds the simulation above the prop, looks up its pair, moves one group there and
 * advances m_nextGroup. The pool only points at nodes of the world's tree, while the collision
 * nodes in the pairs are the manager's to delete.
 */
#include "Framework/Managers/CBrokenPartsManager.h"

#include <cstdio>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Props/CPropBrokenPart.h"
#include "Framework/Util/UtilSimulations.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr int kDefaultGroups = 3;
constexpr float kBreakAwaySpeed = 1500.0f;
constexpr int kManagerCollisionNodeFlags = 68;

bool IsBrokenPart(const CFWorldNode* node)
{
    // A node without a class does not count. Only children that pass this test enter the pool as
    // templates, which is what lets StartNode cast their class without checking it.
    return node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_BROKENPART);
}

// The actor node a piece starts at: its class's, else the instance's default.
_TBActorNodeInstance* StartNode(const CFWorldNode* piece, _TBActorInstance* instance)
{
    const auto* part = static_cast<const CECBrokenPart*>(piece->fEntityClass);
    if (!part->fStartNode)
        return instance->motionNode;
    // The search by name can come back null; BreakApart then leaves the piece's position as it
    // was.
    return baFindNodeByCRC(instance->nodes, part->fStartNode);
}

}   // namespace

int BrokenPartsGroups(const CFEntityClass* entityClass)
{
    // The class's own id must match exactly, because the cast below reads a field that only this
    // class is known to have. A null or different class gives 3 groups, a field of 0 gives 1, and
    // a field of 5 gives 5.
    if (!entityClass || entityClass->fId != FENTITYCLASSID_BROKENPARTSMANAGER)
        return kDefaultGroups;
    const int groups = static_cast<const CECBrokenPartsManager*>(entityClass)->fNumGroups;
    // A class of no groups would leave its templates in an empty pool.
    return groups < 1 ? 1 : groups;
}

CBrokenPartsManager::CBrokenPartsManager() : CManagerBase(MANAGERTYPE_BROKENPARTS)
{
    fFlags |= 0xC00000;
    SetPollingFlags(0x90000000, 0x90000000);
    SetPollingFlags(0, 0x1000000);
}

CBrokenPartsManager::~CBrokenPartsManager()
{
    // Runs to the number of pairs filled, not to m_numSimulations: entries past m_numCollisions
    // were never written.
    for (int i = 0; i < m_numCollisions; i++)
        bcCollisionNodeDelete(m_pCollisions[i].collisionNode);
    delete[] m_pCollisions;
    delete[] m_pPool;
}

void CBrokenPartsManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    // Lets the two builds run once only. Both allocate new arrays and overwrite the pointers, so a
    // second run would lose the first set.
    if (pass != fLastFixupPassNumber)
        return;
    CreateCollisionNode(world);
    BuildBrokenPartsPool();
}

void CBrokenPartsManager::CreateCollisionNode(CFMode_World* world)
{
    m_numSimulations = 0;
    // The simulations are walked twice, first to size the array and then to fill it.
    ForEachSimulation(world, [&](CFWorldNodeSimulation*) { m_numSimulations++; });
    if (!m_numSimulations)
        return;
    m_pCollisions = new ("File", 0, BALLOC_GAME) SBrokenPartsCollision[m_numSimulations];
    if (!m_pCollisions)
        return;
    ForEachSimulation(world, [&](CFWorldNodeSimulation* simulation) {
        // A simulation whose data never built has no space to hang a node in.
        if (!simulation->fSimulation.collisionSpace)
            return;
        _TBCollisionNode* node = bcCollisionNodeInit(nullptr, kManagerCollisionNodeFlags, nullptr);
        if (!node)
            return;
        bcCollisionNodeAdd(simulation->fSimulation.collisionSpace, node, nullptr);
        // Pairs are packed without gaps. If the second of three simulations has no collision
        // space, the first and third take entries 0 and 1 and m_numCollisions ends at 2.
        m_pCollisions[m_numCollisions++] = {simulation, node};
    });
}

void CBrokenPartsManager::BuildBrokenPartsPool()
{
    m_numGroups = BrokenPartsGroups(fEntityClass);
    m_numTemplates = 0;
    CFWorldNode* first = fFirstChild;
    // The children form a ring, so the walk ends when the next sibling is the first child again,
    // not at a null. Each template adds 1 to the count.
    for (CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling)
        m_numTemplates += IsBrokenPart(child);
    m_poolSize = m_numTemplates * m_numGroups;
    if (!m_poolSize)
        return;
    m_pPool = new ("File", 0, BALLOC_GAME) CFWorldNode*[m_poolSize]();
    if (!m_pPool) {
        m_poolSize = 0;
        return;
    }
    int filled = 0;
    for (CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling)
        if (IsBrokenPart(child))
            m_pPool[filled++] = child;
    // Copies are made after the templates were listed: they join the same ring.
    for (int group = 1; group < m_numGroups; group++) {
        char nameFormat[32];
        // The doubled percent sign survives as a single one, so group 2 gets the format %s_Group2,
        // leaving room for the template's name.
        std::snprintf(nameFormat, sizeof nameFormat, "%%s_Group%d", group);
        for (int t = 0; t < m_numTemplates; t++) {
            CFWorldNode* source = m_pPool[t];
            // With 4 templates, the copy of template 1 for group 2 goes to entry 2 * 4 + 1 = 9.
            // The source is always taken from the first group, so copies are never made from
            // copies.
            m_pPool[group * m_numTemplates + t] =
                source->ReplicateNode(source, source->fSector, FATTACH_SIBLING, nameFormat, 0);
        }
    }
}

int CBrokenPartsManager::BreakApart(CFWorldNode* prop, float matrix[4][4])
{
    // Climbs from the prop's parent to the nearest simulation node; the prop itself is not
    // considered.
    CFWorldNode* parent = prop->fParent;
    while (parent && parent->fType != FWORLDNODETYPE_SIMULATION)
        parent = parent->fParent;
    if (!parent)
        return 0;
    auto* simulation = static_cast<CFWorldNodeSimulation*>(parent);
    // Stays null if the simulation got no pair. The pieces still change simulation then, but their
    // collision nodes are not moved.
    _TBCollisionNode* collisionParent = nullptr;
    for (int i = 0; i < m_numCollisions; i++)
        if (m_pCollisions[i].simulation == simulation)
            collisionParent = m_pCollisions[i].collisionNode;

    auto* propNode = dynamic_cast<CFWorldNodeProp*>(prop);
    _TBActorInstance* instance =
        propNode && propNode->fActorResource ? propNode->fActorResource->fInstance : nullptr;
    // With 4 templates and m_nextGroup at 2 this covers entries 8 to 11. Without templates the
    // range is empty and the call still returns 1.
    for (int i = m_nextGroup * m_numTemplates; i < (m_nextGroup + 1) * m_numTemplates; i++) {
        auto* piece = dynamic_cast<CSimulationBody*>(m_pPool[i]);
        if (!piece)
            continue;
        piece->ChangeSimulation(&simulation->fSimulation);
        if (_TBBody* body = piece->fGetBody()) {
            if (collisionParent && body->collisionNode)
                bcCollisionNodeMove(body->collisionNode, collisionParent);
            // A reused piece may still carry motion from its last throw, so it is cleared before
            // BreakAway gives it a new one.
            for (float* motion : {body->force, body->acceleration, body->velocity}) {
                motion[0] = motion[1] = motion[2] = 0.0f;
                motion[3] = 1.0f;
            }
        }
        CFTransform* transform = piece->fNextTransform;
        if (instance && transform) {
            if (_TBActorNodeInstance* node = StartNode(piece, instance)) {
                baGetNodesWorldPositionOrientation(instance, node, transform->fPosition, transform->fOrientation);
            }
        }
        if (transform)
            bmQuatNorm(transform->fOrientation, transform->fOrientation);
        piece->Teleport();
        if (auto* part = dynamic_cast<CPropBrokenPart*>(piece))
            part->BreakAway(prop, matrix, kBreakAwaySpeed);
    }
    // Three groups are used in the order 0, 1, 2, 0. With a single group every break takes back
    // the same pieces.
    m_nextGroup = m_nextGroup + 1 < m_numGroups ? m_nextGroup + 1 : 0;
    return 1;
}

CFWorldNode* NodeFactory_CBrokenPartsManager() { return new ("File", 0, BALLOC_GAME) CBrokenPartsManager; }
