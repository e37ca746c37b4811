// The sector's walks over its nodes: the frame passes with their pause
// rules, the conditions, the fix-up sweeps, the poll-flag unions, the
// condition order and ray casts through its simulations.
#include <algorithm>
#include <cstdint>

#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// Each walk takes the sector's nodes one type at a time, along the circular ring that links the
// nodes of that type. UpdateNodes, PostUpdateNodes and EndUpdate let fEligible decide whether a
// node may run; the first two also skip whole types by cached unions of poll flags, which
// ValidatePollFlags rebuilds for the dirty types. Node code may remove nodes in the middle of a
// walk, so fPassNodeLeaving moves the running walk, and those around it, past a leaving node.
constexpr uint32_t fTypeBit(int type) { return 1u << (31 - type); }

}   // namespace

// Must run while the leaving node is still linked, as its fNextOfType tells where to go on; a node
// linked to itself was alone and leaves nothing.
void CFWorldSector::fMovePast(CFWorldNode*& cursor, CFWorldNode*& start, CFWorldNode*& node, CFWorldNode* leaving)
{
    CFWorldNode* const next = leaving->fNextOfType != leaving ? leaving->fNextOfType : nullptr;
    // The walk ends at the first node it visited that is still there; when
    // the leaving node was the only one visited, none is left.
    if (start == leaving)
        start = next == cursor ? nullptr : next;
    // Moved only after start, which is compared with the old cursor. With start and cursor both on
    // A, and B next, both become B; had the cursor moved first, start would become null.
    if (cursor == leaving)
        cursor = next;
    if (node == leaving)
        node = nullptr;
}

void CFWorldSector::fPassNodeLeaving(CFWorldNode* node)
{
    fMovePast(fPassCursor, fPassStart, fPassNode, node);
    for (TFWalk* walk = fOuterWalks; walk; walk = walk->outer)
        fMovePast(walk->cursor, walk->start, walk->node, node);
}

int CFWorldSector::NodeIsPausedByCurrency(CFWorldNode* node, int isCurrentSector, CFWorldNodeRoom* currentRoom)
{
    if ((node->fFlags & FWORLDNODE_PAUSEOUTSIDESECTOR) && !isCurrentSector)
        return 1;
    // A plain pointer comparison: a node without a room is paused as long as there is a current
    // room.
    return (node->fFlags & FWORLDNODE_PAUSEOUTSIDEROOM) && node->fRoom != currentRoom;
}

int CFWorldSector::NodeIsPausedByVisibility(CFWorldNode* node, int sectorVisible)
{
    if ((node->fFlags & FWORLDNODE_PAUSESECTORHIDDEN) && !sectorVisible)
        return 1;
    // Unlike the current-room rule, this one never pauses a node without a room.
    if ((node->fFlags & FWORLDNODE_PAUSEROOMHIDDEN) && node->fRoom && !(node->fRoom->fRoomFlags & FROOM_REACHED))
        return 1;
    return (node->fFlags & FWORLDNODE_PAUSEHIDDEN) && !(node->fPollingFlags & FNODEPOLL_VISIBLE);
}

bool CFWorldSector::fEligible(CFWorldNode* node, bool isCurrent, CFWorldNodeRoom* room, bool visible, bool loaded)
{
    return (node->fFlags & FWORLDNODE_ENABLED) && !NodeIsPausedByCurrency(node, isCurrent, room) &&
           !NodeIsPausedByVisibility(node, visible) && (!(node->fFlags & FWORLDNODE_NEEDSPACKAGE) || loaded);
}

template <class Operation>
void CFWorldSector::fWalkEligible(int type, Operation operation)
{
    // The sector-wide answers are taken once per ring: an operation that changes the current room
    // affects the next type's walk, not this one.
    const bool isCurrent = fWorld && fWorld->fCurrentSector == this;
    CFWorldNodeRoom* const room = fWorld ? fWorld->fCurrentRoom : nullptr;
    const bool visible = (fSectorFlags & (FSECTOR_VISIBLE | FSECTOR_SEEN)) == (FSECTOR_VISIBLE | FSECTOR_SEEN);
    const bool loaded = IsLoaded();
    fWalkType(type, [&](CFWorldNode* node) {
        if (fEligible(node, isCurrent, room, visible, loaded))
            operation(node);
    });
}

