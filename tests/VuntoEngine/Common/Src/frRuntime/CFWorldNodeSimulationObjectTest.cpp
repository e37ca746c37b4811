// Simulation objects: the shapes their classes build, the body's flags and
// groups, merging, joining and leaving simulations, pausing, pushing and
// pulling, the collision mesh coming and going, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frSimulationTestEnv.h"

namespace {

using SimulationObjects = SimulationObjectTest;

// Runs one table row per shape through build, check and delete. The node has no simulation above
// it, so a body and its geometry have to exist before any simulation takes them in.
TEST_F(SimulationObjects, EachClassBuildsItsShape)
{
    // One row holds the class record to write and what the built body must show. The centre is
    // compared only for solid shapes, so the zeros in the plane and mesh rows are filler.
    struct Case {
        const char* className;
        WsValues values;
        EBBodyType shape;
        float centre[3];   // of the geometry, from the node
        // Whether BBODYFLAG_SINGLEBLOCK is expected. The two mesh classes start without it, since
        // their body begins with a no-collision geometry.
        bool oneBlock;
    };
    // The three base-aligned boxes shift the centre by half the size along one axis, so that the
    // node sits on a face. With size 20, 40, 60, axis 0 gives y = 40 / 2 = 20, axis 1 gives z = 60
    // / 2 = 30 and axis 2 gives x = 20 / 2 = 10.
    const Case cases[] = {
        {"SimBodyBox", {{"fSize", {20, 40, 60}}, {"fOffset", {1, 2, 3}}}, BBODYTYPE_BOX, {1, 2, 3}, true},
        {"SimBodyBox", {{"fSize", {20, 40, 60}}, {"fBaseAligned", 1}, {"fBaseAxis", 0}}, BBODYTYPE_BOX, {0, 20, 0}, true},
        {"SimBodyBox", {{"fSize", {20, 40, 60}}, {"fBaseAligned", 1}, {"fBaseAxis", 1}}, BBODYTYPE_BOX, {0, 0, 30}, true},
        {"SimBodyBox", {{"fSize", {20, 40, 60}}, {"fBaseAligned", 1}, {"fBaseAxis", 2}}, BBODYTYPE_BOX, {10, 0, 0}, true},
        {"SimBodySphere", {{"fRadius", 5}, {"fOffset", {0, 7, 0}}}, BBODYTYPE_SPHERE, {0, 7, 0}, true},
        {"SimBodyCylinder", {{"fRadius", 3}, {"fLength", 10}, {"fOffset", {4, 0, 0}}}, BBODYTYPE_CYLINDER, {4, 0, 0}, true},
        {"SimBodyCapsule", {{"fRadius", 3}, {"fLength", 10}}, BBODYTYPE_CAPSULE, {0, 0, 0}, true},
        {"SimBodyCone", {{"fRadius", 3}, {"fLength", 12}}, BBODYTYPE_CONE, {0, 0, 0}, true},
        {"SimBodyPlane", {{"fNormalY", 2}}, BBODYTYPE_PLANE, {0, 0, 0}, true},
        {"SimBodyMesh", {}, BBODYTYPE_NOCOLLISION, {0, 0, 0}, false},
        {"SimBodyAnimMesh", {}, BBODYTYPE_NOCOLLISION, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(int(c.shape)));
        CFWorldNodeSimulationObject* object = Object("object", Record(c.className, c.values));
        _TBBody* body = Body(object);
        // Every check below reads through the body, so a missing one has to end the test here.
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->geometry->type, c.shape);
        // The object and its body must name the same geometry, not two equal ones. Code that swaps
        // the geometry has to update both pointers.
        EXPECT_EQ(object->fGeometry, body->geometry);
        EXPECT_EQ(object->GetMainBody(), body);
        // The body refers back to its owner as a CFWorldNode. The cast makes the comparison use
        // that base's address, which need not equal the derived object's.
        EXPECT_EQ(body->userData, static_cast<CFWorldNode*>(object));
        EXPECT_EQ((body->flags & BBODYFLAG_SINGLEBLOCK) != 0, c.oneBlock);
        // A plane has no meaningful centre and an unloaded mesh has no shape yet, so both are left
        // out of the centre check.
        if (c.shape != BBODYTYPE_PLANE && c.shape != BBODYTYPE_NOCOLLISION) {
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(body->geometry->centreOfMass[k], c.centre[k], 1e-4f) << k;
        }
        if (c.shape == BBODYTYPE_PLANE) {
            // The record asks for a normal of length 2 along y; it has to come out with length 1.
            EXPECT_EQ(body->geometry->data.plane->normal[1], 1.0f) << "the normal is normalised";
            EXPECT_EQ(body->geometry->mass, 0.0f) << "a plane has no mass";
        }
        EXPECT_EQ(body->simulation, nullptr) << "built outside any simulation";
        object->Delete();
    }
}

