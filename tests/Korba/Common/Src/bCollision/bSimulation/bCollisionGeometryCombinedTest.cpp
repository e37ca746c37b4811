// Combined geometries: attaching, wrapping, refusals, children without mass
// and deletion; capsules replaced by spheres; scaling primitives; world
// copies of every kind.
#include <limits>

#include "bSimulationTestEnv.h"

namespace {

// The fixture for the tests of combined geometries. A geometry pushed into geometries must be
// taken out again before a test deletes it by hand, as AttachingTwoSpheres does.
class Combined : public SimTest {
protected:
    // A sphere geometry the test (or its combined parent) deletes itself.
    _TBCollisionGeometry* Loose(float x, float radius, float mass)
    {
        // Flags of 0 leave out DELETEDATAWITHGEOM, so deleting the geometry does not take the
        // sphere record from Keep with it.
        return bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, Keep(SphereAt(x, 0, 0, radius)), mass, nullptr, 0);
    }

    // Lists the children in the order they were attached. It works only on a combined geometry,
    // whose next leads to its child list; on a sphere that is not attached, next is null.
    static std::vector<_TBCollisionGeometry*> Children(const _TBCollisionGeometry* combined)
    {
        std::vector<_TBCollisionGeometry*> children;
        // The child list is a ring with a head that is no child: combined->next is the head, the
        // first child follows it, and the walk ends on coming back to the head.
        for (_TBCollisionGeometry* c = combined->next->next; c != combined->next; c = c->next)
            children.push_back(c);
        return children;
    }
};

TEST_F(Combined, AttachingTwoSpheres)
{
    _TBCollisionGeometry* a = Sphere(0, 0, 0, 1, 1);
    _TBCollisionGeometry* b = Sphere(5, 5, 5, 1, 1);
    // The w of 0 shows that an offset's w is not carried over: the slot's position below still
    // ends in 1.
    const TBVector at = {2, 0, 0, 0};
    // A null parent makes a new combined geometry with room for two children. The null position
    // leaves a at its own centre of mass, the origin.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, a, nullptr, nullptr, 2);
    ASSERT_NE(combined, nullptr);
    geometries.push_back(combined);
    // Here the position is given, so b goes to (2, 0, 0) and its own centre (5, 5, 5) plays no
    // part. An existing combined parent is extended in place and returned.
    EXPECT_EQ(bcCollisionGeometryAttach(combined, b, at, nullptr, 2), combined);
    EXPECT_EQ(combined->type, BBODYTYPE_COMBINED);
    EXPECT_EQ(combined->mass, 2);
    EXPECT_EQ(combined->inverseMass, 0.5f);
    // The mean weighted by mass: (1 x 0 + 1 x 2) / 2 = 1 along x.
    ExpectFloats(combined->centreOfMass, {1, 0, 0, 1});
    ExpectFloats(combined->centreOfRotation, {1, 0, 0, 1});
    // Slots are relative to the common centre of mass, so attaching b also moved the first slot: 0
    // - 1 = -1 for a and 2 - 1 = 1 for b.
    ExpectFloats(combined->data.slots[0].position, {-1, 0, 0, 1});
    ExpectFloats(combined->data.slots[1].position, {1, 0, 0, 1});
    ExpectFloats(combined->data.slots[1].orientation, {0, 0, 0, 1});
    // 2 x (0.4 r^2) + 2 x 1 across the line of centres.
    TBMatrix tensor;
    bcCollisionGeometryGetMomentOfInertia(combined, tensor);
    ExpectDiagonal(tensor, 0.8f, 2.8f, 2.8f);
    // The box over the children's spheres: (-2, -1, -1) to (2, 1, 1).
    EXPECT_NEAR(combined->radius, std::sqrt(6.0f), 1e-6f);
    // The box above is relative to the centre of mass. Its middle is (0, 0, 0), and adding the
    // centre (1, 0, 0) brings it back to the geometry's frame.
    ExpectFloats(combined->centreOfGeometry, {1, 0, 0, 1});
    EXPECT_NEAR(combined->volume, 2 * 4.1887903f, 1e-5f);
    EXPECT_EQ(Children(combined), (std::vector<_TBCollisionGeometry*>{a, b}));
    // The first child's prev is the ring's head, not null and not the combined geometry itself.
    EXPECT_EQ(a->prev, combined->next);
    EXPECT_EQ(combined->prev, nullptr);
    // Being attached counts as a use of the child, just as a body's use of a geometry does.
    EXPECT_EQ(a->useCount, 1);
    EXPECT_EQ(b->useCount, 1);
    // Deleting the combined geometry without its children lets them go free.
    geometries.pop_back();
    // The entry leaves geometries first, because the pointer is dead after this call.
    bcCollisionGeometryDelete(combined, 0);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(a->useCount, 0);
    // With its links and its use count cleared, b can be attached again. No position is given, so
    // its own centre (5, 5, 5) counts, untouched by the earlier offset.
    _TBCollisionGeometry* again = bcCollisionGeometryAttach(nullptr, b, nullptr, nullptr, 1);
    ASSERT_NE(again, nullptr);
    geometries.push_back(again);
    ExpectFloats(again->centreOfMass, {5, 5, 5, 1});
}