void CFWorldSector::UpdateNodes()
{
    for (int type = 0; type < FWORLDNODETYPE_COUNT; type++) {
        // The union only rules a type out; each node's own bit is tested below. A bit newly set on
        // a node does nothing here until the union holds it.
        if (!fTypeRings[type] || !(fTypePollFlags[type] & FNODEPOLL_UPDATE))
            continue;
        fWalkEligible(type, [](CFWorldNode* node) {
            if (node->fPollingFlags & FNODEPOLL_UPDATE)
                node->Update();
        });
    }
}

void CFWorldSector::PostUpdateNodes()
{
    for (int type = 0; type <= FWORLDNODETYPE_LASTADVANCED; type++) {
        if (!fTypeRings[type] || !(fTypePollFlags[type] & FNODEPOLL_POSTUPDATE))
            continue;
        fWalkEligible(type, [](CFWorldNode* node) {
            if (node->fPollingFlags & FNODEPOLL_POSTUPDATE)
                if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(node))
                    advanced->PostUpdate();
        });
    }
}

// Simulations step first, then their objects get PostSimulation, then advanced nodes end their
// update, so each stage follows the whole of the one before.
void CFWorldSector::EndUpdate()
{
    if (fTypeRings[FWORLDNODETYPE_SIMULATION])
        fWalkEligible(FWORLDNODETYPE_SIMULATION, [](CFWorldNode* node) {
            if (auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(node))
                if (simulation->fHasSimulation())
                    simulation->SimulationStep();
        });
    if (fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT]) {
        // Worked out here and not by fWalkEligible, which would drop the ineligible objects that
        // have to be paused.
        const bool isCurrent = fWorld && fWorld->fCurrentSector == this;
        CFWorldNodeRoom* const room = fWorld ? fWorld->fCurrentRoom : nullptr;
        const bool visible = (fSectorFlags & (FSECTOR_VISIBLE | FSECTOR_SEEN)) == (FSECTOR_VISIBLE | FSECTOR_SEEN);
        const bool loaded = IsLoaded();
        // Only simulation objects are made with their type.
        fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [&](CFWorldNode* node) {
            auto* object = static_cast<CFWorldNodeSimulationObject*>(node);
            if (fEligible(node, isCurrent, room, visible, loaded)) {
                if (object->IsPaused())
                    object->Pause(0, object->fPauseType);
                object->PostSimulation();
            } else if (!object->IsPaused() && object->fPauseType != FSIMOBJECTPAUSE_NONE) {
                // An ineligible object whose pause type is none is not paused; it merely misses
                // PostSimulation.
                object->Pause(1, object->fPauseType);
            }
        });
    }
    // Every advanced node with a transform, enabled or not (its own end of update asks).
    for (int type = 0; type <= FWORLDNODETYPE_LASTADVANCED; type++) {
        if (!fTypeRings[type])
            continue;
        fWalkType(type, [](CFWorldNode* node) {
            if (node->fTransform && (node->fFlags & FWORLDNODE_ADVANCED))
                static_cast<CFWorldNodeAdvanced*>(node)->fEndUpdate();
        });
    }
}

// The enabled and pause flags are not asked here: a condition's poll bit and its group decide
// whether Eval runs.
void CFWorldSector::EvalConditions(int group)
{
    if (!fTypeRings[FWORLDNODETYPE_CONDITION])
        return;
    // Through the pass cursor: an action may delete the next condition, or this one.
    fWalkType(FWORLDNODETYPE_CONDITION, [group](CFWorldNode* node) {
        if (!(node->fPollingFlags & FNODEPOLL_CONDITION))
            return;
        auto* condition = dynamic_cast<CFWorldNodeCondition*>(node);
        if (condition && condition->fEvaluationGroup == group)
            condition->Eval();
    });
}