// A simulation object must stay usable as a node when no body can be built: loading logs a message
// and the later calls find nothing to act on.
TEST_F(SimulationObjects, WithoutABodyClassTheObjectIsAPlainProp)
{
    // No class, a class of another family: the record is read to its end, nothing is built.
    for (const char* className : {static_cast<const char*>(nullptr), "DefaultVuntoFollowCamera"}) {
        SCOPED_TRACE(className ? className : "none");
        WsSimulationObject record = Record(className, {});
        // The merge flag and the group are set on purpose. Without a body neither may leave a
        // trace, which the check for zero state flags below confirms.
        record.mergeRoot = true;
        record.collisionGroup = 0x10000;
        CFWorldNodeSimulationObject* object = Object("object", record);
        EXPECT_EQ(object->fKind, FSIMOBJKIND_BODY);
        EXPECT_EQ(object->fBody, nullptr);
        EXPECT_EQ(object->fStateFlags, 0u);
        EXPECT_NE(log.find("names no body class"), std::string::npos);
        // These calls all have to accept an object whose body is null, because the frame loop and
        // the package code do not ask first.
        object->PostSimulation();
        object->Pause(1, FSIMOBJECTPAUSE_SLEEP);
        object->UpdatePositionInSimulation(1, 1);
        object->Unload();   // no body: no mesh to swap
        object->Delete();
    }
    // Kinds past 2 stay unset and read nothing more; kind 2 reads nothing more.
    for (int kind : {2, 7, -1}) {
        WsSimulationObject record = Record(nullptr, {});
        record.kind = kind;
        CFWorldNodeSimulationObject* object = Object("object", record);
        // Only 2 gives NONE. Both 7 and -1 stay UNSET, so a negative kind is handled like one that
        // is too large.
        EXPECT_EQ(object->fKind, kind == 2 ? FSIMOBJKIND_NONE : FSIMOBJKIND_UNSET);
        object->Delete();
    }
}

// One record sets many class fields at once, and each is then looked up where it ends up: body
// flags, method flags, geometry, collision node or the object's own state.
TEST_F(SimulationObjects, TheClassSetsTheBodysFlagsGroupsAndInertia)
{
    WsSimulationObject record =
        Record("SimBodyBox", {{"fSize", {10, 20, 30}}, {"fNeverSleeps", 1}, {"fBodyFlag100", 1}, {"fNoRotation", 1},
                              {"fIntegration", 1}, {"fClearMethodOptions", 1}, {"fGravityScale", 0.5},
                              {"fNormalSnap", 0.25}, {"fMaterial", 3}, {"fStartAsleep", 1}, {"fExcludedAtStart", 1},
                              {"fIsotropicInertia", 1}});
    // Only the upper 16 bits are compared below: 0x12345678 must give 0x1234 and 0x9ABC00F0 must
    // give 0x9ABC. The lower halves are filled so that a mix-up of the two would show.
    record.collisionGroup = 0x12345678;
    record.collisionExclusion = 0x9ABC00F0;
    CFWorldNodeSimulationObject* object = Object("object", record);
    _TBBody* body = Body(object);
    ASSERT_NE(body, nullptr);
    // Masking with all four flags and comparing with the same four demands that every one is set,
    // while other flags may take any value.
    EXPECT_EQ(body->flags & (BBODYFLAG_NODISABLE | BBODYFLAG_NOGRAVITY | BBODYFLAG_NOROTATION | BBODYFLAG_MOVING),
              BBODYFLAG_NODISABLE | BBODYFLAG_NOGRAVITY | BBODYFLAG_NOROTATION | BBODYFLAG_MOVING);
    EXPECT_TRUE(body->methodFlags & 0x20000000);
    EXPECT_EQ(body->methodFlags & 7, 0u);
    EXPECT_EQ(body->gravityScale, 0.5f);
    EXPECT_EQ(body->collisionTolerance, 0.25f);
    EXPECT_EQ(body->material, 3);
    // An exact comparison: the two start options are the only state bits set, and no pause or
    // merge bit may come with them.
    EXPECT_EQ(object->fStateFlags, FSIMOBJ_STARTASLEEP | FSIMOBJ_EXCLUDED);
    EXPECT_EQ(body->collisionNode->group >> 16, 0x1234u);
    EXPECT_EQ(body->collisionNode->exclusion >> 16, 0x9ABCu);
    TBMatrix inertia;
    // The sides 10, 20 and 30 would give 1300/12 = 108.3 about x, 1000/12 = 83.3 about y and
    // 500/12 = 41.7 about z for a mass of 1. The isotropic option puts the largest on all three
    // diagonal terms.
    bcBodyGetMomentOfInertia(body, inertia, BBODYSPACE_BODY);
    EXPECT_EQ(inertia[0][0], inertia[1][1]);
    EXPECT_EQ(inertia[1][1], inertia[2][2]);
    // 1/12 m (20² + 30²), the largest moment, about every axis.
    EXPECT_NEAR(inertia[0][0], 1300.0f / 12, 0.01f);
    object->Delete();

    // A rotation lock keeps one term of the inverse tensor.
    object = Object("locked", Record("SimBodySphere", {{"fRadius", 2}, {"fRotationLock", 2}}));
    // A zero term in the inverse tensor means that no torque can turn the body that way, so the
    // lock works by clearing terms and not by a flag tested each step.
    const TBMatrix& inverse = Body(object)->geometry->inverseMomentOfInertia;
    // All nine terms are visited: with a lock value of 2 only [1][1] may differ from zero.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(inverse[i][j] != 0.0f, i == 1 && j == 1) << i << j;
    object->Delete();
}

