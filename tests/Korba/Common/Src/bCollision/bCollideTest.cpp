// The kind tables, the pair dispatcher (solid flag, time clamp, mesh fields,
// unimplemented pairs and their message), never and always, and ordering.
#include "bCollisionTestEnv.h"

namespace {

// Checks the layer that picks a narrow test for two bodies, not the geometry of any test. A body
// kind is folded to a unique kind, and the unique kinds of the two bodies select a cell in
// bColFuncList as row times table width plus column. Some tests swap a cell for Recorder to see
// the flags handed down and what happens to the record on the way back; others read the cells
// directly or judge by the returned count. The function tables, the error messages and the
// verbosity are shared state, so a test that changes a cell has to put it back.
class Dispatch : public CollisionTest {};

TEST_F(Dispatch, KindsFoldToTheirSolidsAndOnlySolidsSetTheSolidFlag)
{
    const struct {
        EBBodyType kind;
        int unique;
        const char* name;
        bool solid;
    } table[] = {
        {BBODYTYPE_POINT, 0, "Point", false},
        {BBODYTYPE_BOUNDEDPLANE, 4, "Bounded Plane", false},
        {BBODYTYPE_AACYLINDER, 6, "AACylinder", true},
        {BBODYTYPE_AACYLINDERSHELL, 6, "AACylinder shell", false},
        {BBODYTYPE_CYLINDERSHELL, 7, "Cylinder shell", false},
        {BBODYTYPE_AABOXSHELL, 8, "AABox shell", false},
        {BBODYTYPE_BOX, 9, "Box", true},
        {BBODYTYPE_SPHERESHELL, 10, "Sphere shell", false},
        {BBODYTYPE_CAPSULE, 12, "Capsule", true},
        {BBODYTYPE_TRIANGLELIST, 14, "Triangle list", false},
        {BBODYTYPE_AACONESHELL, 15, "AACone shell", false},
        {BBODYTYPE_CONE, 16, "Cone", true},
        {BBODYTYPE_USERCOLLTYPE, 17, "User coll type", false},
        {BBODYTYPE_ALWAYSCOLLIDE, 19, "Always collide", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(bUniqueCollisionTypes[row.kind], row.unique) << row.name;
        EXPECT_STREQ(bSimBodyNameType[row.kind], row.name);
        EXPECT_EQ(bcIsSolidKind(row.kind), row.solid) << row.name;
    }
    int solids = 0;
    // Runs over every kind, so adding a solid kind changes the total expected below, even if the
    // table above has no row for it.
    for (int kind = 0; kind < BBODYTYPE_COUNT; ++kind) {
        solids += bcIsSolidKind(EBBodyType(kind));
        // Every shell shares the unique kind of the solid before it.
        if (std::string(bSimBodyNameType[kind]).ends_with(" shell")) {
            // Relies on the order of the enumeration: a shell must come directly after its solid.
            EXPECT_EQ(bUniqueCollisionTypes[kind], bUniqueCollisionTypes[kind - 1]) << bSimBodyNameType[kind];
        }
    }
    EXPECT_EQ(solids, 9);
    EXPECT_EQ(bColSizeList[BCOLLUNIQUE_SPHERE], int32_t(sizeof(_TBCollisionSphere)));
    EXPECT_EQ(bColSizeList[BCOLLUNIQUE_COMBINED], -1);
    EXPECT_EQ(bColSizeList[BCOLLUNIQUE_USER], -1);
    EXPECT_EQ(bColSizeList[BCOLLUNIQUE_NOCOLLISION], 0);
    // A mesh counts only the bytes ahead of its source field, not the whole struct; the -1 entries
    // stand for kinds without a fixed size.
    EXPECT_EQ(bColSizeList[BCOLLUNIQUE_MESH], int32_t(offsetof(_TBCollisionMesh, source)));
    EXPECT_FLOAT_EQ(bcEpsilon, 0.002f);
    ExpectFloats(defaultNormal, {0, 0, 1, 1});
}

// A pair test that reports what it was handed.
int gSeenFlags;
float gTime;
// Ignores both shapes and the motions, so callers may pass any pointer for them. It writes
// records[0] without looking at the capacity, so there must be room for one record. The mesh
// pointers are just non-null marks and must not be dereferenced.
int Recorder(const void*, const void*, const float*, const float*, const float*, int flags, _TBCollision* records, int)
{
    gSeenFlags = flags;
    records[0].time = gTime;
    records[0].side[0] = {reinterpret_cast<const _TBCollisionMesh*>(&gSeenFlags), 3, 4};
    records[0].side[1] = {reinterpret_cast<const _TBCollisionMesh*>(&gSeenFlags), 5, 6};
    return 1;
}

TEST_F(Dispatch, SolidFlagTimeClampAndMeshFields)
{
    // A reference into the live table: assigning to it redirects every sphere pair, shells
    // included, until the saved pointer is restored.
    TBCollisionFunc& cell = bColFuncList[BCOLLUNIQUE_SPHERE * BCOLLTABLE_WIDTH + BCOLLUNIQUE_SPHERE];
    const TBCollisionFunc saved = cell;
    cell = Recorder;
    _TBCollision record{};
    _TBCollisionSphere a{}, b{};
    gTime = 1.7f;
    EXPECT_EQ(bcCollide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, nullptr, nullptr, nullptr, 0x15, &record, 1), 1);
    // Two solids add 0x100 to the caller's flags: 0x15 becomes 0x115.
    EXPECT_EQ(gSeenFlags, 0x115);
    EXPECT_EQ(record.time, 1.0f);
    // Recorder wrote a mesh pointer and triangle 5 here; for kinds that are not meshes the
    // dispatcher clears them afterwards.
    EXPECT_EQ(record.side[0].mesh, nullptr);
    EXPECT_EQ(record.side[1].triangle, 0);
    EXPECT_EQ(bcCollide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERESHELL, &b, nullptr, nullptr, nullptr, 0x815, &record, 1),
              1);
    // The shell folds to the same cell, so Recorder still runs, but with one side not solid 0x100
    // is not added. The time of 1.7 also comes back unclamped this time.
    EXPECT_EQ(gSeenFlags, 0x815);
    EXPECT_EQ(record.time, 1.7f);
    gTime = -0.5f;
    // Flag 1 asks for the time, so -0.5 is raised to 0; the next call asks only for flag 2.
    bcCollide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, nullptr, nullptr, nullptr, 1, &record, 1);
    EXPECT_EQ(record.time, 0.0f);
    bcCollide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, nullptr, nullptr, nullptr, 2, &record, 1);
    EXPECT_EQ(record.time, -0.5f);   // not asked for: left as the test wrote it
    // Reached even when a check above fails, since EXPECT does not leave the function; an ASSERT
    // before this line could leave Recorder in the table for later tests.
    cell = saved;

    // A mesh side keeps its fields.
    TBCollisionFunc& meshCell = bColFuncList[BCOLLUNIQUE_POINT * BCOLLTABLE_WIDTH + BCOLLUNIQUE_MESH];
    const TBCollisionFunc savedMesh = meshCell;
    meshCell = Recorder;
    _TBCollisionPoint p{};
    bcCollide(BBODYTYPE_POINT, &p, BBODYTYPE_MESH, &p, nullptr, nullptr, nullptr, 0, &record, 1);
    EXPECT_EQ(record.side[0].triangle, 0);
    EXPECT_EQ(record.side[1].triangle, 5);
    EXPECT_EQ(record.side[1].userWord, 6u);
    meshCell = savedMesh;
}