TEST_F(Combined, AParentOfAnotherKindIsWrappedFirst)
{
    _TBCollisionGeometry* a = Sphere(0, 0, 0, 1, 1);
    _TBCollisionGeometry* b = Sphere(0, 0, 0, 1, 1);
    const TBVector at = {2, 0, 0, 1};
    // One slot cannot hold the wrapped parent and the child: nothing changes.
    EXPECT_EQ(bcCollisionGeometryAttach(a, b, at, nullptr, 1), nullptr);
    EXPECT_TRUE(LastError("bcCollisionGeometryAttach: No room for another child"));
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->useCount, 0);
    EXPECT_EQ(b->useCount, 0);
    // The same call with two slots gives a new combined geometry: a is wrapped into slot 0 at its
    // own centre, and the position applies to b alone. The centre is (0 + 2) / 2 = 1, which puts a
    // at -1.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(a, b, at, nullptr, 2);
    ASSERT_NE(combined, nullptr);
    geometries.push_back(combined);
    EXPECT_EQ(Children(combined), (std::vector<_TBCollisionGeometry*>{a, b}));
    ExpectFloats(combined->data.slots[0].position, {-1, 0, 0, 1});
    ExpectFloats(combined->centreOfMass, {1, 0, 0, 1});
}

TEST_F(Combined, ChildrenThatWouldNotFitOrCannotBeAttachedAreRefused)
{
    _TBCollisionGeometry* a = Sphere(0, 0, 0, 1, 1);
    _TBCollisionGeometry* b = Sphere(1, 0, 0, 1, 1);
    _TBCollisionGeometry* c = Sphere(2, 0, 0, 1, 1);
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, a, nullptr, nullptr, 2);
    geometries.push_back(combined);
    bcCollisionGeometryAttach(combined, b, nullptr, nullptr, 2);
    const float mass = combined->mass;
    // One refused call: the parent, the child and the text expected in the last error. The child
    // may not be null, as its use count is read.
    struct Refusal {
        _TBCollisionGeometry* parent;
        _TBCollisionGeometry* child;
        const char* message;
    };
    // Four slots with one taken, so the two refusals with this parent are due to the child and not
    // to a lack of room.
    _TBCollisionGeometry* other = bcCollisionGeometryAttach(nullptr, c, nullptr, nullptr, 4);
    geometries.push_back(other);
    // A body's world copy has room for the children the body found.
    _TBCollisionGeometry* used = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 4);
    geometries.push_back(used);
    // From here on used belongs to a body, and attaching to it is refused although three of its
    // slots are free.
    Body(used);
    // The rows in turn: a full parent, a combined child, a child attached elsewhere, a parent that
    // is itself a child, a new parent without slots, and a parent that a body uses.
    for (const Refusal& r : {Refusal{combined, Sphere(3, 0, 0, 1, 1), "No room for another child"},
                             Refusal{other, combined, "The child is combined or attached already"},
                             Refusal{other, b, "The child is combined or attached already"},
                             Refusal{b, Sphere(3, 0, 0, 1, 1), "The parent is attached already"},
                             Refusal{nullptr, Sphere(3, 0, 0, 1, 1), "No room for another child"},
                             Refusal{used, Sphere(3, 0, 0, 1, 1), "The parent is in use by a body"}}) {
        SCOPED_TRACE(r.message);
        // The count is taken before the call, since it is not 0 for every row: b already has one
        // use from its own parent.
        const int uses = r.child->useCount;
        // The count of 0 matters for the row with the null parent, which asks for a combined
        // geometry without a single slot.
        EXPECT_EQ(bcCollisionGeometryAttach(r.parent, r.child, nullptr, nullptr, 0), nullptr);
        EXPECT_TRUE(LastError(r.message));
        EXPECT_EQ(r.child->useCount, uses);
    }
    // No refusal may leave a child half attached: both rings and the mass are as they were before
    // the loop.
    EXPECT_EQ(Children(combined), (std::vector<_TBCollisionGeometry*>{a, b}));
    EXPECT_EQ(Children(other), (std::vector<_TBCollisionGeometry*>{c}));
    EXPECT_EQ(combined->mass, mass);
}

