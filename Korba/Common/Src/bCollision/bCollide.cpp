// The pair table and its dispatcher, the never- and always-collide answers and
// depth ordering.
#include "bCollision/bCollide.h"

#include <cstddef>
#include <utility>

#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollideTriangle.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

using TBPairRow = std::array<TBCollisionFunc, BCOLLUNIQUE_COUNT>;

// The named tests of a row, by the unique kind of the second primitive; null
// where the pair has no test yet. The mesh and triangle-list cells wait for
// the mesh tests.
constexpr TBPairRow bPointRow = {
    bcUntypedTest<bcCollidePointPoint>,        // Point
    bcUntypedTest<bcCollidePointLine>,         // Line
    bcUntypedTest<bcCollidePointTriangle>,     // Triangle
    bcUntypedTest<bcCollidePointPlane>,        // Plane
    nullptr,                                   // Bounded Plane
    nullptr,                                   // Mesh
    bcUntypedTest<bcCollidePointAACylinder>,   // AACylinder
    bcUntypedTest<bcCollidePointCylinder>,     // Cylinder
    bcUntypedTest<bcCollidePointAABox>,        // AABox
    bcUntypedTest<bcCollidePointBox>,          // Box
    bcUntypedTest<bcCollidePointSphere>,       // Sphere
    bcUntypedTest<bcCollidePointAACapsule>,    // AACapsule
    bcUntypedTest<bcCollidePointCapsule>,      // Capsule
    nullptr,                                   // Combined
    nullptr,                                   // Triangle list
    bcUntypedTest<bcCollidePointAACone>,       // AACone
    bcUntypedTest<bcCollidePointCone>,         // Cone
    nullptr,                                   // User
    nullptr,                                   // No collision, by rule below
    nullptr,                                   // Always collide, by rule below
};

constexpr TBPairRow bLineRow = {
    bcUntypedTest<bcCollideLinePoint>,        // Point
    bcUntypedTest<bcCollideLineLine>,         // Line
    bcUntypedTest<bcCollideLineTriangle>,     // Triangle
    bcUntypedTest<bcCollideLinePlane>,        // Plane
    nullptr,                                  // Bounded Plane
    nullptr,                                  // Mesh
    bcUntypedTest<bcCollideLineAACylinder>,   // AACylinder
    bcUntypedTest<bcCollideLineCylinder>,     // Cylinder
    bcUntypedTest<bcCollideLineAABox>,        // AABox
    bcUntypedTest<bcCollideLineBox>,          // Box
    bcUntypedTest<bcCollideLineSphere>,       // Sphere
    bcUntypedTest<bcCollideLineAACapsule>,    // AACapsule
    bcUntypedTest<bcCollideLineCapsule>,      // Capsule
    nullptr,                                  // Combined
    nullptr,                                  // Triangle list
    bcUntypedTest<bcCollideLineAACone>,       // AACone
    bcUntypedTest<bcCollideLineCone>,         // Cone
};

constexpr TBPairRow bTriangleRow = [] {
    TBPairRow row{};
    row[BCOLLUNIQUE_PLANE] = bcUntypedTest<bcCollideTrianglePlane>;
    row[BCOLLUNIQUE_TRIANGLE] = bcUntypedTest<bcCollideTriangleTriangle>;
    row[BCOLLUNIQUE_SPHERE] = bcUntypedTest<bcCollideTriangleSphere>;
    row[BCOLLUNIQUE_AABOX] = bcUntypedTest<bcCollideTriangleAABox>;
    row[BCOLLUNIQUE_BOX] = bcUntypedTest<bcCollideTriangleBox>;
    return row;
}();

constexpr TBPairRow bSphereRow = [] {
    TBPairRow row{};
    row[BCOLLUNIQUE_PLANE] = bcUntypedTest<bcCollideSpherePlane>;
    row[BCOLLUNIQUE_LINE] = bcUntypedTest<bcCollideSphereLine>;
    row[BCOLLUNIQUE_TRIANGLE] = bcUntypedTest<bcCollideSphereTriangle>;
    row[BCOLLUNIQUE_SPHERE] = bcUntypedTest<bcCollideSphereSphere>;
    return row;
}();

