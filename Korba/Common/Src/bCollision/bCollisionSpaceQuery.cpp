// The collision space's questions: the bounds tests of a pair, a plane and a
// ray, and the pair, node and ray queries over a flat list or a tree.
#include <cmath>
#include <initializer_list>

#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bCollisionSpaceGrid.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMaths.h"

namespace {

// The group rule: neither's group meets the other's exclusion.
bool bMayPair(const _TBCollisionNode* a, const _TBCollisionNode* b)
{
    // The masks are tested both ways, so one side's exclusion is enough to refuse the pair: group
    // 0x2 against exclusion 0x6 leaves 0x2, whatever the other direction gives.
    return !(a->group & b->exclusion) && !(b->group & a->exclusion);
}

bool bMayHit(const _TBCollisionNode* node, const _TBCollRay* ray)
{
    return !(node->group & ray->exclusion) && !(ray->group & node->exclusion);
}

// A motion below bcMinimumMotion on every axis counts as none.
bool bMoves(const _TBCollisionNode* node)
{
    // The test is per axis, not on the length: with the default 0.0002, a motion of 0.00015 on all
    // three axes counts as none although it is about 0.00026 long.
    return std::fabs(node->motion[0]) >= bcMinimumMotion || std::fabs(node->motion[1]) >= bcMinimumMotion ||
           std::fabs(node->motion[2]) >= bcMinimumMotion;
}

bool bSweeps(const _TBCollisionSpace* space, const _TBCollisionNode* node)
{
    return !(space->flags & BCOLLSPACEFLAG_NOSWEEP) && (node->flags & BCOLLNODE_MOVING) && bMoves(node);
}

void bMarkSwept(_TBCollisionNode* a, _TBCollisionNode* b, bool swept)
{
    // The mark describes the last pair marked, not the node itself; a later bounds check of either
    // node can overwrite it, so a callback has to read it before it starts another query.
    for (_TBCollisionNode* n : {a, b})
        n->flags = swept ? n->flags | BCOLLNODE_SWEPT : n->flags & ~BCOLLNODE_SWEPT;
}

// Whether a box overlaps a node's own box, or its sphere's at the end of the
// step.
bool bBoxMeetsNode(const _TBCollisionAABox* box, const _TBCollisionNode* node)
{
    if (node->box)
        return bBoxesOverlap(box->min, box->max, node->box->min, node->box->max);
    TBVector low, high;
    // The cube around the sphere can accept a box the sphere misses: radius 1 at the origin
    // overlaps a box whose nearest corner is (0.9, 0.9, 0.9), about 1.56 away. It never loses a
    // real overlap.
    for (int a = 0; a < 3; ++a) {
        low[a] = node->endPosition[a] - node->radius;
        high[a] = node->endPosition[a] + node->radius;
    }
    return bBoxesOverlap(box->min, box->max, low, high);
}

// The distance between two points, as bmVectorDistance gives it, here
// without its calls: the bounds test runs for every candidate pair.
inline float bDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// `children` is the head of the child ring: the walks start at children->next and stop on reaching
// the head.
bool bHasChildren(const _TBCollisionNode* node) { return node->children != nullptr; }

// A range of a ring from `first` up to, not including, `end`; a null end is
// the single node `first`.
template <typename Visit> int bForRange(_TBCollisionNode* first, _TBCollisionNode* end, Visit visit)
{
    _TBCollisionNode* node = first;
    // The first node is visited before `end` is compared, so an empty ring, where `first` equals
    // `end`, still hands its head to the visit.
    do {
        // The successor is read first because the visit runs callbacks; this loop does not touch
        // the node again afterwards.
        _TBCollisionNode* next = node->next;
        if (visit(node) == -1)
            return -1;
        node = next;
    } while (end && node != end);
    return 0;
}

// Excluded from descents and node queries.
bool bOutOfDescent(const _TBCollisionNode* node)
{
    return !node->count || (node->flags & (BCOLLNODE_NEVERPAIRED | BCOLLNODE_NODESCENT));
}

// Installs a quick-start record's list in a mesh.
void bInstall(_TBCollisionMesh* mesh, _TBCollMeshQuickStartInfo* record)
{
    // The mesh keeps the address of the record's validity, so the record must outlive the
    // installation. bCollSpaceCheckNodePair therefore clears the mesh before its local record goes
    // out of scope.
    mesh->fastList = record->list;
    mesh->fastListCount = record->count;
    mesh->fastListValidity = &record->validity;
}

void bClearFastList(_TBCollisionMesh* mesh)
{
    mesh->fastList = nullptr;
    mesh->fastListCount = 0;
    mesh->fastListValidity = nullptr;
}

// The pairs of one node of a ring: those within its own child ring first,
// when its children are tested against each other, then its pairs with the
// later siblings that `later` hands to the visit it is given, in ring order.
// -1 when a callback stopped the walk.
template <typename Later>
int bCheckRingNode(_TBCollisionSpace* space, _TBCollisionNode* x, TBCollisionPairCallback callback, void* context,
                   Later later)
{
    constexpr uint32_t notPaired = BCOLLNODE_NEVERPAIRED | BCOLLNODE_NOSIBLINGS;
    if (!x->count)
        return 0;
    // One child has no partner, hence the count above 1. A group that meets its own exclusion also
    // rules out pairs inside the node. Only -1 leaves here; any other result goes on to the
    // siblings.
    if (x->count > 1 && !(x->flags & BCOLLNODE_NOSELFTEST) && !(x->group & x->exclusion) && x->children &&
        bCollSpaceCheckTree(space, x->children->next, x->children, callback, context) == -1)
        return -1;
    // This comes after the child ring on purpose of order: a node barred from sibling pairs still
    // has its own children tested against each other.
    if (x->flags & notPaired)
        return 0;
    return later([&](_TBCollisionNode* y) {
        if (!y->count || (y->flags & notPaired) || !bMayPair(x, y))
            return 0;
        return bCollSpaceCheckNodePair(space, x, y, callback, context, nullptr) == -1 ? -1 : 0;
    });
}

}   // namespace