// Follows one object from simulation to simulation. At each step the node pointer, the body's
// simulation pointer and the transform flags have to agree.
TEST_F(SimulationObjects, ObjectsJoinTheNearestSimulationAndLeaveIt)
{
    CFWorldNodeSimulation* global = Simulation("global");
    CFWorldNodeSimulation* a = Simulation("a");
    CFWorldNodeSimulation* b = Simulation("b");
    // This object is a child of a, while the loose one below has no simulation above it and falls
    // back to the global sector.
    CFWorldNodeSimulationObject* inA = Box("inA", 10, 0, 0, 0, a);
    CFWorldNodeSimulationObject* loose = Box("loose", 10, 0, 0, 0);
    FixUp({global, a, b, inA, loose});
    EXPECT_EQ(inA->fCurrentSimulationNode, a);
    EXPECT_EQ(Body(inA)->simulation, &a->fSimulation);
    EXPECT_EQ(loose->fCurrentSimulationNode, global) << "none above: the global sector's first";
    // While a simulation drives the body, both transforms carry the EXTERNAL flag. It has to be
    // cleared on leaving, or the node would no longer move by its own velocity.
    EXPECT_TRUE(inA->fTransform->fFlags & FTRANSFORM_EXTERNAL);
    EXPECT_TRUE(inA->fNextTransform->fFlags & FTRANSFORM_EXTERNAL);

    // Moving the node in the tree is enough to change simulation. The old one must drop the body,
    // hence the count of 0 in a below.
    inA->ReattachNode(b, nullptr);
    EXPECT_EQ(inA->fCurrentSimulationNode, b);
    EXPECT_EQ(Body(inA)->simulation, &b->fSimulation);
    EXPECT_EQ(a->fSimulation.bodyCount, 0);

    inA->ExcludeFromSimulation(1);
    EXPECT_EQ(inA->fCurrentSimulationNode, nullptr);
    EXPECT_EQ(Body(inA)->simulation, nullptr);
    EXPECT_FALSE(inA->fTransform->fFlags & FTRANSFORM_EXTERNAL) << "the transform moves by its own velocity again";
    // The node stayed under b while it was excluded, so the search up the tree finds b again and
    // the old simulation need not be remembered.
    inA->ExcludeFromSimulation(0);
    EXPECT_EQ(Body(inA)->simulation, &b->fSimulation);

    // With no simulation node anywhere an object is in none.
    global->Delete();
    a->Delete();
    // The object is now a child of b and has to go first: deleting a node deletes its children,
    // which would leave this pointer dangling.
    inA->Delete();
    b->Delete();
    // The search has no simulation left to find, so the call returns 0 and the body belongs to
    // none.
    EXPECT_EQ(loose->fSwitchSimulation(nullptr), 0);
    EXPECT_EQ(Body(loose)->simulation, nullptr);
    loose->Delete();
}

// A simulation node can exist without a working simulation behind it. An object below such a node
// must not join it.
TEST_F(SimulationObjects, ARefusedSimulationTakesNobodyIn)
{
    WsSimulation refused;
    // The negative body limit is what makes the simulation refuse its record.
    refused.maxBodies = -1;
    CFWorldNodeSimulation* bad = Simulation("bad", nullptr, refused);
    CFWorldNodeSimulationObject* object = Box("object", 10, 0, 0, 0, bad);
    FixUp({bad, object});
    EXPECT_EQ(object->fCurrentSimulationNode, nullptr);
    EXPECT_EQ(Body(object)->simulation, nullptr);
}