TEST_F(Combined, ChildrenWithoutMassKeepTheCentreWhereItIs)
{
    // With a total mass of 0 a mean weighted by mass would be 0 / 0. The centre stays at the first
    // child instead, and so the second slot keeps the full offset of 2.
    const TBVector far = {2, 0, 0, 1};
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 0), nullptr, nullptr, 2);
    geometries.push_back(combined);
    bcCollisionGeometryAttach(combined, Sphere(0, 0, 0, 1, 0), far, nullptr, 2);
    ExpectFloats(combined->centreOfMass, {0, 0, 0, 1});
    ExpectFloats(combined->data.slots[1].position, {2, 0, 0, 1});
    // The inverse of no mass is 0, not infinity.
    EXPECT_EQ(combined->inverseMass, 0);
    EXPECT_NEAR(combined->radius, std::sqrt(11.0f), 1e-6f);   // the box (-1, -1, -1) to (3, 1, 1)
}

TEST_F(Combined, TheRadiusReachesTheFarthestCornerOfTheChildrensBox)
{
    // Mass 3 at the origin and 1 at (4, -4, 0), both of radius 1: the centre
    // of mass is (1, -1, 0) and the box over the children (-2, -4, -1) to (4,
    // 2, 1). Its corners (-2, -4, -1) and (4, 2, 1) lie sqrt(21) away, but the
    // second sphere reaches sqrt(18) + 1 and the corner (4, -4, 1) sqrt(33).
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 3), nullptr, nullptr, 2);
    geometries.push_back(combined);
    bcCollisionGeometryAttach(combined, Sphere(4, -4, 0, 1, 1), nullptr, nullptr, 2);
    // (3 x 0 + 1 x 4) / 4 = 1 and (3 x 0 + 1 x -4) / 4 = -1.
    ExpectFloats(combined->centreOfMass, {1, -1, 0, 1});
    EXPECT_NEAR(combined->radius, std::sqrt(33.0f), 1e-6f);
    // The middle of the box is (1, -1, 0) from the centre of mass; adding that centre gives (2,
    // -2, 0).
    ExpectFloats(combined->centreOfGeometry, {2, -2, 0, 1});
    // The sphere needs about 5.24. The corner at sqrt(33), about 5.74, covers it, while sqrt(21),
    // about 4.58, would cut the second sphere off.
    EXPECT_GE(combined->radius, std::sqrt(18.0f) + 1);
}

TEST_F(Combined, ACombinedGeometryIsTheLibrarysWhoeverOwnsItsChild)
{
    _TBCollisionGeometry record;
    bcCollisionGeometryCreate(&record, BBODYTYPE_SPHERE, Keep(SphereAt(0, 0, 0, 1)), 1, nullptr,
                              BCOLGEOMFLAG_DELETEATTACHEDGEOMS);
    // The child lies on the stack and so carries CALLERMEMORY. Were that flag passed on, deleting
    // the combined geometry would only mark it and leak its memory.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, &record, nullptr, nullptr, 1);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->flags & (BCOLGEOMFLAG_CALLERMEMORY | BCOLGEOMFLAG_DELETED), 0u);
    // This flag does pass from the child to its new parent, and it is what makes the delete below
    // reach the record.
    EXPECT_TRUE(combined->flags & BCOLGEOMFLAG_DELETEATTACHEDGEOMS);
    bcCollisionGeometryDelete(combined, 0);   // freed (the leak check), the child only marked
    EXPECT_TRUE(record.flags & BCOLGEOMFLAG_DELETED);
}