TEST_F(Dispatch, UnimplementedPairsAndBadKindsGiveNothing)
{
    _TBCollisionPlane plane = {{0, 1, 0}, 0};
    _TBCollisionBox box{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    _TBCollision record{};
    EXPECT_EQ(bcCollide(BBODYTYPE_PLANE, &plane, BBODYTYPE_BOX, &box, nullptr, nullptr, nullptr, 0x1F, &record, 1), 0);
    EXPECT_TRUE(LastError("bcCollide: Unimplemented collision case Plane vs Box")) << bErrorMessages[0].text;
    // Emptied so that the next call can be shown to add no message.
    std::memset(bErrorMessages, 0, sizeof bErrorMessages);
    // Masks out only the collision module: the pair still returns 0, but silently.
    bkSetVerboseLevel(BDVERBOSE_ALL, ~uint32_t(BDVERBOSEMODULE_COLLISION), 0);
    EXPECT_EQ(bcCollide(BBODYTYPE_PLANE, &plane, BBODYTYPE_BOX, &box, nullptr, nullptr, nullptr, 0, &record, 1), 0);
    EXPECT_STREQ(bErrorMessages[0].text, "");
    bkSetVerboseLevel(BDVERBOSE_ALL, 0xFFFFFFFF, 0);
    // Kinds outside the enumeration, above and below, must give 0 rather than a lookup with a bad
    // index.
    EXPECT_EQ(bcCollide(EBBodyType(29), &box, BBODYTYPE_BOX, &box, nullptr, nullptr, nullptr, 0, &record, 1), 0);
    EXPECT_EQ(bcCollide(EBBodyType(-1), &box, BBODYTYPE_BOX, &box, nullptr, nullptr, nullptr, 0, &record, 1), 0);
    EXPECT_EQ(bcCollide(BBODYTYPE_POINT, &box, BBODYTYPE_ALWAYSCOLLIDE, &box, nullptr, nullptr, nullptr, 0, &record, 0),
              0);
    // The cells of the combined and user columns are empty in every row.
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_POINT * BCOLLTABLE_WIDTH + BCOLLUNIQUE_COMBINED], nullptr);
    // The always and never rows do fill their user cell.
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_ALWAYSCOLLIDE * BCOLLTABLE_WIDTH + BCOLLUNIQUE_USER], bcCollideTrue);
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_NOCOLLISION * BCOLLTABLE_WIDTH + BCOLLUNIQUE_USER], bcCollideFalse);
    // The table is not symmetric: this cell is empty, although always against plane, in that
    // order, reports a hit in NeverAndAlways.
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_PLANE * BCOLLTABLE_WIDTH + BCOLLUNIQUE_ALWAYSCOLLIDE], nullptr);
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_SPHERE * BCOLLTABLE_WIDTH + BCOLLUNIQUE_NOCOLLISION], bcCollideFalse);
    EXPECT_EQ(bColFuncList[BCOLLUNIQUE_TRIANGLELIST * BCOLLTABLE_WIDTH + BCOLLUNIQUE_ALWAYSCOLLIDE], bcCollideTrue);
    EXPECT_EQ(bColPrimTriFuncList[BCOLLUNIQUE_POINT], bcUntypedTest<bcCollidePointTriangle>);
}

