// The simulation-data loader: writer round trips of every record and kind,
// a file loaded from a package, damaged files refused, and the deleter.
#include <cstring>
#include <functional>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bSimulationTestEnv.h"
#include "bCollision/bCollisionLoaders.h"
#include "simd/simd.h"

namespace {

// Owns the blocks a test loads, so they are freed even when a failed ASSERT leaves the test early.
class SimulationData : public SimTest {
protected:
    // The loaded blocks go back through the deleter before the base fixture tears down; in the
    // other order they would still be outstanding while it finishes.
    void TearDown() override
    {
        for (_TBSimulationData* data : loaded)
            bDeleteSimulationData(&data->info);
        SimTest::TearDown();
    }

    // Builds from exactly the bytes in the vector and returns null when the loader refuses them,
    // in which case nothing is recorded. A test must not delete the result itself, because
    // TearDown does so and the block would be freed twice.
    _TBSimulationData* Load(const std::vector<uint8_t>& file)
    {
        _TBSimulationData* data = bBuildSimulationData(file.data(), uint32_t(file.size()), 0x5151);
        if (data)
            loaded.push_back(data);
        return data;
    }

    std::vector<_TBSimulationData*> loaded;
};

// Makes the sample that the round trip, package and damage tests share. DamagedFilesAreRefused
// overwrites bytes at offsets worked out from this content: four shapes, with the compound box
// third and the triangle list fourth, then a torso and two bodies. Adding or reordering records
// here moves those offsets.
SimdFile EveryRecord()
{
    SimdFile file;
    file.kind = 1;
    file.group = 0x1234;
    file.shapes.push_back(simdSphere(2.0f, 0.5f, 1, 2, 3));
    file.shapes.push_back(simdCapsule(3.0f, 0.25f, 1.5f));
    file.shapes.back().flags = BSIMGEOMFLAG_CAPSULESPHERES | BSIMGEOMFLAG_ABSOLUTEMASS;
    file.shapes.push_back(simdBox(4.0f, 1, 2, 3));
    file.shapes.back().flags = BSIMGEOMFLAG_COMPOUND;
    // Links the box to shape 0, the sphere. The looping-chain case later points the sphere back at
    // this box.
    file.shapes.back().next = 0;
    file.shapes.back().offset = {0.5f, 0, 0, 1};
    SimdShape list;
    list.kind = BBODYTYPE_TRIANGLELIST;
    list.mass = 0;
    // Sixteen floats make a triangle: three vertices of four floats each, then the normal.
    list.triangles.push_back({0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1});
    list.triangles.push_back({5, 0, 0, 1, 6, 0, 0, 1, 5, 0, 1, 1, 0, 1, 0, 1});
    file.shapes.push_back(list);
    // The torso takes body record 0 and another record is skipped after it, so the first ordinary
    // body lands in record 2 instead of record 1.
    file.hasTorso = true;
    file.torso.shape = 1;
    file.torso.position = {0, 1, 0, 1};
    SimdBody body;
    body.shape = 0;
    body.position = {1, 2, 3, 1};
    // A unit quaternion: 0.36 + 0.64 = 1.
    body.orientation = {0, 0.6f, 0, 0.8f};
    body.childCrc = 0xAABBCCDD;
    body.parentCrc = 0x11223344;
    body.material = 7;
    body.id = 42;
    body.flags = BSIMBODYFLAG_OWNANIMTYPE | BSIMBODYFLAG_RAGDOLL;
    body.exclude[0] = 1;
    // The value 9 shows that a switch need not be exactly 1 to count as on. Switches 0 and 5
    // become bits 0 and 5 of the loaded mask, 0x01 + 0x20 = 0x21.
    body.exclude[5] = 9;
    body.centreOfMassOffset = {0.1f, 0.2f, 0.3f, 1};
    file.bodies.push_back(body);
    // The second body repeats the first except for its parent and id. The parent is an index among
    // the bodies pushed here, not a record number.
    body.parent = 0;
    body.id = 43;
    file.bodies.push_back(body);
    SimdJoint joint;
    joint.kind = BJOINTTYPE_LIMITEDHINGE;
    joint.body1 = 0;
    joint.body2 = 1;
    joint.order = 3;
    joint.anchor1 = {1, 1, 1, 1};
    joint.anchor2 = {2, 2, 2, 1};
    joint.value = 99;
    joint.flags = BSIMJOINTFLAG_EXTRAFLAG;
    joint.breakForce = 50;
    // Each slot gets a different value, so a shifted or swapped parameter would show; slot 19
    // holds 9.5.
    for (int i = 0; i < 20; ++i)
        joint.params[size_t(i)] = float(i) * 0.5f;
    file.joints.push_back(joint);
    SimdController gear;
    gear.kind = BSIMCONTROLLER_GEARBOX;
    gear.body = 1;
    gear.id = 77;
    // Controller parameters are addressed as numbered 32-bit words, written either as integers or
    // as floats. The round trip reads them back as gear box fields: word 16 is the throttle, 17
    // the gear count, 24 the first wheel, 28 the torque scale, 30 the wheel count and 39 the last
    // gear ratio checked.
    gear.setFloat(16, 0.5f);
    gear.words[17] = 5;
    gear.words[24] = 2;
    gear.setFloat(28, 1.5f);
    gear.words[30] = 1;
    gear.setFloat(39, 9.0f);
    file.controllers.push_back(gear);
    return file;
}

TEST_F(SimulationData, EveryRecordRoundTrips)
{
    _TBSimulationData* data = Load(simdBuild(EveryRecord()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->info.group, 0x1234);
    EXPECT_EQ(data->kind, BSIMDATAKIND_BIPED);
    EXPECT_EQ(data->dataFlags, BSIMDATAFLAG_TORSO);
    EXPECT_EQ(data->geometryCount, 4);
    EXPECT_EQ(data->bodyRecordCount, 4);   // torso, skipped, two bodies
    // The joint array also begins with a record that is not a joint, so the one joint written is
    // joints[1] and the count function gives 1.
    EXPECT_EQ(data->jointRecordCount, 2);
    EXPECT_EQ(bSimulationDataBodyCount(data), 2);
    EXPECT_EQ(bSimulationDataFirstBody(data), 2);
    EXPECT_EQ(bSimulationDataJointCount(data), 1);

    const _TBCollisionGeometryData* g = data->geometries;
    EXPECT_EQ(g[0].type, BBODYTYPE_SPHERE);
    EXPECT_EQ(g[0].mass, 2.0f);
    EXPECT_EQ(g[0].next, -1);
    ExpectFloats(g[0].primitive.sphere.centre, {1, 2, 3, 1});
    EXPECT_EQ(g[0].primitive.sphere.radius, 0.5f);
    EXPECT_EQ(g[1].type, BBODYTYPE_CAPSULE);
    EXPECT_EQ(g[1].flags, BSIMGEOMFLAG_CAPSULESPHERES | BSIMGEOMFLAG_ABSOLUTEMASS);
    ExpectFloats(g[1].primitive.capsule.orientation, {0, 0, 0, 1});
    EXPECT_EQ(g[1].primitive.capsule.radius, 0.25f);
    EXPECT_EQ(g[1].primitive.capsule.length, 1.5f);
    EXPECT_EQ(g[2].next, 0);
    ExpectFloats(g[2].offset, {0.5f, 0, 0, 1});
    // The box has to be viewed through the primitive's raw bytes, unlike the sphere, capsule and
    // triangle list, which are read as named members.
    const auto* box = reinterpret_cast<const _TBCollisionBox*>(g[2].primitive.bytes);
    ExpectFloats(box->halfExtents, {1, 2, 3, 1});
    const _TBCollisionTriangleList& list = g[3].primitive.triangleList;
    ASSERT_EQ(list.count, 2);
    ASSERT_NE(list.triangles, nullptr);
    EXPECT_EQ(list.boxes, nullptr);
    ExpectFloats(list.triangles[1].vertex[1], {6, 0, 0, 1});
    ExpectFloats(list.triangles[1].normal, {0, 1, 0, 1});

    const _TBSimulationBodyData& torso = data->bodies[0];
    EXPECT_EQ(torso.geometry, 1);
    ExpectFloats(torso.position, {0, 1, 0, 1});
    const _TBSimulationBodyData& b = data->bodies[2];
    ExpectFloats(b.position, {1, 2, 3, 1});
    ExpectFloats(b.orientation, {0, 0.6f, 0, 0.8f});
    EXPECT_EQ(b.childCrc, 0xAABBCCDDu);
    EXPECT_EQ(b.parentCrc, 0x11223344u);
    EXPECT_EQ(b.material, 7);
    EXPECT_EQ(b.id, 42u);
    EXPECT_EQ(b.flags, BSIMBODYFLAG_OWNANIMTYPE | BSIMBODYFLAG_RAGDOLL);
    EXPECT_EQ(b.exclusion, 0x21u);   // switches 0 and 5
    ExpectFloats(b.centreOfMassOffset, {0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(b.parent, -1);
    EXPECT_EQ(data->bodies[3].parent, 0);   // index 0 is stored as 0 with a torso too

    const _TBSimulationJointData& j = data->joints[1];
    EXPECT_EQ(j.kind, BJOINTTYPE_LIMITEDHINGE);
    EXPECT_EQ(j.body1, 2);   // record numbers: the torso and the skipped record come first
    EXPECT_EQ(j.body2, 3);
    EXPECT_EQ(j.order, 3);
    ExpectFloats(j.anchor2, {2, 2, 2, 1});
    EXPECT_EQ(j.value, 99u);
    EXPECT_EQ(j.flags, BSIMJOINTFLAG_EXTRAFLAG);
    EXPECT_EQ(j.breakForce, 50.0f);
    EXPECT_EQ(j.params[19], 9.5f);

    const _TBSimulationControllerData& c = data->controllers[0];
    EXPECT_EQ(c.kind, BSIMCONTROLLER_GEARBOX);
    // The controller keeps the body index it was written with, whereas the joint's 0 and 1 were
    // turned into records 2 and 3.
    EXPECT_EQ(c.body, 1);
    EXPECT_EQ(c.id, 77u);
    EXPECT_EQ(c.params.gearBox.throttle, 0.5f);
    EXPECT_EQ(c.params.gearBox.gearCount, 5);
    EXPECT_EQ(c.params.gearBox.wheels[0], 2);
    EXPECT_EQ(c.params.gearBox.torqueScale, 1.5f);
    EXPECT_EQ(c.params.gearBox.wheelCount, 1);
    EXPECT_EQ(c.params.gearBox.gearRatios[7], 9.0f);
}

// Parses a text source and fills the same structures by hand, then compares the built bytes.
// Anything left unset on the hand-made side must therefore match the parser's defaults too.
TEST_F(SimulationData, TheTextBuilderMakesTheSameFile)
{
    const char* source = "kind 2\n"
                         "sphere mass 2 radius 0.5 centre 1 2 3  # a comment\n"
                         "capsule mass 1 radius 0.1 length 0.6 flags 2\n"
                         "body shape 0 at 1 2 3 id 5 material 3 node hips\n"
                         "body shape 1 parent 0 exclude 0x3\n"
                         "joint 0 0 1 at 0 1 0 order 2\n"
                         "joint 5 world 1 at 0 2 0 params 0 1 0 1\n"
                         "controller 6 1 id 9 words 0 0 0 f1 f0 f0 f0 f1\n";
    SimdFile parsed;
    std::string error;
    ASSERT_TRUE(simdParseSource(source, &parsed, &error)) << error;
    SimdFile made;
    made.kind = 2;
    made.shapes = {simdSphere(2, 0.5f, 1, 2, 3), simdCapsule(1, 0.1f, 0.6f)};
    made.shapes[1].flags = 2;
    made.bodies.resize(2);
    made.bodies[0].position = {1, 2, 3, 1};
    made.bodies[0].id = 5;
    made.bodies[0].material = 3;
    // A node name in the text ends up as its CRC in the child field.
    made.bodies[0].childCrc = bkStringCRC("hips", 0);
    made.bodies[1].shape = 1;
    made.bodies[1].parent = 0;
    // The text gives the exclusions as a mask, which the parser spreads over the switches: 0x3
    // turns on switches 0 and 1.
    made.bodies[1].exclude[0] = made.bodies[1].exclude[1] = 1;
    made.joints.resize(2);
    made.joints[0].body2 = 1;
    // A single "at" in the text sets both anchors.
    made.joints[0].anchor1 = made.joints[0].anchor2 = {0, 1, 0, 1};
    made.joints[0].order = 2;
    made.joints[1].kind = 5;
    // The word "world" in place of a body stands for index -1.
    made.joints[1].body1 = -1;
    made.joints[1].body2 = 1;
    made.joints[1].anchor1 = made.joints[1].anchor2 = {0, 2, 0, 1};
    made.joints[1].params[1] = made.joints[1].params[3] = 1;
    made.controllers.resize(1);
    made.controllers[0].kind = 6;
    made.controllers[0].id = 9;
    // The text's word list starts at word 0, and an "f" prefix stores a float, so "0 0 0 f1" puts
    // 1.0 in word 3.
    made.controllers[0].setFloat(3, 1);
    made.controllers[0].setFloat(4, 0);
    made.controllers[0].setFloat(5, 0);
    made.controllers[0].setFloat(6, 0);
    made.controllers[0].setFloat(7, 1);
    EXPECT_EQ(simdBuild(parsed), simdBuild(made));

    // Four ways to fail: a joint lacking its second body, a word where a number belongs, an
    // unknown record and an unknown attribute.
    for (const char* bad : {"joint 0 0\n", "body shape x\n", "nothing 1\n", "sphere mass 1 colour 3\n"}) {
        SimdFile ignored;
        EXPECT_FALSE(simdParseSource(bad, &ignored, &error)) << bad;
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the line number.
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

TEST_F(SimulationData, AResourceLoadsFromAPackageAndIsDeleted)
{
    GcpPackage built;
    built.packageId = 0x6C00;
    built.blockSize = 32;
    built.entries.push_back({"ragdoll.simd", {bFourCC("SIMD")}, simdBuild(EveryRecord())});
    package = InMemory(BuildPackage(built), "sims.gcp");
    ASSERT_NE(package, nullptr);
    bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    // The data is found as a general resource and cast to the full type. It stays out of the
    // loaded list because deleting the package's resources frees it; TearDown would otherwise free
    // it again.
    auto* data = reinterpret_cast<_TBSimulationData*>(bkFindResourceByCRC(
        BRESOURCETYPE_SIMULATION, Crc("ragdoll.simd"), package->packageId, BRESOURCEGROUP_ANY, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->geometryCount, 4);
    EXPECT_EQ(data->controllers[0].id, 77u);
    bDeletePackageResources(package->packageId, 0xFFFFFFFF);
    bkClosePackage(package);
    package = nullptr;
}

TEST_F(SimulationData, EdgeCasesOfCountsAndOffsets)
{
    // No shapes and no controllers: their offsets stay 0, so no arrays.
    SimdFile empty;
    _TBSimulationData* data = Load(simdBuild(empty));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->geometries, nullptr);
    EXPECT_EQ(data->controllers, nullptr);
    EXPECT_EQ(bSimulationDataBodyCount(data), 0);
    EXPECT_EQ(bSimulationDataJointCount(data), 0);
    // A triangle list without triangles keeps a null list.
    SimdFile bare;
    bare.shapes.push_back(SimdShape{});
    bare.shapes[0].kind = BBODYTYPE_BOUNDEDPLANE;
    data = Load(simdBuild(bare));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->geometries[0].primitive.triangleList.triangles, nullptr);
    // Body-record counts of 0 and 1 (1 and 2 with a torso) make no bodies.
    struct Case {
        uint32_t records;
        bool torso;
    };
    // The count is the records minus the first body's number, 1 without a torso and 2 with one,
    // and must not go negative: 0 - 1 and 1 - 2 both have to give 0.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{1, true}, Case{2, true}}) {
        SimdFile shaped;
        shaped.shapes.push_back(simdSphere(1, 1));
        std::vector<uint8_t> file = simdBuild(shaped);
        // Adds room for two zeroed 96-byte body records, so the larger counts patched in below
        // still fit in the file.
        file.resize(file.size() + 2 * 96);
        // File words are big-endian, so the byte at +3 is the lowest one and is enough for these
        // small values.
        file[52 + 3] = uint8_t(c.records);
        file[36 + 3] = c.torso ? 2 : 0;
        data = Load(file);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(bSimulationDataBodyCount(data), 0);
    }
}

TEST_F(SimulationData, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = simdBuild(EveryRecord());
    // Overwrites one 32-bit word in the file's big-endian order, highest byte first.
    auto word = [](std::vector<uint8_t>* file, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            (*file)[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    };
    // The header is 80 bytes, a shape record 208 and a body record 96, so with four shapes the
    // bodies begin at byte 912.
    const size_t shapes = 80, bodies = 80 + 4 * 208;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
    };
    // Some values are picked to wrap in 32 bits. A body count of 0x7FFFFFFF times 96 wraps to
    // 0xFFFFFFA0, and adding the bodies' offset of 912 gives 816, which lies inside the file; a
    // bounds check done in 32 bits would accept it.
    const Case cases[] = {
        {"shorter than the header", [](auto* f) { f->resize(79); }},
        {"shapes past the end", [&](auto* f) { word(f, 48, 1000); }},
        {"body count beyond 32 bits of bytes", [&](auto* f) { word(f, 52, 0x7FFFFFFF); }},
        {"an array offset past the end", [&](auto* f) { word(f, 76, 0xFFFFFFF0); }},
        {"a count with no array", [&](auto* f) { word(f, 64, 0); }},
        {"a kind past 28", [&](auto* f) { word(f, shapes, 29); }},
        {"a mesh", [&](auto* f) { word(f, shapes, BBODYTYPE_MESH); }},
        {"a combined record", [&](auto* f) { word(f, shapes, BBODYTYPE_COMBINED); }},
        {"a user record", [&](auto* f) { word(f, shapes, BBODYTYPE_USERCOLLTYPE); }},
        {"a chain leaving the shapes", [&](auto* f) { word(f, shapes + 2 * 208 + 12, 4); }},
        {"a chain looping", [&](auto* f) {
             // The sphere becomes compound and points to shape 2, which already points to shape 0,
             // so the chain runs 0, 2, 0 without end.
             word(f, shapes + 8, BSIMGEOMFLAG_COMPOUND);
             word(f, shapes + 12, 2);
         }},
        {"triangles past the end", [&](auto* f) { word(f, shapes + 3 * 208 + 32, 1000); }},
        {"a negative triangle count", [&](auto* f) { word(f, shapes + 3 * 208 + 32, 0xFFFFFFFF); }},
        {"a triangle offset past the end", [&](auto* f) { word(f, shapes + 3 * 208 + 40, 0x7FFFFFF0); }},
        {"a triangle count with no triangles", [&](auto* f) { word(f, shapes + 3 * 208 + 40, 0); }},
        {"a bounded plane's count with no triangles", [&](auto* f) {
             // The record is changed to a bounded plane but keeps its triangle count, so the
             // missing triangles must be caught for this kind as well.
             word(f, shapes + 3 * 208, BBODYTYPE_BOUNDEDPLANE);
             word(f, shapes + 3 * 208 + 40, 0);
         }},
        {"a body naming no shape", [&](auto* f) { word(f, bodies + 2 * 96 + 32, 4); }},
        {"a body naming a negative shape", [&](auto* f) { word(f, bodies + 2 * 96 + 32, 0xFFFFFFFF); }},
        {"a parent past the records", [&](auto* f) { word(f, bodies + 2 * 96 + 80, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case damages a fresh copy, so one case's change cannot be what gets the next one
        // refused.
        std::vector<uint8_t> file = good;
        c.damage(&file);
        LogCapture log;
        EXPECT_EQ(Load(file), nullptr);
        // Exactly one message is expected, which also tells a refusal for damage from a null
        // returned in silence.
        EXPECT_EQ(log.Count("is damaged"), 1);
    }
    // Without a torso the first body is record 1, and only record 0 is skipped.
    SimdFile plain;
    plain.shapes.push_back(simdSphere(1, 1));
    plain.bodies.resize(1);
    std::vector<uint8_t> file = simdBuild(plain);
    // Record 1's shape index becomes 1, the first value out of range when the file holds one
    // shape.
    word(&file, 80 + 208 + 96 + 32, 1);
    EXPECT_EQ(Load(file), nullptr);
    // Record 1 is put right first, so the next load depends only on the bad index in record 0.
    word(&file, 80 + 208 + 96 + 32, 0);
    word(&file, 80 + 208 + 32, 7);   // the skipped record is never read
    EXPECT_NE(Load(file), nullptr);
    // Every prefix of a good file is refused or read whole, never past its end.
    for (size_t size = 0; size < good.size(); size += 7) {
        // The copy holds only the kept bytes, so a read beyond the cut leaves the vector's
        // contents instead of landing in the rest of the good file.
        std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(size));
        Load(cut);
    }
}

TEST_F(SimulationData, TheDeleterLeavesABlockThatIsNotTheHeaps)
{
    _TBSimulationData own{};
    own.flags = BSIMDATA_NOTHEAP;
    bDeleteSimulationData(&own.info);   // would free stack memory otherwise
    // A file that says so still loads into the heap's block, which is freed.
    SimdFile file;
    file.headerFlags = BSIMDATA_NOTHEAP;
    std::vector<uint8_t> bytes = simdBuild(file);
    // Called directly and not through Load, because this test deletes the block itself.
    _TBSimulationData* data = bBuildSimulationData(bytes.data(), uint32_t(bytes.size()), 1);
    ASSERT_NE(data, nullptr);
    // The loader has to clear the bit taken from the file; if it stayed set, the deleter would
    // leave the block alone and it would leak.
    EXPECT_EQ(data->flags & BSIMDATA_NOTHEAP, 0u);
    bDeleteSimulationData(&data->info);   // the fixture's leak check sees it go
}

}   // namespace