TEST_F(Combined, DeletingWithTheChildren)
{
    // The children are Loose and not put into geometries, since deleting the parent frees them and
    // a second delete would touch freed memory.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Loose(0, 1, 1), nullptr, nullptr, 3);
    bcCollisionGeometryAttach(combined, Loose(1, 1, 1), nullptr, nullptr, 3);
    // Set by hand, because the children were made with flags of 0 and passed no such flag on.
    combined->flags |= BCOLGEOMFLAG_DELETEATTACHEDGEOMS;
    bcCollisionGeometryDelete(combined, 0);   // the leak check sees the children go too
}

TEST_F(Combined, ACapsuleBecomesSpheres)
{
    // Radius 0.5 and length 2: trunc(3 / 1) + 1 = 4 spheres, 2/3 apart.
    auto* record = Keep(_TBCollisionAACapsule{{0, 0, 0, 1}, 0.5f, 2});
    // Made directly and not added to geometries, as the call below deletes it. The user data is
    // the address of the local pointer, which the spheres must inherit.
    _TBCollisionGeometry* capsule = bcCollisionGeometryCreate(nullptr, BBODYTYPE_AACAPSULE, record, 1, &record, 0);
    // A count of 0 has the function work out the number of spheres. The 1 deletes the old capsule,
    // so that pointer may not be used afterwards.
    _TBCollisionGeometry* spheres = bCollisionGeometryReplaceCapsuleWithSpheres(capsule, 0, 1);
    ASSERT_NE(spheres, nullptr);
    geometries.push_back(spheres);
    EXPECT_TRUE(spheres->flags & BCOLGEOMFLAG_DELETEATTACHEDGEOMS);
    // The sphere centres lie at y = 0, 2/3, 4/3 and 2, with a mean of 1. The mass of 1 is shared
    // out evenly, a quarter to each.
    ExpectFloats(spheres->centreOfMass, {0, 1, 0, 1}, 1e-6f);
    EXPECT_NEAR(spheres->mass, 1, 1e-6f);
    const std::vector<_TBCollisionGeometry*> children = Children(spheres);
    ASSERT_EQ(children.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Relative to the centre at y = 1 the slots are -1, -1/3, 1/3 and 1: the end spheres sit
        // at the ends of the capsule's segment.
        ExpectFloats(spheres->data.slots[i].position, {0, -1 + 2.0f * float(i) / 3, 0, 1}, 1e-6f);
        EXPECT_EQ(children[size_t(i)]->mass, 0.25f);
        EXPECT_EQ(children[size_t(i)]->userData, &record);
        EXPECT_EQ(children[size_t(i)]->data.sphere, children[0]->data.sphere);   // one shared record
        // Only the first child owns the record that all four share. A second owner would free it
        // twice when the children are deleted.
        EXPECT_EQ(children[size_t(i)]->flags & BCOLGEOMFLAG_DELETEDATAWITHGEOM, i == 0 ? 1u : 0u);
    }
    EXPECT_EQ(children[0]->data.sphere->radius, 0.5f);
}

TEST_F(Combined, ATurnedCapsuleBecomesSpheresAlongItsAxis)
{
    // Turned a quarter about z, the capsule from (1, 0, 0) runs to (3, 0, 0);
    // its spheres lie on that segment in the geometry frame.
    _TBCollisionCapsule record = {{1, 0, 0, 1}, {}, 0.5f, 2};
    Turn(record.orientation, 0, 0, 1, 1.5707964f);
    _TBCollisionGeometry* capsule = Geometry(BBODYTYPE_CAPSULE, &record, 3);
    // Turn by a quarter about z takes the capsule's y axis to +x here, so the centre is the base
    // plus half the length: 1 + 2 / 2 = 2.
    ExpectFloats(capsule->centreOfMass, {2, 0, 0, 1}, 1e-6f);
    // A count of 3 is used as given: over a length of 2 the spheres are 2 / (3 - 1) = 1 apart.
    _TBCollisionGeometry* spheres = bCollisionGeometryReplaceCapsuleWithSpheres(capsule, 3, 0);
    ASSERT_NE(spheres, nullptr);
    geometries.push_back(spheres);
    for (int i = 0; i < 3; ++i) {
        TBVector centre;
        // Slots are relative to the centre of mass, so it is added back: -1 + 2 = 1, 0 + 2 = 2 and
        // 1 + 2 = 3.
        bmVectorAdd(centre, spheres->data.slots[i].position, spheres->centreOfMass);
        ExpectFloats(centre, {1.0f + float(i), 0, 0}, 1e-5f);
    }
    EXPECT_EQ(capsule->useCount, 0);   // kept: deleteOld was 0
}