int bCollisionSpaceBoundsCheck(_TBCollisionSpace* space, _TBCollisionNode* a, _TBCollisionNode* b)
{
    // The plane test takes the plane second, so the arguments swap here. With two planes, `a`
    // serves as the plane and `b` as the node.
    if (a->plane)
        return bCollisionSpacePlaneBoundsCheck(space, b, a);
    if (b->plane)
        return bCollisionSpacePlaneBoundsCheck(space, a, b);
    // Only one node is swept. When both are marked moving, `a` is the mover and `b` is taken at
    // its end position.
    _TBCollisionNode* mover = (a->flags & BCOLLNODE_MOVING) ? a : (b->flags & BCOLLNODE_MOVING) ? b : nullptr;
    if (mover && bSweeps(space, mover)) {
        const _TBCollisionNode* other = mover == a ? b : a;
        TBVector centre;
        // The whole path is wrapped in one sphere about its midpoint. A radius of 1 moving 10
        // along x from 0 gives centre 5 and reach 5 + 1, covering -1 to 11, before the other
        // radius is added. The boxes are not consulted for a swept pair.
        for (int k = 0; k < 3; ++k)
            centre[k] = mover->position[k] + mover->motion[k] * 0.5f;
        const float reach = mover->radius + mover->motionLength * 0.5f + other->radius;
        if (bDistance(centre, other->endPosition) > reach)
            return 0;
        bMarkSwept(a, b, true);
        return 1;
    }
    bMarkSwept(a, b, false);
    // Spheres that just touch pass, since only a greater distance rejects.
    if (bDistance(a->endPosition, b->endPosition) > a->radius + b->radius)
        return 0;
    if (a->box && b->box)
        return bBoxesOverlap(a->box->min, a->box->max, b->box->min, b->box->max);
    if (!a->box && !b->box)
        return 1;
    const _TBCollisionNode* boxed = a->box ? a : b;
    const _TBCollisionNode* other = a->box ? b : a;
    // Here `other` has no box, and an unbounded radius gives no useful cube to build one from, so
    // the pair passes.
    return other->radius == BCOLLNODE_UNBOUNDED || bBoxMeetsNode(boxed->box, other);
}

