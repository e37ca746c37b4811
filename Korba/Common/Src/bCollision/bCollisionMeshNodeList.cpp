// Fast node lists: the few tree entries, as deep as the room allows, that
// cover what a query box can reach, and the validity box within which a later
// query may start from them instead of the root.
#include <algorithm>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bMaths/bMaths.h"

namespace {

// Builds a short list of tree entries for a query box by starting from the root, or from the list
// the mesh already holds, and running bRefine until a pass reports no change. Each pass replaces
// entries by those of their children that touch the query, drops entries with no such child, and
// passes every missed child to bShrinkValidity. All steps share one BNodeList, whose count grows
// and shrinks as entries split or go. Entry boxes, query and validity box must be in the same
// space, which includes the mesh position.
struct BNodeList {
    const _TBCollisionMesh* mesh;
    const _TBCollisionAABox* query;
    _TBCollMeshNodeInfo* entries;
    int count;
    int capacity;
    _TBCollisionAABox* validity;
};

// Keeps the validity box off a child that misses the query, on the first
// axis that separates them.
void bShrinkValidity(BNodeList* list, const float* childMin, const float* childMax)
{
    if (!list->validity)
        return;
    const _TBCollisionAABox& query = *list->query;
    for (int a = 0; a < 3; ++a) {
        // One separating axis is enough to keep the boxes apart, so the validity box loses no more
        // than it must. With a child ending at 3 and a query starting at 5, validity min rises to
        // 3, unless an earlier child already raised it further.
        if (childMax[a] < query.min[a]) {
            list->validity->min[a] = std::max(list->validity->min[a], childMax[a]);
            return;
        }
        if (childMin[a] > query.max[a]) {
            list->validity->max[a] = std::min(list->validity->max[a], childMin[a]);
            return;
        }
    }
}

// Entry `at` stands for child `child` of `node` from now on.
void bBecomeChild(_TBCollMeshNodeInfo* entry, const _TBCollisionMesh* mesh, const _TBCollisionMeshNode* node, int child,
                  int8_t depth, const float* childMin, const float* childMax)
{
    // For a leaf, child[] holds a triangle index; otherwise it indexes mesh->nodes.
    const bool leaf = node->flags & (child ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A);
    if (leaf)
        entry->triangle = node->child[child];
    else
        entry->node = &mesh->nodes[node->child[child]];
    entry->depth = depth;
    // Overwriting the whole word also clears BCOLLNODEINFO_FULL, so the next pass looks at the new
    // entry.
    entry->flags = leaf ? uint32_t(BCOLLNODEINFO_TRIANGLE) : 0u;
    bmVectorCopy(entry->min, childMin);
    bmVectorCopy(entry->max, childMax);
}

// One pass over the entries present at its start; true when it changed the
// list.
bool bRefine(BNodeList* list, int keepLeafParents)
{
    bool changed = false;
    // Entries appended during the pass lie beyond end and wait for the next one, so the list
    // deepens evenly. With room for 4, the root can become 2 entries, then 4.
    int end = list->count;
    for (int i = 0; i < end;) {
        _TBCollMeshNodeInfo& entry = list->entries[i];
        if ((entry.flags & BCOLLNODEINFO_TRIANGLE) ||
            ((entry.flags & BCOLLNODEINFO_FULL) && list->count == list->capacity) ||
            (keepLeafParents && (entry.node->flags & (BCOLLMESHNODE_LEAF_A | BCOLLMESHNODE_LEAF_B)))) {
            ++i;
            continue;
        }
        // Taken before the split, because bBecomeChild overwrites entry.node in place.
        const _TBCollisionMeshNode* node = entry.node;
        TBVector childMin[2], childMax[2];
        bool touches[2];
        for (int c = 0; c < 2; ++c) {
            bMeshNodeChildBox(node, c, entry.min, entry.max, childMin[c], childMax[c]);
            touches[c] = bBoxesOverlap(childMin[c], childMax[c], list->query->min, list->query->max);
        }
        if (!touches[0] && !touches[1]) {
            bShrinkValidity(list, childMin[1], childMax[1]);
            bShrinkValidity(list, childMin[0], childMax[0]);
            // Going from a full list to one with a free slot calls for another pass, since entries
            // marked FULL can now split. If the list had room already, the removal unlocks
            // nothing.
            changed |= list->count == list->capacity;
            // The next entry slides into slot i, so i stays put while end moves down with the
            // entries.
            std::copy(list->entries + i + 1, list->entries + list->count, list->entries + i);
            --list->count;
            --end;
            continue;
        }
        // Splitting in two needs one more slot. An entry with a single touching child is replaced
        // in place, so it can still deepen in a full list.
        if (touches[0] && touches[1] && list->count >= list->capacity) {
            entry.flags |= BCOLLNODEINFO_FULL;
            ++i;
            continue;
        }
        if (touches[0] != touches[1])
            bShrinkValidity(list, childMin[touches[0] ? 1 : 0], childMax[touches[0] ? 1 : 0]);
        // Split: child A in place; child B in place when A misses, else at the end.
        const int8_t depth = int8_t(entry.depth + 1);
        if (touches[0] && touches[1])
            bBecomeChild(&list->entries[list->count++], list->mesh, node, 1, depth, childMin[1], childMax[1]);
        const int kept = touches[0] ? 0 : 1;
        bBecomeChild(&entry, list->mesh, node, kept, depth, childMin[kept], childMax[kept]);
        changed = true;
        ++i;
    }
    return changed;
}

}   // namespace