// The rows of named tests, then the never- and always-collide cells: every
// row with a primitive of its own answers those two columns; the plane,
// combined and user rows stay empty.
constexpr std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> bBuildPairTable()
{
    std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> table{};
    const std::pair<int, const TBPairRow*> named[] = {{BCOLLUNIQUE_POINT, &bPointRow},
                                                      {BCOLLUNIQUE_LINE, &bLineRow},
                                                      {BCOLLUNIQUE_TRIANGLE, &bTriangleRow},
                                                      {BCOLLUNIQUE_SPHERE, &bSphereRow}};
    for (const auto& [row, cells] : named)
        for (int column = 0; column < BCOLLUNIQUE_COUNT; ++column)
            table[std::size_t(row * BCOLLTABLE_WIDTH + column)] = (*cells)[std::size_t(column)];
    for (int row = 0; row < BCOLLUNIQUE_COUNT; ++row) {
        if (row == BCOLLUNIQUE_PLANE || row == BCOLLUNIQUE_COMBINED || row == BCOLLUNIQUE_USER)
            continue;
        for (int column = 0; column < BCOLLUNIQUE_COUNT; ++column) {
            TBCollisionFunc& cell = table[std::size_t(row * BCOLLTABLE_WIDTH + column)];
            if (row == BCOLLUNIQUE_NOCOLLISION || column == BCOLLUNIQUE_NOCOLLISION)
                cell = bcCollideFalse;
            else if (row == BCOLLUNIQUE_ALWAYSCOLLIDE || column == BCOLLUNIQUE_ALWAYSCOLLIDE)
                cell = bcCollideTrue;
        }
    }
    return table;
}

void bClearSide(_TBCollisionSide* side) { *side = _TBCollisionSide{}; }

}   // namespace

std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> bColFuncList = bBuildPairTable();

const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColPrimTriFuncList = [] {
    std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> table{};
    table[BCOLLUNIQUE_POINT] = bcUntypedTest<bcCollidePointTriangle>;
    table[BCOLLUNIQUE_LINE] = bcUntypedTest<bcCollideLineTriangle>;
    table[BCOLLUNIQUE_TRIANGLE] = bcUntypedTest<bcCollideTriangleTriangle>;
    table[BCOLLUNIQUE_SPHERE] = bcUntypedTest<bcCollideSphereTriangle>;
    return table;
}();

// A bounded plane is a triangle list, not a plane: its entry stays empty
// rather than reading the list's words as a plane.
const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColTriPrimFuncList = [] {
    std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> table{};
    table[BCOLLUNIQUE_TRIANGLE] = bcUntypedTest<bcCollideTriangleTriangle>;
    table[BCOLLUNIQUE_PLANE] = bcUntypedTest<bcCollideTrianglePlane>;
    table[BCOLLUNIQUE_AABOX] = bcUntypedTest<bcCollideTriangleAABox>;
    table[BCOLLUNIQUE_BOX] = bcUntypedTest<bcCollideTriangleBox>;
    table[BCOLLUNIQUE_SPHERE] = bcUntypedTest<bcCollideTriangleSphere>;
    return table;
}();

int bcCollide(EBBodyType firstKind, const void* first, EBBodyType secondKind, const void* second, const float* motion,
              const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    if (uint32_t(firstKind) >= BBODYTYPE_COUNT || uint32_t(secondKind) >= BBODYTYPE_COUNT || !records || capacity < 1)
        return 0;
    const int row = bUniqueCollisionTypes[firstKind], column = bUniqueCollisionTypes[secondKind];
    const TBCollisionFunc test = bColFuncList[std::size_t(row * BCOLLTABLE_WIDTH + column)];
    if (!test) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcCollide: Unimplemented collision case %s vs %s\n", bSimBodyNameType[firstKind],
                        bSimBodyNameType[secondKind]);
        return 0;
    }
    if (bcIsSolidKind(secondKind))
        flags |= BCOLLREQ_SOLID;
    const int count = test(first, second, motion, motion2, reference, flags, records, capacity);
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = records[i];
        if ((flags & (BCOLLREQ_STOPINSIDE | BCOLLREQ_TIME)) == BCOLLREQ_TIME) {
            if (record.time > 1.0f)
                record.time = 1.0f;
            else if (record.time < 0.0f)
                record.time = 0.0f;
        }
        if (firstKind != BBODYTYPE_MESH)
            bClearSide(&record.side[0]);
        if (secondKind != BBODYTYPE_MESH)
            bClearSide(&record.side[1]);
    }
    return count;
}

int bcCollideFalse(const void*, const void*, const float*, const float*, const float*, int, _TBCollision*, int)
{
    return 0;
}

int bcCollideTrue(const void*, const void*, const float*, const float*, const float*, int flags, _TBCollision* records,
                  int)
{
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

void bcOrderCollisions(_TBCollision* records, int count, int order)
{
    for (int i = 0; i + 1 < count; ++i) {
        int best = i;
        for (int j = i + 1; j < count; ++j) {
            const float depth = records[j].depth, bestDepth = records[best].depth;
            if (order == 0 ? depth < bestDepth : depth > bestDepth)
                best = j;
        }
        if (best != i)
            std::swap(records[i], records[best]);
    }
}
