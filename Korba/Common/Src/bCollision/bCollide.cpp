// The pair table and its dispatcher, the never- and always-collide answers and
// depth ordering.
#include "bCollision/bCollide.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "bCollision/bCollideMirror.h"
#include "bCollision/bCollideTriList.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

// Gives a typed pair test the one signature the tables hold. The casts inside rely on the cell
// alone: a test put in the wrong row or column would read a primitive's memory as another type.
// bBuildPairTable lays these functions out by unique kind, and bCollideDispatch later picks one by
// the same row and column.
template <auto Test> constexpr TBCollisionFunc U = bcUntypedTest<Test>;

// The columns a row names its tests in; the Bounded Plane and Triangle list
// columns take the row's triangle-list test.
constexpr int kNamedColumns[] = {BCOLLUNIQUE_POINT,  BCOLLUNIQUE_LINE,      BCOLLUNIQUE_TRIANGLE, BCOLLUNIQUE_PLANE,
                                 BCOLLUNIQUE_MESH,   BCOLLUNIQUE_AACYLINDER, BCOLLUNIQUE_CYLINDER, BCOLLUNIQUE_AABOX,
                                 BCOLLUNIQUE_BOX,    BCOLLUNIQUE_SPHERE,    BCOLLUNIQUE_AACAPSULE, BCOLLUNIQUE_CAPSULE,
                                 BCOLLUNIQUE_AACONE, BCOLLUNIQUE_CONE};
// There are 14 named columns, and every row below must list its tests in exactly this order. A
// test too many fails to compile, but one too few leaves a null at the end, which the dispatcher
// treats as an unimplemented pair.
constexpr int kNamedCount = int(std::size(kNamedColumns));

// One line of the pair table in compact form. Columns that are not named here are either filled by
// bBuildPairTable or left null.
struct _TBNamedRow {
    // A unique kind, as used for table rows, not the EBBodyType that callers pass.
    int row;
    // Entry i is the test against kNamedColumns[i], so the position carries the meaning and
    // nothing checks it.
    TBCollisionFunc named[kNamedCount];
    // Written to both the Bounded Plane and the Triangle list column, since both kinds hold a
    // triangle list.
    TBCollisionFunc triList;
};