TEST_F(Combined, CapsulesThatCannotBecomeSpheres)
{
    _TBCollisionAACapsule record = {{0, 0, 0, 1}, 0.5f, 2};
    _TBCollisionAACapsule thin = {{0, 0, 0, 1}, 0, 2};
    // A capsule shell has the same record as a solid capsule but is refused: the type decides, not
    // the data.
    _TBCollisionGeometry* shell = Geometry(BBODYTYPE_AACAPSULESHELL, &record, 1);
    _TBCollisionGeometry* sphere = Sphere(0, 0, 0, 1, 1);
    for (_TBCollisionGeometry* geom : {shell, sphere}) {
        EXPECT_EQ(bCollisionGeometryReplaceCapsuleWithSpheres(geom, 2, 0), nullptr);
        EXPECT_TRUE(LastError("bCollisionGeometryReplaceCapsuleWithSpheres: Body collision geometry is not a capsule"));
    }
    _TBCollisionGeometry* capsule = Geometry(BBODYTYPE_AACAPSULE, &record, 1);
    // A negative count is refused; only 0 asks for a count to be worked out.
    EXPECT_EQ(bCollisionGeometryReplaceCapsuleWithSpheres(capsule, -1, 1), nullptr);
    // With a radius of 0 the count would come from a division by a diameter of 0.
    _TBCollisionGeometry* line = Geometry(BBODYTYPE_AACAPSULE, &thin, 1);
    EXPECT_EQ(bCollisionGeometryReplaceCapsuleWithSpheres(line, 0, 1), nullptr);
    EXPECT_TRUE(LastError("Cannot make the spheres"));
    // A length from a damaged file: no count of spheres fits it.
    for (float length : {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(length);
        // Either length makes the worked-out count infinite or NaN, and converting such a float to
        // an integer is undefined in C++. The length has to be turned down before the conversion.
        _TBCollisionAACapsule bad = {{0, 0, 0, 1}, 0.5f, length};
        _TBCollisionGeometry* geom = Geometry(BBODYTYPE_AACAPSULE, &bad, 1);
        EXPECT_EQ(bCollisionGeometryReplaceCapsuleWithSpheres(geom, 0, 1), nullptr);
        EXPECT_TRUE(LastError("Cannot make the spheres"));
    }
}

TEST_F(Combined, ScalingPrimitives)
{
    // Scaling works in place about the origin: positions and lengths are multiplied, while
    // orientations, normals and the w of positions stay.
    _TBCollisionSphere sphere = SphereAt(1, 2, 3, 1);
    _TBCollisionCapsule capsule = {{1, 0, 0, 1}, {0, 0.6f, 0, 0.8f}, 0.5f, 2};
    _TBCollisionBox box = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    _TBCollisionTriangle triangle = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {0.6f, 0.8f, 0, 1}};
    EXPECT_EQ(bCollisionDataScale({&sphere}, BBODYTYPE_SPHERE, 2), 1);
    ExpectFloats(sphere.centre, {2, 4, 6, 1});
    EXPECT_EQ(sphere.radius, 2);
    EXPECT_EQ(bCollisionDataScale({&capsule}, BBODYTYPE_CAPSULE, 3), 1);
    ExpectFloats(capsule.base, {3, 0, 0, 1});
    ExpectFloats(capsule.orientation, {0, 0.6f, 0, 0.8f});
    EXPECT_EQ(capsule.radius, 1.5f);
    EXPECT_EQ(capsule.length, 6);
    // A box shell uses the same record as a solid box and scales the same way.
    EXPECT_EQ(bCollisionDataScale({&box}, BBODYTYPE_BOXSHELL, 0.5f), 1);
    ExpectFloats(box.centre, {0.5f, 0.5f, 0.5f, 1});
    ExpectFloats(box.halfExtents, {0.5f, 1, 1.5f});
    EXPECT_EQ(bCollisionDataScale({&triangle}, BBODYTYPE_TRIANGLE, 2), 1);
    ExpectFloats(triangle.vertex[1], {0, 2, 0, 1});
    // The stored normal is not the one these vertices would give, which shows that it is left
    // alone and not worked out anew.
    ExpectFloats(triangle.normal, {0.6f, 0.8f, 0, 1});
    for (EBBodyType kind : {BBODYTYPE_PLANE, BBODYTYPE_MESH, BBODYTYPE_COMBINED, BBODYTYPE_TRIANGLELIST,
                            BBODYTYPE_BOUNDEDPLANE, BBODYTYPE_USERCOLLTYPE}) {
        // The same sphere goes in for every kind, so a refusal must come from the type alone,
        // before the data is touched.
        EXPECT_EQ(bCollisionDataScale({&sphere}, kind, 2), 0);
        EXPECT_TRUE(LastError("bCollisionDataScale: This type is not yet implemented here : " + std::to_string(kind)));
    }
    // Still the values after the first scaling by 2: the refused calls wrote nothing.
    ExpectFloats(sphere.centre, {2, 4, 6, 1});
    EXPECT_EQ(bCollisionDataScale({nullptr}, BBODYTYPE_NOCOLLISION, 2), 1);
    // A mesh was refused at scale 2 above, so the test for scale 1 comes before the one for the
    // type.
    EXPECT_EQ(bCollisionDataScale({&sphere}, BBODYTYPE_MESH, 1), 1);   // scale 1: nothing to do
}