// Each pause type is tried on an awake and on a sleeping body, except NONE, which is tried on an
// awake one. Resuming has to undo what the pause did and, where it can, bring back the earlier
// sleep state.
TEST_F(SimulationObjects, PausingByType)
{
    // A row reads from left to right in time: the pause type and the body's state before it, the
    // state expected while paused, then the state expected after resuming.
    struct Case {
        EFSimObjectPauseType type;
        bool asleep;
        // The last of these, pausedIn, says whether the body is still in its simulation; only the
        // EXCLUDE rows expect it to have left.
        bool pausedAsleep, pausedStay, pausedNoCollide, pausedIn;
        bool resumedAsleep, resumedStay;
    };
    const Case cases[] = {
        {FSIMOBJECTPAUSE_NONE, false, false, false, false, true, false, false},
        {FSIMOBJECTPAUSE_SLEEP, false, true, false, false, true, false, false},
        {FSIMOBJECTPAUSE_SLEEP, true, true, false, false, true, true, false},
        {FSIMOBJECTPAUSE_STAYASLEEP, false, true, true, false, true, false, false},
        {FSIMOBJECTPAUSE_STAYASLEEP, true, true, true, false, true, true, false},
        {FSIMOBJECTPAUSE_NOCOLLIDE, false, true, false, true, true, false, false},
        // Turning collisions back on wakes the body, as every public body operation does.
        {FSIMOBJECTPAUSE_NOCOLLIDE, true, true, false, true, true, false, false},
        {FSIMOBJECTPAUSE_EXCLUDE, false, false, false, false, false, false, false},
        // Leaving the simulation wakes it.
        {FSIMOBJECTPAUSE_EXCLUDE, true, false, false, false, false, false, false},
    };
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + (c.asleep ? " asleep" : " awake"));
        CFWorldNodeSimulationObject* object = Box("object", 10, 0, 100, 0, simulation);
        FixUp({object});
        _TBBody* body = Body(object);
        // The starting state is set by hand after fix-up, so that a row does not depend on the
        // state in which the body joined.
        if (c.asleep)
            bcBodyDisable(body, 0, 0, 1);
        else
            bcBodyEnable(body, 0);
        object->Pause(1, c.type);
        EXPECT_TRUE(object->IsPaused());
        EXPECT_EQ(object->fPauseType, c.type);
        // The sleep state from before the pause is noted for every type. Resuming needs it to tell
        // a body that the pause put to sleep from one that was asleep already.
        EXPECT_EQ((object->fStateFlags & FSIMOBJ_WASASLEEP) != 0, c.asleep);
        EXPECT_EQ((body->state & BBODYSTATE_DISABLED) != 0, c.pausedAsleep);
        EXPECT_EQ((body->state & BBODYSTATE_STAYASLEEP) != 0, c.pausedStay);
        EXPECT_EQ((body->flags & BBODYFLAG_NOCOLLISION) != 0, c.pausedNoCollide);
        EXPECT_EQ(body->simulation != nullptr, c.pausedIn);
        // The second pause passes another type, NONE. If it were taken, fPauseType would be
        // overwritten and the noted sleep state would be lost, so a later resume could not undo
        // the first pause.
        const uint32_t state = object->fStateFlags;
        object->Pause(1, FSIMOBJECTPAUSE_NONE);
        EXPECT_EQ(object->fStateFlags, state) << "pausing twice changes nothing";
        EXPECT_EQ(object->fPauseType, c.type);
        object->Pause(0, c.type);
        EXPECT_FALSE(object->IsPaused());
        EXPECT_EQ((body->state & BBODYSTATE_DISABLED) != 0, c.resumedAsleep);
        EXPECT_EQ((body->state & BBODYSTATE_STAYASLEEP) != 0, c.resumedStay);
        EXPECT_FALSE(body->flags & BBODYFLAG_NOCOLLISION);
        // Whatever the type, the body is in a simulation again after resuming, the EXCLUDE rows
        // included.
        EXPECT_NE(body->simulation, nullptr);
        object->Delete();
    }
    // An object excluded before a type-4 pause stays excluded after it.
    CFWorldNodeSimulationObject* object = Box("object", 10, 0, 100, 0, simulation);
    FixUp({object});
    // The exclusion is made before the pause and so does not belong to it. Resuming may only undo
    // the pause's own removal.
    object->ExcludeFromSimulation(1);
    object->Pause(1, FSIMOBJECTPAUSE_EXCLUDE);
    object->Pause(0, FSIMOBJECTPAUSE_EXCLUDE);
    EXPECT_TRUE(object->fStateFlags & FSIMOBJ_EXCLUDED);
    EXPECT_EQ(Body(object)->simulation, nullptr);
}

// Pushing carries the node's transform into the body, pulling carries the body's pose and velocity
// back. The steps share one box, so each starts from where the last one left it.
TEST_F(SimulationObjects, PushesAndPulls)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNodeSimulationObject* box = Box("box", 10, 0, 100, 0, simulation);
    CFWorldNodeSimulationObject* wall = Box("wall", 10, 50, 0, 0, simulation, {{"fDynamic", 0}});
    FixUp({simulation, box, wall});
    _TBBody* body = Body(box);

    // A script move of the node goes into the body and wakes it.
    bcBodyDisable(body, 0, 0, 1);
    box->fNextTransform->SetPosition(5.0f, 100.0f, 0.0f);
    // PostUpdate sends the changed next transform to the body. The body was put to sleep first so
    // that the waking can be seen.
    box->PostUpdate();
    EXPECT_EQ(body->position[0], 5.0f);
    EXPECT_FALSE(body->state & BBODYSTATE_DISABLED);
    // A static body moves without waking.
    wall->fNextTransform->SetPosition(60.0f, 0.0f, 0.0f);
    wall->UpdatePositionInSimulation(1, 0);
    EXPECT_EQ(Body(wall)->position[0], 60.0f);

    // The body's pose and velocity come back once a displayed frame.
    const TBVector velocity = {120.0f, 0.0f, 0.0f, 0.0f};
    // The body's velocity is per second and the node's per sixtieth of a second, so 120 comes back
    // as 120 / 60 = 2.
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    box->fTransform->fFlags |= FTRANSFORM_TELEPORTED;
    // A new flip count stands for a new displayed frame. PostSimulation pulls once for each count,
    // so without this step it could skip the pull.
    bFlipCount++;
    box->PostSimulation();
    EXPECT_EQ(box->fNextTransform->fPosition[0], 5.0f);
    EXPECT_EQ(static_cast<CFMovingTransform*>(box->fTransform)->fVelocity[0], 2.0f) << "per sixtieth of a second";
    EXPECT_EQ(box->fTransform->fPosition[0], 5.0f) << "a teleported transform takes the pose too";
    bcBodySetPosition(body, velocity, BBODYPOSREF_ORIGIN, 1, 0);
    // The flip count has not changed since the last pull, so the body's move to x = 120 stays
    // unseen until the count goes up below.
    box->PostSimulation();
    EXPECT_EQ(box->fNextTransform->fPosition[0], 5.0f) << "once a frame only";
    bFlipCount++;
    box->PostSimulation();
    EXPECT_EQ(box->fNextTransform->fPosition[0], 120.0f);

    // A node flagged static is never moved by its body.
    box->fFlags |= FWORLDNODE_STATIC;
    // The body leaves x = 120 and the flip count goes up, so the static flag is the only thing
    // left to hold the node at 120.
    bcBodySetPosition(body, bIdentityVector, BBODYPOSREF_ORIGIN, 1, 0);
    bFlipCount++;
    box->PostSimulation();
    EXPECT_EQ(box->fNextTransform->fPosition[0], 120.0f);
    // The flag is taken off again so that the teleport step works on an ordinary moving node.
    box->fFlags &= ~FWORLDNODE_STATIC;

    // A teleport pushes at once.
    box->fNextTransform->SetPosition(-7.0f, 3.0f, 0.0f);
    // No PostUpdate follows: Teleport itself has to bring the new position to the body.
    box->Teleport();
    EXPECT_EQ(body->position[0], -7.0f);
}