// Every row with a primitive of its own, by the first primitive's kind.
constexpr _TBNamedRow kNamedRows[] = {
    {BCOLLUNIQUE_POINT,
     {U<bcCollidePointPoint>, U<bcCollidePointLine>, U<bcCollidePointTriangle>, U<bcCollidePointPlane>,
      U<bcCollidePointMesh>, U<bcCollidePointAACylinder>, U<bcCollidePointCylinder>, U<bcCollidePointAABox>,
      U<bcCollidePointBox>, U<bcCollidePointSphere>, U<bcCollidePointAACapsule>, U<bcCollidePointCapsule>,
      U<bcCollidePointAACone>, U<bcCollidePointCone>},
     U<bcCollidePointTriList>},
    {BCOLLUNIQUE_LINE,
     {U<bcCollideLinePoint>, U<bcCollideLineLine>, U<bcCollideLineTriangle>, U<bcCollideLinePlane>,
      U<bcCollideLineMesh>, U<bcCollideLineAACylinder>, U<bcCollideLineCylinder>, U<bcCollideLineAABox>,
      U<bcCollideLineBox>, U<bcCollideLineSphere>, U<bcCollideLineAACapsule>, U<bcCollideLineCapsule>,
      U<bcCollideLineAACone>, U<bcCollideLineCone>},
     U<bcCollideLineTriList>},
    {BCOLLUNIQUE_TRIANGLE,
     {U<bcCollideTrianglePoint>, U<bcCollideTriangleLine>, U<bcCollideTriangleTriangle>, U<bcCollideTrianglePlane>,
      U<bcCollideTriangleMesh>, U<bcCollideTriangleAACylinder>, U<bcCollideTriangleCylinder>,
      U<bcCollideTriangleAABox>, U<bcCollideTriangleBox>, U<bcCollideTriangleSphere>, U<bcCollideTriangleAACapsule>,
      U<bcCollideTriangleCapsule>, U<bcCollideTriangleAACone>, U<bcCollideTriangleCone>},
     U<bcCollideTriangleTriList>},
    {BCOLLUNIQUE_MESH,
     {U<bcCollideMeshPoint>, U<bcCollideMeshLine>, U<bcCollideMeshTriangle>, U<bcCollideMeshPlane>,
      U<bcCollideMeshMesh>, U<bcCollideMeshAACylinder>, U<bcCollideMeshCylinder>, U<bcCollideMeshAABox>,
      U<bcCollideMeshBox>, U<bcCollideMeshSphere>, U<bcCollideMeshAACapsule>, U<bcCollideMeshCapsule>,
      U<bcCollideMeshAACone>, U<bcCollideMeshCone>},
     U<bcCollideMeshTriList>},
    {BCOLLUNIQUE_AACYLINDER,
     {U<bcCollideAACylinderPoint>, U<bcCollideAACylinderLine>, U<bcCollideAACylinderTriangle>,
      U<bcCollideAACylinderPlane>, U<bcCollideAACylinderMesh>, U<bcCollideAACylinderAACylinder>,
      U<bcCollideAACylinderCylinder>, U<bcCollideAACylinderAABox>, U<bcCollideAACylinderBox>,
      U<bcCollideAACylinderSphere>, U<bcCollideAACylinderAACapsule>, U<bcCollideAACylinderCapsule>,
      U<bcCollideAACylinderAACone>, U<bcCollideAACylinderCone>},
     U<bcCollideAACylinderTriList>},
    {BCOLLUNIQUE_CYLINDER,
     {U<bcCollideCylinderPoint>, U<bcCollideCylinderLine>, U<bcCollideCylinderTriangle>, U<bcCollideCylinderPlane>,
      U<bcCollideCylinderMesh>, U<bcCollideCylinderAACylinder>, U<bcCollideCylinderCylinder>,
      U<bcCollideCylinderAABox>, U<bcCollideCylinderBox>, U<bcCollideCylinderSphere>, U<bcCollideCylinderAACapsule>,
      U<bcCollideCylinderCapsule>, U<bcCollideCylinderAACone>, U<bcCollideCylinderCone>},
     U<bcCollideCylinderTriList>},
    {BCOLLUNIQUE_AABOX,
     {U<bcCollideAABoxPoint>, U<bcCollideAABoxLine>, U<bcCollideAABoxTriangle>, U<bcCollideAABoxPlane>,
      U<bcCollideAABoxMesh>, U<bcCollideAABoxAACylinder>, U<bcCollideAABoxCylinder>, U<bcCollideAABoxAABox>,
      U<bcCollideAABoxBox>, U<bcCollideAABoxSphere>, U<bcCollideAABoxAACapsule>, U<bcCollideAABoxCapsule>,
      U<bcCollideAABoxAACone>, U<bcCollideAABoxCone>},
     U<bcCollideAABoxTriList>},
    {BCOLLUNIQUE_BOX,
     {U<bcCollideBoxPoint>, U<bcCollideBoxLine>, U<bcCollideBoxTriangle>, U<bcCollideBoxPlane>, U<bcCollideBoxMesh>,
      U<bcCollideBoxAACylinder>, U<bcCollideBoxCylinder>, U<bcCollideBoxAABox>, U<bcCollideBoxBox>,
      U<bcCollideBoxSphere>, U<bcCollideBoxAACapsule>, U<bcCollideBoxCapsule>, U<bcCollideBoxAACone>,
      U<bcCollideBoxCone>},
     U<bcCollideBoxTriList>},
    {BCOLLUNIQUE_SPHERE,
     {U<bcCollideSpherePoint>, U<bcCollideSphereLine>, U<bcCollideSphereTriangle>, U<bcCollideSpherePlane>,
      U<bcCollideSphereMesh>, U<bcCollideSphereAACylinder>, U<bcCollideSphereCylinder>, U<bcCollideSphereAABox>,
      U<bcCollideSphereBox>, U<bcCollideSphereSphere>, U<bcCollideSphereAACapsule>, U<bcCollideSphereCapsule>,
      U<bcCollideSphereAACone>, U<bcCollideSphereCone>},
     U<bcCollideSphereTriList>},
    {BCOLLUNIQUE_AACAPSULE,
     {U<bcCollideAACapsulePoint>, U<bcCollideAACapsuleLine>, U<bcCollideAACapsuleTriangle>,
      U<bcCollideAACapsulePlane>, U<bcCollideAACapsuleMesh>, U<bcCollideAACapsuleAACylinder>,
      U<bcCollideAACapsuleCylinder>, U<bcCollideAACapsuleAABox>, U<bcCollideAACapsuleBox>,
      U<bcCollideAACapsuleSphere>, U<bcCollideAACapsuleAACapsule>, U<bcCollideAACapsuleCapsule>,
      U<bcCollideAACapsuleAACone>, U<bcCollideAACapsuleCone>},
     U<bcCollideAACapsuleTriList>},
    {BCOLLUNIQUE_CAPSULE,
     {U<bcCollideCapsulePoint>, U<bcCollideCapsuleLine>, U<bcCollideCapsuleTriangle>, U<bcCollideCapsulePlane>,
      U<bcCollideCapsuleMesh>, U<bcCollideCapsuleAACylinder>, U<bcCollideCapsuleCylinder>, U<bcCollideCapsuleAABox>,
      U<bcCollideCapsuleBox>, U<bcCollideCapsuleSphere>, U<bcCollideCapsuleAACapsule>, U<bcCollideCapsuleCapsule>,
      U<bcCollideCapsuleAACone>, U<bcCollideCapsuleCone>},
     U<bcCollideCapsuleTriList>},
    {BCOLLUNIQUE_AACONE,
     {U<bcCollideAAConePoint>, U<bcCollideAAConeLine>, U<bcCollideAAConeTriangle>, U<bcCollideAAConePlane>,
      U<bcCollideAAConeMesh>, U<bcCollideAAConeAACylinder>, U<bcCollideAAConeCylinder>, U<bcCollideAAConeAABox>,
      U<bcCollideAAConeBox>, U<bcCollideAAConeSphere>, U<bcCollideAAConeAACapsule>, U<bcCollideAAConeCapsule>,
      U<bcCollideAAConeAACone>, U<bcCollideAAConeCone>},
     U<bcCollideAAConeTriList>},
    {BCOLLUNIQUE_CONE,
     {U<bcCollideConePoint>, U<bcCollideConeLine>, U<bcCollideConeTriangle>, U<bcCollideConePlane>,
      U<bcCollideConeMesh>, U<bcCollideConeAACylinder>, U<bcCollideConeCylinder>, U<bcCollideConeAABox>,
      U<bcCollideConeBox>, U<bcCollideConeSphere>, U<bcCollideConeAACapsule>, U<bcCollideConeCapsule>,
      U<bcCollideConeAACone>, U<bcCollideConeCone>},
     U<bcCollideConeTriList>},
};