int bCollisionSpacePlaneBoundsCheck(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionNode* planeNode)
{
    const float* n = planeNode->plane->normal;
    const float d = planeNode->plane->distance;
    if (bSweeps(space, node)) {
        bMarkSwept(node, planeNode, true);
        const float s = bmVectorDot(n, node->position) - d;
        // The signed distance changes linearly along the motion, so its minimum lies at one of the
        // two ends and testing both is enough. With radius 1 and s = 5, a motion of -6 along the
        // normal ends at -1 and passes; a motion of -3 ends at 2 and fails.
        return s < node->radius || s + bmVectorDot(n, node->motion) < node->radius;
    }
    bMarkSwept(node, planeNode, false);
    // Exact contact is a miss here, unlike in the sphere pair test. Being anywhere behind the
    // plane passes.
    if (bmVectorDot(n, node->endPosition) - d >= node->radius)
        return 0;
    return !planeNode->box || bBoxMeetsNode(planeNode->box, node);
}

int bCollisionSpaceRayBoundsCheck(_TBCollisionNode* node, const _TBCollRay* ray)
{
    // The ray's length travels in the w of its direction; x, y and z must be a unit vector for the
    // projections below to be distances.
    const float length = ray->direction[3];
    if (const _TBCollisionPlane* plane = node->plane) {
        TBVector offset;
        bmVectorSub(offset, ray->start, node->position);
        // The offset is measured from the node's position, which must therefore lie on the plane;
        // the plane's own distance is not read.
        const float s = bmVectorDot(plane->normal, offset);
        // The ray passes when its start or its end is behind the plane. With s = 3, length 10 and
        // a direction whose dot with the normal is -0.5, 3 < 5 holds, so the end has crossed.
        return s < 0.0f || s < -(length * bmVectorDot(ray->direction, plane->normal));
    }
    if (node->box && !bcFastRayAABoxCheck(ray, node->box->min, node->box->max))
        return 0;
    if (node->radius == BCOLLNODE_UNBOUNDED)
        return 1;
    TBVector v;
    bmVectorSub(v, node->position, ray->start);
    const float r2 = node->radius * node->radius;
    const float vv = bmVectorSquaredLen(v);
    if (vv < r2)
        return 1;
    const float p = bmVectorDot(v, ray->direction);
    // By Pythagoras q is the squared distance from the centre to the ray's line. For v = (3, 4, 0)
    // and a direction along x, p = 3 and q = 25 - 9 = 16.
    const float q = vv - p * p;
    // The start is already known to be outside the sphere, so a centre behind it means the ray
    // only moves away.
    if (p < 0.0f || q > r2)
        return 0;
    // When the ray ends short of the closest point, its end must itself be in the sphere.
    // Continuing with p = 3, q = 16 and a squared radius of 20.25, length 1 gives 4 + 16 = 20 and
    // hits; length 0.5 gives 22.25 and misses.
    return p <= length || (p - length) * (p - length) + q <= r2;
}