// A merge root gathers the marked objects below it into one compound geometry on its own body. The
// masses show who was taken in, since each shape here weighs 1.
TEST_F(SimulationObjects, MergeRootsBuildOneCompoundBody)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject rootRecord = Record("SimBodyBox", {{"fSize", {10, 10, 10}}}, 0, 100, 0);
    rootRecord.mergeRoot = true;
    CFWorldNodeSimulationObject* root = Object("root", rootRecord, simulation);
    std::vector<CFWorldNode*> nodes = {simulation, root};
    for (int i = 0; i < 3; i++) {
        WsSimulationObject child = Record("SimBodySphere", {{"fRadius", 4}}, float(10 * (i + 1)), 100, 0);
        // This special mesh name marks an object for merging; no mesh is loaded under it.
        child.prop.collisionMesh = "<merged>";
        nodes.push_back(Object("child" + std::to_string(i), child, root));
    }
    // A nested root keeps its own marked child.
    WsSimulationObject nestedRecord = Record("SimBodyBox", {{"fSize", {4, 4, 4}}}, 0, 120, 0);
    nestedRecord.mergeRoot = true;
    // nodes[2] is the first child, after the simulation and the root. The nested root is therefore
    // two levels below the outer root, and the outer search has to stop at it.
    CFWorldNodeSimulationObject* nested = Object("nested", nestedRecord, nodes[2]);
    WsSimulationObject deep = Record("SimBodySphere", {{"fRadius", 1}}, 0, 130, 0);
    deep.prop.collisionMesh = "<merged>";
    CFWorldNodeSimulationObject* deepChild = Object("deep", deep, nested);
    nodes.push_back(nested);
    nodes.push_back(deepChild);
    // A plane under the root is never merged.
    WsSimulationObject planeRecord = Record("SimBodyPlane", {}, 0, 0, 0);
    planeRecord.prop.collisionMesh = "<merged>";
    CFWorldNodeSimulationObject* plane = Object("plane", planeRecord, root);
    nodes.push_back(plane);
    // Checked before fix-up: a marked child never gets a body of its own, only geometry that waits
    // for a root to take it.
    for (int i = 0; i < 3; i++) {
        auto* child = static_cast<CFWorldNodeSimulationObject*>(nodes[2 + i]);
        EXPECT_EQ(child->fBody, nullptr);
        EXPECT_TRUE(child->fStateFlags & FSIMOBJ_MERGED);
    }
    FixUp(nodes);
    ASSERT_NE(Body(root), nullptr);
    EXPECT_EQ(Body(root)->geometry->type, BBODYTYPE_COMBINED);
    EXPECT_EQ(root->fGeometry, Body(root)->geometry);
    // The box and three spheres give 1 + 3 = 4. A total of 6 would mean that the nested root and
    // its child had been taken in as well.
    EXPECT_NEAR(Body(root)->geometry->mass, 4.0f, 1e-5f) << "the root and its three children";
    EXPECT_EQ(Body(nested)->geometry->type, BBODYTYPE_COMBINED);
    EXPECT_NEAR(Body(nested)->geometry->mass, 2.0f, 1e-5f);
    EXPECT_NE(Body(plane), nullptr);
    EXPECT_EQ(Body(plane)->geometry->type, BBODYTYPE_PLANE);
    // The four merged spheres must not be counted, as a body left in the simulation for one of
    // them would collide with its own compound.
    EXPECT_EQ(simulation->fSimulation.bodyCount, 3) << "the root, the nested root and the plane";

    // The compound falls as one body.
    for (int frame = 0; frame < 30; frame++)
        Frame({simulation}, {root});
    EXPECT_LT(root->fNextTransform->fPosition[1], 100.0f);
    root->Delete();
}