// The list rows: the list's test of each column.
constexpr TBCollisionFunc kTriListRow[kNamedCount] = {
    U<bcCollideTriListPoint>,    U<bcCollideTriListLine>,      U<bcCollideTriListTriangle>,
    U<bcCollideTriListPlane>,    U<bcCollideTriListMesh>,      U<bcCollideTriListAACylinder>,
    U<bcCollideTriListCylinder>, U<bcCollideTriListAABox>,     U<bcCollideTriListBox>,
    U<bcCollideTriListSphere>,   U<bcCollideTriListAACapsule>, U<bcCollideTriListCapsule>,
    U<bcCollideTriListAACone>,   U<bcCollideTriListCone>};

// The named rows and the list rows, then the never- and always-collide
// cells: every row with a primitive of its own answers those two columns;
// the plane, combined and user rows stay empty.
std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> bBuildPairTable()
{
    // Value-initialised, so a cell nobody fills is null, and null is how the dispatcher recognises
    // a pair without a test.
    std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> table{};
    // Cells lie row by row, 32 to a row although fewer kinds exist: row 2, column 3 is cell 2 x 32
    // + 3 = 67. The dispatcher computes the same index, so the two must change together.
    const auto cell = [&](int row, int column) -> TBCollisionFunc& {
        return table[std::size_t(row * BCOLLTABLE_WIDTH + column)];
    };
    const auto fill = [&](int row, const TBCollisionFunc* named, TBCollisionFunc triList) {
        for (int i = 0; i < kNamedCount; ++i)
            cell(row, kNamedColumns[i]) = named[i];
        cell(row, BCOLLUNIQUE_BOUNDEDPLANE) = cell(row, BCOLLUNIQUE_TRIANGLELIST) = triList;
    };
    for (const _TBNamedRow& row : kNamedRows)
        fill(row.row, row.named, row.triList);
    // A bounded plane is stored as a triangle list, so both rows get the same tests, and a list
    // against a list or a bounded plane uses the list-list test.
    for (const int row : {BCOLLUNIQUE_BOUNDEDPLANE, BCOLLUNIQUE_TRIANGLELIST})
        fill(row, kTriListRow, U<bcCollideTriListTriList>);
    for (int row = 0; row < BCOLLUNIQUE_COUNT; ++row) {
        // With these rows left null, a plane can only be the second primitive here: point against
        // plane has a test, plane against point has none, and even plane against a never-colliding
        // kind is reported as unimplemented.
        if (row == BCOLLUNIQUE_PLANE || row == BCOLLUNIQUE_COMBINED || row == BCOLLUNIQUE_USER)
            continue;
        for (int column = 0; column < BCOLLUNIQUE_COUNT; ++column) {
            // Never-collide is checked first and so wins over always-collide: the pair of the two
            // answers false in either order. Cells matching neither kind keep the test written
            // above, or their null.
            if (row == BCOLLUNIQUE_NOCOLLISION || column == BCOLLUNIQUE_NOCOLLISION)
                cell(row, column) = bcCollideFalse;
            else if (row == BCOLLUNIQUE_ALWAYSCOLLIDE || column == BCOLLUNIQUE_ALWAYSCOLLIDE)
                cell(row, column) = bcCollideTrue;
        }
    }
    return table;
}