int bCollSpaceCheckNodePair(_TBCollisionSpace* space, _TBCollisionNode* a, _TBCollisionNode* b,
                            TBCollisionPairCallback callback, void* context, _TBCollMeshQuickStartInfo* quickStart)
{
    // The flags are merged, so either node alone can waive the bounds test or the callback for the
    // pair.
    const uint32_t flags = a->flags | b->flags;
    if (!(flags & BCOLLNODE_NOBOUNDSTEST) && !bCollisionSpaceBoundsCheck(space, a, b))
        return 0;
    // A body with a tree mesh near a box: the mesh gets the few tree entries
    // the box can reach, for this pair and the pairs below it.
    _TBCollisionMesh* mesh = nullptr;
    _TBCollMeshQuickStartInfo local;
    // The negations compare null against non-null: exactly one of the nodes must have a user.
    if (!a->user != !b->user && (flags & BCOLLNODE_TREEMESH)) {
        _TBCollisionNode* body = (a->flags & BCOLLNODE_TREEMESH) ? a : b;
        _TBCollisionNode* other = body == a ? b : a;
        _TBCollisionMesh* tree = body->user ? bBodyTreeMesh(body->user) : nullptr;
        if (other->box && tree && !(tree->flags & BCOLLMESHFLAG_ROTATED)) {
            mesh = tree;
            if (quickStart && quickStart->mesh == mesh) {
                // The narrowing below works on a copy, so the caller's record stays whole for the
                // next pair that starts from it.
                local = *quickStart;
                bInstall(mesh, &local);
            }
            const int count = bcGetAABBMeshNodesIntersectingBox(mesh, other->box, 4, local.list, &local.validity, 0, 1);
            // No tree entry meets the box, so the pair is dropped before its callback and nothing
            // below it is visited.
            if (!count) {
                bClearFastList(mesh);
                return 0;
            }
            local.count = count;
            local.mesh = mesh;
            mesh->fastListCount = count;
        }
    }
    // Starting at 1 lets a pair without a callback still descend; a callback that returns 0 prunes
    // the descent, and -1 ends the whole query.
    int result = 1;
    if (!(flags & BCOLLNODE_NOCALLBACK))
        result = callback(space, a, b, context);
    if (result != 0 && result != -1) {
        _TBCollMeshQuickStartInfo* below = mesh ? &local : quickStart;
        const bool aExpands = bHasChildren(a), bExpands = bHasChildren(b);
        // If both nodes have children, at least one side is expanded: when both carry
        // BCOLLNODE_LEAFINPAIRS, `a` stays whole and `b` opens. If only one has children and it
        // carries the flag, the descent ends here.
        if (aExpands && bExpands) {
            if (a->flags & BCOLLNODE_LEAFINPAIRS)
                result = bCollSpaceCheckTreePair(space, a, nullptr, b->children->next, b->children, callback, context,
                                                 below);
            else if (b->flags & BCOLLNODE_LEAFINPAIRS)
                result = bCollSpaceCheckTreePair(space, a->children->next, a->children, b, nullptr, callback, context,
                                                 below);
            else
                result = bCollSpaceCheckTreePair(space, a->children->next, a->children, b->children->next, b->children,
                                                 callback, context, below);
        } else if (aExpands && !(a->flags & BCOLLNODE_LEAFINPAIRS)) {
            result =
                bCollSpaceCheckTreePair(space, a->children->next, a->children, b, nullptr, callback, context, below);
        } else if (bExpands && !(b->flags & BCOLLNODE_LEAFINPAIRS)) {
            result =
                bCollSpaceCheckTreePair(space, a, nullptr, b->children->next, b->children, callback, context, below);
        }
    }
    // This runs after -1 too, since the mesh must not keep pointing at the local record.
    if (mesh)
        bClearFastList(mesh);
    // A descent replaces the callback's value with 0 or -1, so a caller can tell a stop from this
    // result but not whether the pair met.
    return result;
}

int bCollSpaceCheckTreePair(_TBCollisionSpace* space, _TBCollisionNode* aFirst, _TBCollisionNode* aEnd,
                            _TBCollisionNode* bFirst, _TBCollisionNode* bEnd, TBCollisionPairCallback callback,
                            void* context, _TBCollMeshQuickStartInfo* quickStart)
{
    // The -1 of an inner visit ends the inner range, which returns it to the outer one, so a stop
    // unwinds through every level.
    return bForRange(aFirst, aEnd, [&](_TBCollisionNode* x) {
        if (bOutOfDescent(x))
            return 0;
        return bForRange(bFirst, bEnd, [&](_TBCollisionNode* y) {
            if (bOutOfDescent(y) || !bMayPair(x, y))
                return 0;
            return bCollSpaceCheckNodePair(space, x, y, callback, context, quickStart) == -1 ? -1 : 0;
        });
    });
}

int bCollSpaceCheckTree(_TBCollisionSpace* space, _TBCollisionNode* first, _TBCollisionNode* end,
                        TBCollisionPairCallback callback, void* context)
{
    int length = 0;
    // Counting stops at the threshold, so a long ring is not walked to its end just to be
    // measured.
    for (_TBCollisionNode* node = first; node != end && length < bCollSpaceGridRing; node = node->next)
        ++length;
    if (length < bCollSpaceGridRing) {
        // Each node meets only its later siblings, so no pair comes up twice: four nodes give at
        // most 3 + 2 + 1 = 6 pairs.
        for (_TBCollisionNode* x = first; x != end; x = x->next) {
            const int result = bCheckRingNode(space, x, callback, context, [x, end](auto visit) {
                for (_TBCollisionNode* y = x->next; y != end; y = y->next)
                    if (visit(y) == -1)
                        return -1;
                return 0;
            });
            if (result == -1)
                return -1;
        }
        return 0;
    }
    // The candidates are gathered before any callback of this ring runs, so the nodes must stay
    // alive until the loop ends.
    TBCollSpaceCandidates candidates;
    bCollSpaceFindCandidates(first, end, &candidates);
    for (size_t i = 0; i < candidates.nodes.size(); ++i) {
        const int result = bCheckRingNode(space, candidates.nodes[i], callback, context, [&candidates, i](auto visit) {
            // `first` holds offsets into `later`, with one closing entry after the last node, and
            // `later` holds indices into `nodes`. With offsets 0, 2, 3, node 0 owns entries 0 and
            // 1 and node 1 owns entry 2.
            for (int32_t k = candidates.first[i]; k < candidates.first[i + 1]; ++k)
                if (visit(candidates.nodes[size_t(candidates.later[size_t(k)])]) == -1)
                    return -1;
            return 0;
        });
        if (result == -1)
            return -1;
    }
    return 0;
}