int bcGetAABBMeshNodesIntersectingBox(_TBCollisionMesh* mesh, const _TBCollisionAABox* query, int8_t capacity,
                                      _TBCollMeshNodeInfo* entries, _TBCollisionAABox* validity, int keepLeafParents,
                                      int store)
{
    if (capacity < 1 || mesh->kind != BCOLLMESH_TREE || !mesh->nodes)
        return 0;
    BNodeList list = {mesh, query, entries, 0, capacity, validity};
    // The stored list can only be narrowed, so it serves only a query inside its validity box. An
    // empty one has nothing to refine and leads back to the root.
    const bool reuse = useFastAABBMeshNodeLists && (mesh->flags & BCOLLMESHFLAG_FASTLISTS) && mesh->fastList &&
                       mesh->fastListCount >= 1 && mesh->fastListCount <= capacity &&
                       (!mesh->fastListValidity ||
                        bBoxInside(query->min, query->max, mesh->fastListValidity->min, mesh->fastListValidity->max));
    if (reuse) {
        if (entries != mesh->fastList)
            std::copy(mesh->fastList, mesh->fastList + mesh->fastListCount, entries);
        if (validity && mesh->fastListValidity && validity != mesh->fastListValidity)
            *validity = *mesh->fastListValidity;
        list.count = mesh->fastListCount;
        // The new query may touch only one child of such an entry, or the capacity may be larger,
        // so each gets another try.
        for (int i = 0; i < list.count; ++i)
            entries[i].flags &= ~BCOLLNODEINFO_FULL;
    } else {
        _TBCollMeshNodeInfo& root = entries[0];
        root.node = &mesh->nodes[1];
        root.depth = 0;
        root.flags = 0;
        bmVectorCopy(root.min, mesh->boundsMin);
        bmVectorCopy(root.max, mesh->boundsMax);
        // Moving the root box is enough: child planes are fractions of the parent's extent, which
        // a shift leaves unchanged.
        if (mesh->flags & BCOLLMESHFLAG_MOVED) {
            bmVectorAdd(root.min, mesh->position);
            bmVectorAdd(root.max, mesh->position);
        }
        list.count = 1;
        if (validity) {
            bmVectorCopy(validity->min, root.min);
            bmVectorCopy(validity->max, root.max);
            // Starts 10000 beyond the root box on each side; from there bShrinkValidity only pulls
            // the sides in.
            bmVectorCSub(validity->min, validity->min, 10000.0f);
            bmVectorCAdd(validity->max, validity->max, 10000.0f);
        }
    }
    while (bRefine(&list, keepLeafParents)) {
    }
    // The mesh keeps pointers, not copies, so both the array and the validity box must outlive its
    // use of them.
    if (store) {
        mesh->fastList = entries;
        mesh->fastListCount = list.count;
        mesh->fastListValidity = validity;
    }
    return list.count;
}