// Being static wins over being a merge root: the root keeps its plain box and loses its merge
// flag, and the marked child is left without a body.
TEST_F(SimulationObjects, AStaticMergeRootIsAnOrdinaryBody)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject rootRecord = Record("SimBodyBox", {{"fSize", {10, 10, 10}}, {"fDynamic", 0}}, 0, 100, 0);
    rootRecord.mergeRoot = true;
    CFWorldNodeSimulationObject* root = Object("root", rootRecord, simulation);
    WsSimulationObject childRecord = Record("SimBodySphere", {{"fRadius", 4}}, 10, 100, 0);
    childRecord.prop.collisionMesh = "<merged>";
    CFWorldNodeSimulationObject* child = Object("child", childRecord, root);
    FixUp({simulation, root, child});
    EXPECT_EQ(Body(root)->geometry->type, BBODYTYPE_BOX);
    EXPECT_FALSE(root->fStateFlags & FSIMOBJ_MERGEROOT);
    EXPECT_EQ(child->fBody, nullptr);
    EXPECT_NE(child->fGeometry, nullptr) << "kept, and freed with its node";
    // The child goes first, because deleting the root would delete it too.
    child->Delete();
    root->Delete();
}

// A merge root without a transform stands at the origin: its children join
// it where they are.
TEST_F(SimulationObjects, AMergeRootWithoutATransformMergesAtTheOrigin)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject rootRecord = Record("SimBodyBox", {{"fSize", {10, 10, 10}}});
    // Taking the placement out of the record leaves the node without a transform, so the merge
    // cannot read the root's position from one.
    rootRecord.prop.node.node.transform.reset();
    rootRecord.mergeRoot = true;
    CFWorldNodeSimulationObject* root = Object("root", rootRecord, simulation);
    WsSimulationObject childRecord = Record("SimBodySphere", {{"fRadius", 4}}, 10, 0, 0);
    childRecord.prop.collisionMesh = "<merged>";
    CFWorldNodeSimulationObject* child = Object("child", childRecord, root);
    ASSERT_EQ(root->fTransform, nullptr);
    FixUp({simulation, root, child});
    ASSERT_NE(Body(root), nullptr);
    EXPECT_EQ(Body(root)->geometry->type, BBODYTYPE_COMBINED);
    EXPECT_NEAR(Body(root)->geometry->mass, 2.0f, 1e-5f) << "the root and its child";
    root->Delete();
}

// One merge takes at most 32 candidates. Here 34 are offered, so two stay outside the compound.
TEST_F(SimulationObjects, MergeCandidatesPastThirtyTwoAreLeftOutWithAMessage)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject rootRecord = Record("SimBodyBox", {{"fSize", {10, 10, 10}}}, 0, 100, 0);
    rootRecord.mergeRoot = true;
    CFWorldNodeSimulationObject* root = Object("root", rootRecord, simulation);
    std::vector<CFWorldNode*> nodes = {simulation, root};
    for (int i = 0; i < 34; i++) {
        WsSimulationObject child = Record("SimBodySphere", {{"fRadius", 1}}, float(i), 100, 0);
        child.prop.collisionMesh = "<merged>";
        nodes.push_back(Object("child" + std::to_string(i), child, root));
    }
    FixUp(nodes);
    EXPECT_NE(log.find("merges only 32"), std::string::npos);
    // The root's own box and the 32 accepted spheres give 1 + 32 = 33.
    EXPECT_NEAR(Body(root)->geometry->mass, 33.0f, 1e-4f);
    EXPECT_NE(static_cast<CFWorldNodeSimulationObject*>(nodes.back())->fGeometry, nullptr)
        << "the ones left out keep their geometry until their node goes";
    root->Delete();
}

// An anchor is a joint between the body and the world. It lives only as long as the body is in a
// simulation.
TEST_F(SimulationObjects, AnAnchoredBodyIsJoinedToTheWorld)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNodeSimulationObject* anchored = Box("anchored", 10, 0, 100, 0, simulation, {{"fAnchor", 1}});
    FixUp({simulation, anchored});
    ASSERT_NE(anchored->fAnchor, nullptr);
    EXPECT_EQ(simulation->fSimulation.jointCount, 1);
    for (int frame = 0; frame < 60; frame++)
        Frame({simulation}, {anchored});
    EXPECT_NEAR(anchored->fNextTransform->fPosition[1], 100.0f, 1.0f) << "held up by its joint";
    // Leaving the simulation has to take the joint along, or the simulation would keep one that
    // refers to a body it no longer holds.
    anchored->ExcludeFromSimulation(1);
    EXPECT_EQ(simulation->fSimulation.jointCount, 0);
    anchored->Delete();
}

// The body exists from the start with a no-collision geometry. Loading and unloading the package
// swap the geometry on that same body, so pointers to the body stay valid throughout.
TEST_F(SimulationObjects, TheCollisionMeshComesAndGoesWithItsPackage)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject record = Record("SimBodyMesh", {{"fDynamic", 0}}, 0, 0, 0);
    record.prop.collisionMesh = "floor.cms";
    CFWorldNodeSimulationObject* floor = Object("floor", record, simulation);
    FixUp({simulation, floor});
    EXPECT_TRUE(floor->fClient.fIsRegistered());
    EXPECT_EQ(floor->fClient.fNameCRC, bkStringLwrCRC("floor", 0)) << "the own client is named after the node";
    _TBBody* body = Body(floor);
    EXPECT_EQ(body->geometry->type, BBODYTYPE_NOCOLLISION);
    // A missing mesh still returns 1 and leaves the body as it is, unlike LoadSystem, which
    // returns 0 while its data is missing.
    EXPECT_EQ(floor->LoadBody(nullptr), 1) << "the mesh is not there yet";
    // The test stands in for the package loader by setting the resource directly, and takes it out
    // again by hand before the shutdown.
    floor->fCollisionResource->fResource = FloorMesh(500, 0);
    EXPECT_EQ(floor->Load(nullptr), 1);
    EXPECT_EQ(body->geometry->type, BBODYTYPE_MESH);
    EXPECT_EQ(floor->fGeometry, body->geometry);
    // The swap must not drop the body from its simulation.
    EXPECT_EQ(body->simulation, &simulation->fSimulation);
    floor->Unload();
    EXPECT_EQ(body->geometry->type, BBODYTYPE_NOCOLLISION);
    floor->fCollisionResource->fResource = nullptr;
    floor->PreShutdown(0);
    EXPECT_FALSE(floor->fClient.fIsRegistered());
    floor->Delete();
}