int bCollisionSpaceCheckTree(_TBCollisionSpace* space, TBCollisionPairCallback callback, void* context)
{
    if (space->kind != BCOLLSPACE_TREE && space->kind != BCOLLSPACE_FLATLIST)
        return 0;
    // The root is the head of the top ring and is not tested itself. A stop comes back as -1,
    // whereas bCollisionSpaceCheckNode returns 0 either way.
    return bCollSpaceCheckTree(space, space->root->next, space->root, callback, context);
}

int bCollisionSpaceCheckNode(_TBCollisionSpace* space, _TBCollisionNode* node, TBCollisionPairCallback callback,
                             void* context)
{
    _TBCollisionNode* root = space->root;
    if (space->kind == BCOLLSPACE_TREE) {
        if (!node || bOutOfDescent(node) || root->next == root)
            return 0;
        for (_TBCollisionNode* y = root->next; y != root; y = y->next)
            if (!bOutOfDescent(y) && bMayPair(node, y) &&
                bCollSpaceCheckNodePair(space, node, y, callback, context, nullptr) == -1)
                break;
    } else if (space->kind == BCOLLSPACE_FLATLIST && node) {
        // A flat list is tested one level deep: no descent, and neither the count nor the descent
        // flags are looked at.
        for (_TBCollisionNode* y = root->next; y != root; y = y->next) {
            const uint32_t flags = node->flags | y->flags;
            if (!bMayPair(node, y) ||
                (!(flags & BCOLLNODE_NOBOUNDSTEST) && !bCollisionSpaceBoundsCheck(space, node, y)))
                continue;
            if (!(flags & BCOLLNODE_NOCALLBACK) && callback(space, node, y, context) == -1)
                break;
        }
    }
    return 0;
}

int bCollSpaceCheckTreeRay(_TBCollisionSpace* space, _TBCollRay* ray, _TBCollisionNode* first, _TBCollisionNode* end,
                           TBCollisionRayCallback callback, void* context)
{
    int hits = 0;
    for (_TBCollisionNode* node = first; node != end; node = node->next) {
        if (!node->count || !bMayHit(node, ray) || !bCollisionSpaceRayBoundsCheck(node, ray))
            continue;
        if (!(node->flags & BCOLLNODE_NOCALLBACK)) {
            const int result = callback(space, node, ray, context);
            if (result == -1)
                return -1;
            // A result of 0 means no hit and also skips the node's children.
            if (result == 0)
                continue;
            ++hits;
        }
        // A node without a callback reaches this point uncounted, so it acts as a pure bounding
        // volume for its children.
        if (node->children) {
            const int below =
                bCollSpaceCheckTreeRay(space, ray, node->children->next, node->children, callback, context);
            // A stop discards the hits counted so far and passes -1 up to the caller.
            if (below == -1)
                return -1;
            hits += below;
        }
    }
    return hits;
}

int bCollisionSpaceCheckRay(_TBCollisionSpace* space, _TBCollRay* ray, TBCollisionRayCallback callback, void* context)
{
    _TBCollisionNode* root = space->root;
    if (space->kind == BCOLLSPACE_TREE)
        return bCollSpaceCheckTreeRay(space, ray, root->next, root, callback, context);
    if (space->kind != BCOLLSPACE_FLATLIST)
        return 0;
    int hits = 0;
    for (_TBCollisionNode* node = root->next; node != root; node = node->next) {
        if (!bMayHit(node, ray) || !bCollisionSpaceRayBoundsCheck(node, ray) || (node->flags & BCOLLNODE_NOCALLBACK))
            continue;
        const int result = callback(space, node, ray, context);
        // In a flat list a stop keeps the hits counted before it, unlike the tree walk, which
        // returns -1.
        if (result == -1)
            return hits;
        if (result != 0)
            ++hits;
    }
    return hits;
}