// A side that is no mesh is zeroed; a list's keeps its triangle when asked.
void bTidySide(_TBCollisionSide* side, EBBodyType kind, int keepListTriangles)
{
    // A mesh test's own side data is part of its answer and passes through untouched.
    if (kind == BBODYTYPE_MESH)
        return;
    const bool list = kind == BBODYTYPE_TRIANGLELIST || kind == BBODYTYPE_BOUNDEDPLANE;
    // Saved first because the reset on the next line wipes the whole side, the triangle index
    // included.
    const int32_t triangle = side->triangle;
    *side = _TBCollisionSide{};
    if (list && keepListTriangles)
        side->triangle = triangle;
}

}   // namespace

// Filled by a function that is not constexpr, so possibly during start-up. Code that puts its own
// test in a cell should do so once the program runs: the order against another file's static
// initialisers is not fixed, and the table could be built over the change.
std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> bColFuncList = bBuildPairTable();

// Indexed by unique kind, so the order of the entries has to follow the kinds' numbering. The
// nullptr in the middle holds a place and keeps the later entries at their own index; places after
// the last entry are null as well. Unlike the pair table, this one does have a test for a plane as
// first primitive.
const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColPrimTriFuncList = {
    U<bcCollidePointTriangle>,      U<bcCollideLineTriangle>,     U<bcCollideTriangleTriangle>,
    U<bcCollidePlaneTriangle>,      U<bcCollideTriListTriangle>,  U<bcCollideMeshTriangle>,
    U<bcCollideAACylinderTriangle>, U<bcCollideCylinderTriangle>, U<bcCollideAABoxTriangle>,
    U<bcCollideBoxTriangle>,        U<bcCollideSphereTriangle>,   U<bcCollideAACapsuleTriangle>,
    U<bcCollideCapsuleTriangle>,    nullptr,                      U<bcCollideTriListTriangle>,
    U<bcCollideAAConeTriangle>,     U<bcCollideConeTriangle>,
};

// A bounded plane is a triangle list, not a plane: its entry is the list's
// test rather than one reading the list's words as a plane.
const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColTriPrimFuncList = {
    U<bcCollideTrianglePoint>,      U<bcCollideTriangleLine>,     U<bcCollideTriangleTriangle>,
    U<bcCollideTrianglePlane>,      U<bcCollideTriangleTriList>,  U<bcCollideTriangleMesh>,
    U<bcCollideTriangleAACylinder>, U<bcCollideTriangleCylinder>, U<bcCollideTriangleAABox>,
    U<bcCollideTriangleBox>,        U<bcCollideTriangleSphere>,   U<bcCollideTriangleAACapsule>,
    U<bcCollideTriangleCapsule>,    nullptr,                      U<bcCollideTriangleTriList>,
    U<bcCollideTriangleAACone>,     U<bcCollideTriangleCone>,
};

// Passes 0 for keepListTriangles, so a caller that needs to know which triangle of a list was hit
// must use bCollideDispatch.
int bcCollide(EBBodyType firstKind, const void* first, EBBodyType secondKind, const void* second, const float* motion,
              const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bCollideDispatch(firstKind, first, secondKind, second, motion, motion2, reference, flags, records, capacity,
                            0);
}