// Runs the same scene twice from scratch. The first run must end asleep at the right height, and
// the second must repeat every height of the first.
TEST_F(SimulationObjects, ABoxComesToRestOnTheMeshFloorAndReplaysExactly)
{
    // Builds the scene, steps it for 600 frames, stores the box's height after each and returns
    // whether the box ended asleep.
    const auto run = [this](std::vector<float>* track) {
        WsSimulation record;
        // Penalty contacts four times as stiff as the default; a body slower
        // than 30 units a second that stays within a unit for half a second sleeps.
        record.method = 0;
        record.springFactor = 4.0f;
        record.restTest = true;
        record.restTime = 0.5f;
        record.restDistance = 1.0f;
        record.restAngle = 0.05f;
        record.sleep[0] = 30.0f;
        record.sleep[1] = 2.0f;
        CFWorldNodeSimulation* simulation = Simulation("simulation", nullptr, record);
        WsSimulationObject floorRecord = Record("SimBodyMesh", {{"fDynamic", 0}});
        floorRecord.prop.collisionMesh = "floor.cms";
        CFWorldNodeSimulationObject* floor = Object("floor", floorRecord, simulation);
        CFWorldNodeSimulationObject* box = Box("box", 20, 3, 60, -2, simulation);
        FixUp({simulation, floor, box});
        // The mesh is supplied only after fix-up, so the floor is solid from the Load call on and
        // before the first frame runs.
        floor->fCollisionResource->fResource = FloorMesh(500, 0);
        floor->Load(nullptr);
        bool touched = false;
        for (int frame = 0; frame < 600; frame++) {
            Frame({simulation}, {box});
            track->push_back(box->fNextTransform->fPosition[1]);
            // Once landed, and while awake, each is in contact with the other's body.
            if (frame == 60)
                touched = box->IsInContactWithBody(Body(floor)) && floor->IsInContactWithBody(Body(box));
        }
        EXPECT_TRUE(touched);
        // A body is never reported as being in contact with itself.
        EXPECT_EQ(box->IsInContactWithBody(Body(box)), nullptr);
        // Read before the simulation is deleted, since that takes the floor and the box with it.
        const bool asleep = Body(box)->state & BBODYSTATE_DISABLED;
        floor->fCollisionResource->fResource = nullptr;
        simulation->Delete();
        return asleep;
    };
    std::vector<float> first, second;
    EXPECT_TRUE(run(&first)) << "the box sleeps";
    // The box has a side of 20, so its centre rests at 20 / 2 = 10 above a floor at height 0.
    EXPECT_NEAR(first.back(), 10.0f, 0.1f) << "it rests on its half height, within 1%";
    run(&second);
    // Both tracks hold 600 values, one for each frame. Comparing bytes allows no rounding
    // difference at all, so state left over from the first run would show up here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0) << "replays are exact";
}