TEST_F(Dispatch, NeverAndAlways)
{
    // Stands in for every body below, even the mesh and the plane, which works only as long as the
    // always and never tests do not read the shapes.
    _TBCollisionSphere sphere{{0, 0, 0, 1}, 1};
    _TBCollision record{};
    // A marker value: the always test fills in the other fields but must leave startedInside at 7.
    record.startedInside = 7;
    EXPECT_EQ(bcCollide(BBODYTYPE_ALWAYSCOLLIDE, &sphere, BBODYTYPE_NOCOLLISION, &sphere, nullptr, nullptr, nullptr,
                        0x1F, &record, 1),
              0);
    for (EBBodyType other : {BBODYTYPE_SPHERE, BBODYTYPE_MESH, BBODYTYPE_PLANE, BBODYTYPE_ALWAYSCOLLIDE}) {
        record = _TBCollision{};
        record.startedInside = 7;
        record.depth = 9;
        ASSERT_EQ(
            bcCollide(BBODYTYPE_ALWAYSCOLLIDE, &sphere, other, &sphere, nullptr, nullptr, nullptr, 0x1F, &record, 1), 1)
            << bSimBodyNameType[other];
        ExpectFloats(record.point, {0, 0, 0, 1});
        ExpectFloats(record.normal, {0, 0, 1, 1});
        ExpectFloats(record.position, {0, 0, 0, 1});
        EXPECT_EQ(record.depth, 0.0f);
        EXPECT_EQ(record.startedInside, 7u);
    }
    record.depth = 9;
    EXPECT_EQ(bcCollide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_ALWAYSCOLLIDE, &sphere, nullptr, nullptr, nullptr, 2,
                        &record, 1),
              1);
    EXPECT_EQ(record.depth, 9.0f);   // not asked for
    // Never wins over always in either order; the first call had them the other way round.
    EXPECT_EQ(bcCollide(BBODYTYPE_NOCOLLISION, &sphere, BBODYTYPE_ALWAYSCOLLIDE, &sphere, nullptr, nullptr, nullptr,
                        0x1F, &record, 1),
              0);
}

TEST_F(Dispatch, OrderingByDepth)
{
    const float depths[] = {0.2f, 0.1f, 0.3f, 0.2f};
    _TBCollision records[4]{};
    for (int i = 0; i < 4; ++i) {
        records[i].depth = depths[i];
        // Tags each record with its starting index, so the two records of depth 0.2 can be told
        // apart after sorting.
        records[i].side[0].triangle = i;
    }
    bcOrderCollisions(records, 4, 1);
    const int deepest[] = {2, 0, 3, 1};   // equal depths keep their order
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i].side[0].triangle, deepest[i]);
    // Starts from the order 2, 0, 3, 1 left by the first call; records 0 and 3 tie at 0.2 and stay
    // in that order.
    bcOrderCollisions(records, 4, 0);
    const int shallowest[] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i].side[0].triangle, shallowest[i]);
    // An empty list must be accepted.
    bcOrderCollisions(records, 0, 0);
}

}   // namespace