TEST_F(Combined, WorldCopies)
{
    // A sphere's copy: a record of its own with w = 1 and the radius.
    _TBCollisionGeometry* sphere = Sphere(1, 2, 3, 2, 1);
    // With null for the memory the library allocates the copy. Create sets w already, init fills
    // in the radius, and delete needs the same geometry again to know the kind.
    _UBGeometryType copy = bBodyCreateWorldCollisionGeometry(nullptr, sphere);
    ASSERT_NE(copy.sphere, sphere->data.sphere);
    EXPECT_EQ(copy.sphere->centre[3], 1);
    bBodyInitWorldCollisionGeometry(sphere, copy);
    EXPECT_EQ(copy.sphere->radius, 2);
    bBodyDeleteWorldCollisionGeometry(sphere, copy);
    // A plane's copy takes the whole record.
    auto* plane = Keep(_TBCollisionPlane{{0, 1, 0}, 3});
    _TBCollisionGeometry* flat = Geometry(BBODYTYPE_PLANE, plane, 0);
    copy = bBodyCreateWorldCollisionGeometry(nullptr, flat);
    bBodyInitWorldCollisionGeometry(flat, copy);
    EXPECT_EQ(copy.plane->distance, 3);
    bBodyDeleteWorldCollisionGeometry(flat, copy);
    // Kinds that are never moved share the geometry's record; no collision
    // has none.
    _TBCollisionTriangle triangle = {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}, {0, 1, 0, 1}};
    _TBCollisionGeometry* list =
        Geometry(BBODYTYPE_TRIANGLELIST, Keep(_TBCollisionTriangleList{1, 0, &triangle, nullptr, {}, 0}), 0);
    // The pointer is the geometry's own, so there is nothing separate to initialise or delete
    // here.
    EXPECT_EQ(bBodyCreateWorldCollisionGeometry(nullptr, list).data, list->data.data);
    _TBCollisionGeometry* none = Geometry(BBODYTYPE_NOCOLLISION, nullptr, 1);
    EXPECT_EQ(bBodyCreateWorldCollisionGeometry(nullptr, none).data, nullptr);
    // A combined geometry's copy holds its children's, each initialised.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 2);
    geometries.push_back(combined);
    bcCollisionGeometryAttach(combined, Sphere(1, 0, 0, 3, 1), nullptr, nullptr, 2);
    // The copy is an array in slot order, one entry for each child. The radii 1 and 3 tell the two
    // entries apart.
    copy = bBodyCreateWorldCollisionGeometry(nullptr, combined);
    bBodyInitWorldCollisionGeometry(combined, copy);
    EXPECT_EQ(copy.children[0].sphere->radius, 1);
    EXPECT_EQ(copy.children[1].sphere->radius, 3);
    EXPECT_EQ(copy.children[1].sphere->centre[3], 1);
    bBodyDeleteWorldCollisionGeometry(combined, copy);
    // Bad kinds.
    _TBCollisionGeometry bad = *sphere;
    // A copy by value that shares the sphere's record; only its type is wrong. It is never deleted
    // as a geometry.
    bad.type = EBBodyType(40);
    EXPECT_EQ(bBodyCreateWorldCollisionGeometry(nullptr, &bad).data, nullptr);
    EXPECT_TRUE(LastError("bBodyCreateWorldCollisionGeometry: Unsupported type: 40"));
    // The copy was deleted above and is passed only to fill the argument: with an unknown type
    // neither call may look into it.
    bBodyInitWorldCollisionGeometry(&bad, copy);
    EXPECT_TRUE(LastError("bBodyInitWorldCollisionGeometry: Unsupported type: 40"));
    bBodyDeleteWorldCollisionGeometry(&bad, copy);
    // Deleting a copy reads the geometry's type, so a body must go while its geometry still
    // exists. That is why a bad type brings this message.
    EXPECT_TRUE(LastError("Remember to delete bodies before deleting the collision geometries"));
}