int bCollideDispatch(EBBodyType firstKind, const void* first, EBBodyType secondKind, const void* second,
                     const float* motion, const float* motion2, const float* reference, int flags,
                     _TBCollision* records, int capacity, int keepListTriangles)
{
    // The unsigned cast lets one comparison catch both ends: a kind of -1 becomes 4294967295 and
    // is refused. Checking the capacity here is what lets bcCollideTrue write its record without
    // looking. The primitives and vectors are not checked.
    if (uint32_t(firstKind) >= BBODYTYPE_COUNT || uint32_t(secondKind) >= BBODYTYPE_COUNT || !records || capacity < 1)
        return 0;
    // Body kinds are first folded to unique kinds, so kinds that share a shape share a row and a
    // column.
    const int row = bUniqueCollisionTypes[firstKind], column = bUniqueCollisionTypes[secondKind];
    const TBCollisionFunc test = bColFuncList[std::size_t(row * BCOLLTABLE_WIDTH + column)];
    // The result is the same 0 as for a miss; only the message, printed when the collision module
    // is verbose, tells the two apart.
    if (!test) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcCollide: Unimplemented collision case %s vs %s\n", bSimBodyNameType[firstKind],
                        bSimBodyNameType[secondKind]);
        return 0;
    }
    // Only the second primitive's kind is looked at, so swapping the two can change the flags a
    // test sees. The bit goes into the local copy, and one already set by the caller stays set.
    if (bcIsSolidKind(secondKind))
        flags |= BCOLLREQ_SOLID;
    // The loop below trusts this count, so a test must not return more than it wrote or more than
    // the capacity.
    const int count = test(first, second, motion, motion2, reference, flags, records, capacity);
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = records[i];
        // Clamps only when a time was asked for and BCOLLREQ_STOPINSIDE is absent: 1.25 becomes 1
        // and -0.1 becomes 0. With that flag the test's time is passed on as it is, and without a
        // request the field may never have been written.
        if ((flags & (BCOLLREQ_STOPINSIDE | BCOLLREQ_TIME)) == BCOLLREQ_TIME) {
            if (record.time > 1.0f)
                record.time = 1.0f;
            else if (record.time < 0.0f)
                record.time = 0.0f;
        }
        // Works on the body kinds, not the unique ones, and runs for every record, so tests may
        // leave scratch values in the side of a primitive that is no mesh.
        bTidySide(&record.side[0], firstKind, keepListTriangles);
        bTidySide(&record.side[1], secondKind, keepListTriangles);
    }
    return count;
}

// Differs from an empty cell in that the dispatcher finds a test, so the pair misses without an
// unimplemented message.
int bcCollideFalse(const void*, const void*, const float*, const float*, const float*, int, _TBCollision*, int)
{
    return 0;
}

int bcCollideTrue(const void*, const void*, const float*, const float*, const float*, int flags, _TBCollision* records,
                  int)
{
    // Needs room for one record; the dispatcher ensures it, a direct caller must. Fields whose
    // flag is not set keep whatever the caller's record held.
    _TBCollision& record = records[0];
    if (flags & BCOLLREQ_POINT)
        bmVectorZero(record.point);
    if (flags & BCOLLREQ_TIME)
        record.time = 0.0f;
    if (flags & BCOLLREQ_NORMAL)
        bmVectorCopy(record.normal, defaultNormal);
    if (flags & BCOLLREQ_POSITION)
        bmVectorZero(record.position);
    if (flags & BCOLLREQ_DEPTH)
        record.depth = 0.0f;
    return 1;
}

// A selection sort in place: each round finds the best remaining depth and swaps it to the front.
// Depths 3, 1, 2 with order 0 become 1, 3, 2 and then 1, 2, 3. The depths must be valid, so the
// collision call has to have asked for BCOLLREQ_DEPTH.
void bcOrderCollisions(_TBCollision* records, int count, int order)
{
    // Stops one short of the end, since the last record has nothing left to be compared with; a
    // count of 0 or 1 does nothing.
    for (int i = 0; i + 1 < count; ++i) {
        int best = i;
        for (int j = i + 1; j < count; ++j) {
            // Compares with the best found so far rather than with record i, so a round needs at
            // most one swap.
            const float depth = records[j].depth, bestDepth = records[best].depth;
            if (order == 0 ? depth < bestDepth : depth > bestDepth)
                best = j;
        }
        // Whole records are swapped, which keeps each point, normal and side with its depth.
        if (best != i)
            std::swap(records[i], records[best]);
    }
}