// A copy must own or share its geometry in such a way that neither object depends on the other's
// lifetime. Order 0 deletes the copy first, order 1 the source.
TEST_F(SimulationObjects, CopiesOfEveryShapeLiveAndDieInEitherOrder)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    const std::vector<std::pair<const char*, WsValues>> classes = {
        {"SimBodyBox", {{"fSize", {4, 6, 8}}, {"fOffset", {1, 0, 0}}}},
        {"SimBodySphere", {{"fRadius", 3}, {"fOffset", {0, 2, 0}}}},
        {"SimBodyCylinder", {{"fRadius", 3}, {"fLength", 10}}},
        {"SimBodyCapsule", {{"fRadius", 2}, {"fLength", 6}, {"fOffset", {0, 0, 5}}}},
        {"SimBodyCone", {{"fRadius", 3}, {"fLength", 9}}},
        {"SimBodyPlane", {}},
        {"SimBodyMesh", {}},
    };
    for (int order = 0; order < 2; order++) {
        for (const auto& [className, values] : classes) {
            SCOPED_TRACE(std::string(className) + (order ? " source first" : " copy first"));
            CFWorldNodeSimulationObject* source = Object("source", Record(className, values, 0, 50, 0), simulation);
            FixUp({source});
            // The copy becomes a sibling of the source, not a child, so that deleting the source
            // leaves it alive.
            CFWorldNode* copy = source->ReplicateNode(source, sector, FATTACH_SIBLING, "%s_copy", 0);
            auto* twin = static_cast<CFWorldNodeSimulationObject*>(copy);
            _TBBody* a = Body(source);
            _TBBody* b = Body(twin);
            ASSERT_NE(b, nullptr);
            EXPECT_NE(a, b);
            EXPECT_EQ(b->geometry->type, a->geometry->type);
            EXPECT_EQ(b->geometry->mass, a->geometry->mass);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(b->geometry->centreOfMass[k], a->geometry->centreOfMass[k], 1e-5f);
            // BBODYFLAG_MATRICES is masked out because it may differ between a body and its fresh
            // copy; the remaining flags have to match.
            EXPECT_EQ(b->flags & ~BBODYFLAG_MATRICES, a->flags & ~BBODYFLAG_MATRICES);
            EXPECT_EQ(b->simulation, a->simulation) << "the copy joins the source's simulation";
            EXPECT_EQ(twin->fAnchor, nullptr);
            (order ? source : copy)->Delete();
            (order ? copy : static_cast<CFWorldNode*>(source))->Delete();
        }
    }
    // A merge root's compound is shared by its copy.
    WsSimulationObject rootRecord = Record("SimBodyBox", {{"fSize", {10, 10, 10}}}, 0, 100, 0);
    rootRecord.mergeRoot = true;
    CFWorldNodeSimulationObject* root = Object("root", rootRecord, simulation);
    WsSimulationObject childRecord = Record("SimBodySphere", {{"fRadius", 4}}, 10, 100, 0);
    childRecord.prop.collisionMesh = "<merged>";
    CFWorldNodeSimulationObject* child = Object("child", childRecord, root);
    FixUp({root, child});
    for (int order = 0; order < 2; order++) {
        // The copy is attached under the simulation and not under the root, so it outlives the
        // root in the second round.
        CFWorldNode* copy = root->ReplicateNode(simulation, sector, FATTACH_CHILD, "%s_copy", 0);
        EXPECT_EQ(Body(static_cast<CFWorldNodeSimulationObject*>(copy))->geometry->type, BBODYTYPE_COMBINED);
        if (order == 0) {
            copy->Delete();
        } else {
            // The compound is shared, so it has to survive the root's deletion until the copy has
            // gone as well.
            root->Delete();
            copy->Delete();
        }
    }
}

// Kind 1 makes the object a system with its own class and a client for its data file. Since the
// data never arrives in this test, it covers the record, the registration and the waiting state.
TEST_F(SimulationObjects, ASystemRecordHoldsItsClassAndData)
{
    WsSimulationObject record = Record("SimSystem", {{"fExcludedAtStart", 1}});
    record.kind = 1;
    record.prop.levels = {{"doll.act", 0}};
    record.data = "doll.sim";
    record.dataDeploy = 2;
    record.collisionGroup = 0x30000;
    CFWorldNodeSimulationObject* object = Object("doll", record);
    EXPECT_EQ(object->fKind, FSIMOBJKIND_SYSTEM);
    ASSERT_NE(object->fSystemClass, nullptr);
    ASSERT_NE(object->fSystemData, nullptr);
    // The client is known by the checksum of its lower-case file name.
    EXPECT_EQ(object->fSystemData->fNameCRC, bkStringLwrCRC("doll.sim", 0));
    EXPECT_EQ(object->fSystemData->fType, EFResourceClientType(15));
    EXPECT_EQ(object->fSystemDeploy, 2);
    EXPECT_EQ(object->fCollisionGroup, 0x30000u);
    EXPECT_TRUE(object->fStateFlags & FSIMOBJ_EXCLUDED);
    EXPECT_TRUE(object->fActorResource->fActorFlags & 0x4000) << "the actor is tied to the system";
    FixUp({object});
    EXPECT_TRUE(object->fSystemData->fIsRegistered());
    EXPECT_TRUE(object->fClient.fIsRegistered());
    EXPECT_EQ(object->LoadSystem(nullptr), 0) << "not loaded: tried again with the next package";
    EXPECT_EQ(object->fBody, nullptr) << "no system without its data";
    // Until the data is there the object has no body, so pausing and the pull after a step must
    // both cope with that.
    object->Pause(1, FSIMOBJECTPAUSE_NOCOLLIDE);
    object->PostSimulation();
    // A copy takes its own class and data client.
    CFWorldNode* copy = object->ReplicateNode(object, sector, FATTACH_SIBLING, "%s_copy", 0);
    auto* twin = static_cast<CFWorldNodeSimulationObject*>(copy);
    EXPECT_NE(twin->fSystemClass, nullptr);
    // The pointers have to differ because each object lets go of its own class and client. The
    // name checksum is the same, so both wait for the same data.
    EXPECT_NE(twin->fSystemClass, object->fSystemClass);
    EXPECT_NE(twin->fSystemData, object->fSystemData);
    EXPECT_EQ(twin->fSystemData->fNameCRC, object->fSystemData->fNameCRC);
    // The source goes first, which would harm the copy if it had borrowed anything from it.
    object->Delete();
    copy->Delete();

    // Without a system class nothing is built and the record is still read to its end.
    WsSimulationObject bare = Record(nullptr, {});
    bare.kind = 1;
    bare.data = "doll.sim";
    object = Object("bare", bare);
    // Without the class the data is dropped too, although the record names a file, so no client is
    // left waiting for data that nothing would use.
    EXPECT_EQ(object->fSystemClass, nullptr);
    EXPECT_EQ(object->fSystemData, nullptr);
    EXPECT_NE(log.find("names no system class"), std::string::npos);
    object->Delete();
}

}   // namespace
