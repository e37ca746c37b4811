// The triangle-list dispatch: a triangle test per triangle of a list.
#include "bCollision/bCollideTriList.h"

#include "bCollision/bCollide.h"
#include "bCollision/bCollisionInternal.h"
#include "bKernel/bDebug.h"

namespace {

// The table's entry for the kind, or null (with the message) for a kind
// outside the table or without an entry.
template <typename Entry>
Entry bEntry(const std::array<Entry, BCOLLTABLE_WIDTH>& table, unsigned int kind, const char* message)
{
    const Entry entry = kind < unsigned(BBODYTYPE_COUNT) ? table[size_t(bUniqueCollisionTypes[kind])] : nullptr;
    if (!entry && bVerbose(BDVERBOSEMODULE_COLLISION))
        bPrintError(message, int(kind));
    return entry;
}

// The list's triangles against one side's test: first the bounding cube, then
// each triangle whose box the bounds meet. The side of the list is 0 or 1.
int bEachTriangle(TBCollisionFunc test, int listSide, const void* primitive, const _TBCollisionTriangleList* list,
                  const _TBCollisionAABox& bounds, bool bounded, const float* motion, const float* motion2,
                  const float* reference, int flags, _TBCollision* records, int capacity)
{
    if (list->radius != 0.0f) {
        for (int a = 0; a < 3; ++a)
            if (bounds.max[a] < list->centre[a] - list->radius || bounds.min[a] > list->centre[a] + list->radius)
                return 0;
    }
    int count = 0;
    for (int i = 0; i < list->count; ++i) {
        if (bounded && list->boxes && !bBoxesOverlap(bounds.min, bounds.max, list->boxes[i].min, list->boxes[i].max))
            continue;
        const _TBCollisionTriangle* triangle = &list->triangles[i];
        const int found = listSide ? test(primitive, triangle, motion, motion2, reference, flags, records + count,
                                          capacity - count)
                                   : test(triangle, primitive, motion, motion2, reference, flags, records + count,
                                          capacity - count);
        for (int k = count; k < count + found; ++k)
            records[k].side[listSide] = {nullptr, i, records[k].side[listSide].userWord};
        count += found;
        if (count >= capacity)
            break;
    }
    if (bGatherInside(records, count) && (flags & BCOLLREQ_STOPINSIDE))
        return 1;
    return count;
}

// The dispatch of both orders: the triangle test from the table of the
// order, the other primitive's bounds swept by its motion relative to the
// list; the messages name the public entry.
int bCollideTriList(bool listFirst, unsigned int kind, const void* primitive, const _TBCollisionTriangleList* list,
                    const float* motion, const float* motion2, const float* reference, int flags,
                    _TBCollision* records, int capacity)
{
    const TBCollisionFunc test =
        listFirst ? bEntry(bColTriPrimFuncList, kind, "bcCollideTriListPrim: Unsupported primitive type: %d\n")
                  : bEntry(bColPrimTriFuncList, kind, "bcCollidePrimTriList: Unsupported primitive type: %d\n");
    if (!test)
        return 0;
    _TBCollisionAABox bounds{};
    const bool bounded = list->boxes || list->radius != 0.0f;
    if (bounded) {
        const TBCollisionBoundsFunc bound =
            bEntry(bColPrimBoundsList, kind,
                   listFirst ? "bcCollideTriListPrim: Unsupported primitive type (bounds): %d\n"
                             : "bcCollidePrimTriList: Unsupported primitive type (bounds): %d\n");
        if (!bound)
            return 0;
        // With the list first the primitive moves by the reversed motion.
        TBVector reversed;
        const float* relative = listFirst ? bReverseMotion(reversed, motion) : motion;
        bound(primitive, &bounds, relative, motion2, reference);
        // A plane's box is never swept by its bounds function; a list moving
        // onto a level plane would miss it.
        if (bUniqueCollisionTypes[kind] == BCOLLUNIQUE_PLANE)
            bSweepBox(&bounds, relative);
    }
    // The list's flags go with its triangles when they are the second primitive.
    const int triangleFlags = listFirst ? flags : (flags & ~BCOLLREQ_MATERIALMASK) | int(list->listFlags);
    return bEachTriangle(test, listFirst ? 0 : 1, primitive, list, bounds, bounded, motion, motion2, reference,
                         triangleFlags, records, capacity);
}

}   // namespace

int bcCollidePrimTriList(unsigned int kind, const void* primitive, const _TBCollisionTriangleList* list,
                         const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity)
{
    return bCollideTriList(false, kind, primitive, list, motion, motion2, reference, flags, records, capacity);
}

int bcCollideTriListPrim(unsigned int kind, const _TBCollisionTriangleList* list, const void* primitive,
                         const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity)
{
    return bCollideTriList(true, kind, primitive, list, motion, motion2, reference, flags, records, capacity);
}