TEST_F(Combined, AMeshCopyTakesThePlacementFromItsSource)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Box({0, 0, 0}, {2, 4, 6}, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_MESH, mesh, 1);
    // Creating the geometry moved the mesh by minus its centre (1, 2, 3), so that its centre of
    // mass lies at the origin.
    ExpectFloats(mesh->position, {-1, -2, -3, 1}, 1e-5f);
    _UBGeometryType copy = bBodyCreateWorldCollisionGeometry(nullptr, geom);
    bBodyInitWorldCollisionGeometry(geom, copy);
    EXPECT_EQ(copy.mesh->source, mesh);
    // The triangles and nodes are shared with the source, not duplicated, so the source has to
    // outlive its copies. Its copyCount keeps track of them.
    EXPECT_EQ(copy.mesh->triangles, mesh->triangles);
    EXPECT_EQ(copy.mesh->nodes, mesh->nodes);
    EXPECT_EQ(copy.mesh->fastList, nullptr);
    EXPECT_TRUE(copy.mesh->flags & BCOLLMESHFLAG_FASTLISTS);
    EXPECT_FALSE(copy.mesh->flags & BCOLLMESHFLAG_CALLERMEMORY);
    EXPECT_EQ(mesh->copyCount, 1u);
    // Once the copy is made and initialised, the source's own placement is back at the origin and
    // its MOVED flag is cleared.
    ExpectFloats(mesh->position, {0, 0, 0, 1});
    EXPECT_FALSE(mesh->flags & BCOLLMESHFLAG_MOVED);
    // A copy in the caller's memory is marked so.
    std::vector<uint8_t> memory(sizeof(_TBCollisionMesh) + 16);
    // Rounds the address up to a multiple of 16. An address ending in 8 skips (16 - 8) % 16 = 8
    // bytes, and an aligned one skips none thanks to the outer % 16. The 16 spare bytes cover the
    // longest skip, 15.
    void* aligned = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
    _UBGeometryType given = bBodyCreateWorldCollisionGeometry(aligned, geom);
    EXPECT_EQ(given.data, aligned);
    bBodyInitWorldCollisionGeometry(geom, given);
    EXPECT_TRUE(given.mesh->flags & BCOLLMESHFLAG_CALLERMEMORY);
    EXPECT_EQ(mesh->copyCount, 2u);
    bBodyDeleteWorldCollisionGeometry(geom, copy);
    // The remaining count is for the copy in the caller's memory.
    EXPECT_EQ(mesh->copyCount, 1u);
}

}   // namespace