// Relinks the ring by falling priority. The sort is stable, so priorities 1, 5, 0, 5 become 5, 5,
// 1, 0 with the earlier 5 still first.
void CFWorldSector::PrioritiseConditionNodes()
{
    CFWorldNode* const head = fTypeRings[FWORLDNODETYPE_CONDITION];
    const int count = fTypeCounts[FWORLDNODETYPE_CONDITION];
    if (!head || count < 2)
        return;
    // Scratch for every pointer of the ring, however many there are.
    auto** nodes = static_cast<CFWorldNode**>(
        bkHeapAlloc(unsigned(size_t(count) * sizeof(CFWorldNode*)), "File", 0, FALLOC_RUNTIME_HEAP));
    // Without scratch memory the ring keeps its present order.
    if (!nodes)
        return;
    int gathered = 0;
    CFWorldNode* node = head;
    do {
        nodes[gathered++] = node;
        node = node->fNextOfType;
    } while (node != head && gathered < count);
    const auto priority = [](const CFWorldNode* n) {
        const auto* condition = dynamic_cast<const CFWorldNodeCondition*>(n);
        return condition ? condition->fPriority : INT32_MIN;
    };
    std::stable_sort(nodes, nodes + gathered,
                     [&](const CFWorldNode* a, const CFWorldNode* b) { return priority(a) > priority(b); });
    for (int i = 0; i < gathered; i++) {
        // The remainders close the ring: of 3 nodes, index 2 gets index 0 as its next, and index 0
        // gets (0 + 3 - 1) % 3 = 2 as its previous.
        nodes[i]->fNextOfType = nodes[(i + 1) % gathered];
        nodes[i]->fPrevOfType = nodes[(i + gathered - 1) % gathered];
    }
    fTypeRings[FWORLDNODETYPE_CONDITION] = nodes[0];
    bkHeapFree(nodes);
}

void CFWorldSector::ValidatePollFlags()
{
    if (!fDirtyTypes)
        return;
    fPollFlags = 0;
    for (int type = 0; type < FWORLDNODETYPE_COUNT; type++) {
        // Types count from the top bit: type 0 is 0x80000000, type 3 is 0x10000000. An empty ring
        // yields a union of 0.
        if (fDirtyTypes & fTypeBit(type)) {
            uint32_t flags = 0;
            if (CFWorldNode* const head = fTypeRings[type]) {
                CFWorldNode* node = head;
                do {
                    flags |= node->fPollingFlags;
                    node = node->fNextOfType;
                } while (node != head);
            }
            fTypePollFlags[type] = flags;
        }
        // Clean types are added too, since the sector's union was cleared and is built anew.
        fPollFlags |= fTypePollFlags[type];
    }
    fDirtyTypes = 0;
}

void CFWorldSector::PostLoadFixup(int pass)
{
    if (fEntityClass)
        fEntityClass->PostLoadFixup(fWorld, pass);
    // Nodes that a fix-up makes are fixed up by the next sweep.
    for (bool ran = true; ran;) {
        ran = false;
        for (int type = 0; type < FWORLDNODETYPE_COUNT; type++) {
            fWalkType(type, [&](CFWorldNode* node) {
                // A late node catches up in one visit: with its counter at 0 and pass 2 it runs 0,
                // 1 and 2 and ends at 3. A counter at INT8_MAX runs nothing more.
                while (node->fFixupPass <= pass && node->fFixupPass < INT8_MAX) {
                    // Counted first: a node may delete itself.
                    const int nodePass = node->fFixupPass++;
                    node->PostLoadFixup(fWorld, nodePass);
                    ran = true;
                    // The loop condition reads the node again, so the loop must end here once the
                    // node has left.
                    if (!fPassNodeStayed(node))
                        break;
                }
            });
        }
    }
}

int CFWorldSector::CheckRayCollisions(float* start, float* vector, int flags, TBSimRayCallback callback, void* context,
                                      int max, int group, int exclusion, _TBCollision* hit, _TBBody** body)
{
    TBVector ray;
    // A copy, because the ray is shortened below while the caller's vector stays as given.
    bmVectorCopy(ray, vector);
    float scale = 1.0f;
    int found = 0;
    fWalkType(FWORLDNODETYPE_SIMULATION, [&](CFWorldNode* node) {
        auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(node);
        if (!simulation || !simulation->fHasSimulation() || !bcSimulationCheckRayCollisions(&simulation->fSimulation, start, ray, flags, callback, context,
                                                           max, group, exclusion, hit, body))
            return;
        found = 1;
        if ((flags & BSIMQUERY_NEAREST) && hit) {
            // The ray ends at the hit; its time stays a fraction of the ray as given.
            const float time = hit->time;
            bmVectorSub(ray, hit->point, start);
            // A first hit at 0.5 sets scale to 0.5 and halves the ray. A second at 0.4 of that
            // shorter ray is stored as 0.4 * 0.5 = 0.2 of the full one, and scale becomes 0.2 too.
            hit->time = time * scale;
            scale *= time;
        }
    });
    return found;
}
