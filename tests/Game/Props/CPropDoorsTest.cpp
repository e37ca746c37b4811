// Doors on a box body at the origin sliding along x, without an actor (so
// every animation has ended as soon as it is asked for): unlocking and
// opening by mode, proximity with the character kind and the camera, the
// close sliding back, the checkpoint kept at rest, the extents of one and
// two leaves worked by hand, the second leaf's collision node beside the
// first's and its drawing in a warped view, and a lock of three keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Framework/Util/UtilStream.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDoors.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionSpace.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct Doors : PlatformTest {
    // The global camera pointer is cleared before the camera it may point at is deleted. A test
    // that never called CameraAt deletes null, which does nothing.
    void TearDown() override
    {
        fCurrentCamera = nullptr;
        delete camera;
        PlatformTest::TearDown();
    }
    // Lengths are given in units of 100, so the default distance of 2 slides a leaf 200 and the
    // radius of 3 reaches 300. With a second for the whole slide, an update of 0.1 moves a leaf by
    // 20, which is what the expected positions below are counted in. A leaves value of 1 makes a
    // door of two leaves.
    CPropDoors* Door(uint32_t start, uint32_t mode, uint32_t leaves = 0, uint32_t kind = 0, float distance = 2.0f)
    {
        auto* ec = NewClass<CECDoors>();
        ec->fDoorKind = leaves;
        ec->fSlideAxis = 0;
        ec->fOpenDistance = distance;
        ec->fOpenTime = 1.0f;
        ec->fCloseTime = 1.0f;
        ec->fStartState = start;
        ec->fOpeningRule = mode;
        ec->fProximityRadius = 3.0f;
        ec->fCharacterRestriction = kind;
        return PlaceProp<CPropDoors>(ec);
    }
    // The current character, of the kind, standing at x on the door's level.
    void CharacterAt(float x, uint32_t kind = 1)
    {
        // The character is made once per test; later calls only change its kind and place. Between
        // cases it therefore stays where the last call left it.
        if (!hero) {
            hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
            hero->fEntityClass = NewClass<CECPlayableCharacter>();
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
            hero->SetTransform(transform);
            // The hero holds the transform from here on, so the reference it was created with is
            // given up.
            transform->Release();
        }
        static_cast<CECPlayableCharacter*>(hero->fEntityClass)->fPlayableCharacterType = kind;
        hero->fTransform->fPosition[0] = x;
        characters->m_pCurrentCharacter = hero;
    }
    void CameraAt(float x)
    {
        if (!camera)
            camera = new ("File", 0, BALLOC_GAME) CFFlyAroundCamera(0);
        // The pointer is set on each call and not just when the camera is made, because the state
        // test clears it before every case.
        camera->fTransform->fPosition[0] = x;
        fCurrentCamera = camera;
    }
    static float Leaf(CPropDoors* d) { return d->GetMainBody()->position[0]; }
    CFCamera* camera = nullptr;
};

// Mode 0 opens and closes by who is near, mode 1 opens once unlocked, and mode 2 leaves the door
// to the script. Where the door itself decides to move, the first update only changes its state
// and the slide starts with the next: one update and five more give 100, not 120.
TEST_F(Doors, StatesByModeKindAndWhoIsNear)
{
    struct Case {
        const char* name;
        uint32_t start, mode, kind;
        std::function<void(Doors&, CPropDoors*)> act;
        int expectedState;
        float expectedLeaf;   // x of the first leaf; 200 open
    } cases[] = {
        {"mode 1 opens as soon as unlocked", DOOR_LOCKED, 1, 0,
         [](Doors& t, CPropDoors* d) { d->UnlockDoors(), t.Run(d, 1, 0.1f), t.Run(d, 12, 0.1f); }, DOOR_OPEN,
         200.0f},
        {"mode 0 stays closed once unlocked with nobody near", DOOR_LOCKED, 0, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(1000.0f), d->UnlockDoors(), t.Run(d, 12, 0.1f); }, DOOR_CLOSED,
         0.0f},
        {"mode 0 opens for the character near", DOOR_CLOSED, 0, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(250.0f), t.Run(d, 1, 0.1f), t.Run(d, 5, 0.1f); }, DOOR_OPENING,
         100.0f},
        {"mode 2 ignores the character", DOOR_CLOSED, 2, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(0.0f), t.Run(d, 20, 0.1f); }, DOOR_CLOSED, 0.0f},
        {"mode 2 stays open with nobody near", DOOR_OPEN, 2, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(1000.0f), t.Run(d, 20, 0.1f); }, DOOR_OPEN, 200.0f},
        {"mode 2 closed by a script slides back for the character", DOOR_OPEN, 2, 0,
         [](Doors& t, CPropDoors* d) {
             // Closing starts with the call, so six updates bring the leaf from 200 to 80. With
             // the character in the way, three more push it back to 140, while the state stays
             // CLOSING.
             t.CharacterAt(1000.0f), d->CloseDoors(), t.Run(d, 6, 0.1f), t.CharacterAt(0.0f), t.Run(d, 3, 0.1f);
         },
         DOOR_CLOSING, 140.0f},
        {"a closing door slides back, then closes from where it is", DOOR_OPEN, 0, 0,
         [](Doors& t, CPropDoors* d) {
             // The first update starts the close and the next five bring the leaf to 100. Two with
             // the character near take it back to 140, and one after it has left goes down to 120:
             // the close goes on from there and does not start over.
             t.CharacterAt(1000.0f), t.Run(d, 1, 0.1f), t.Run(d, 5, 0.1f), t.CharacterAt(0.0f), t.Run(d, 2, 0.1f),
                 t.CharacterAt(1000.0f), t.Run(d, 1, 0.1f);
         },
         DOOR_CLOSING, 120.0f},
        {"a character of another kind does not open it", DOOR_CLOSED, 0, 2,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(0.0f, 1), t.Run(d, 5, 0.1f); }, DOOR_CLOSED, 0.0f},
        {"a character of the kind opens it", DOOR_CLOSED, 0, 2,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(0.0f, 2), t.Run(d, 13, 0.1f); }, DOOR_OPEN, 200.0f},
        {"an open door stays open for a character of another kind", DOOR_OPEN, 0, 2,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(1000.0f, 1), t.Run(d, 20, 0.1f); }, DOOR_OPEN, 200.0f},
        {"an open door stays open while the camera is near", DOOR_OPEN, 0, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(1000.0f), t.CameraAt(100.0f), t.Run(d, 20, 0.1f); }, DOOR_OPEN,
         200.0f},
        {"the camera alone does not open a closed door", DOOR_CLOSED, 0, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(1000.0f), t.CameraAt(0.0f), t.Run(d, 5, 0.1f); }, DOOR_CLOSED,
         0.0f},
        {"locked again from closed", DOOR_CLOSED, 2, 0,
         [](Doors& t, CPropDoors* d) { d->LockDoors(), t.Run(d, 1, 0.1f); }, DOOR_LOCKED, 0.0f},
        {"a locked door neither opens nor locks", DOOR_LOCKED, 0, 0,
         [](Doors& t, CPropDoors* d) { t.CharacterAt(0.0f), d->OpenDoors(), d->LockDoors(), t.Run(d, 5, 0.1f); },
         DOOR_LOCKED, 0.0f},
    };
    for (const Case& c : cases) {
        CPropDoors* d = Door(c.start, c.mode, 0, c.kind);
        // A camera left near the door by an earlier case would hold an open door open.
        fCurrentCamera = nullptr;
        c.act(*this, d);
        EXPECT_EQ(d->m_doorState, c.expectedState) << c.name;
        EXPECT_NEAR(Leaf(d), c.expectedLeaf, 1e-3f) << c.name;
    }
}

TEST_F(Doors, ProximityIsOnTheGroundWithinTheBoundsHeight)
{
    // The mode plays no part here, as the point is tested directly and no update is run.
    CPropDoors* d = Door(DOOR_CLOSED, 0);
    // The bounds widen the height allowed: the radius of 300 is added beyond both ends, giving
    // -350 to 450, with the limits themselves outside.
    d->fBounds.min[1] = -50.0f;
    d->fBounds.max[1] = 150.0f;
    struct Case {
        float x, y, z;
        bool near;
    } cases[] = {
        {299.0f, 0.0f, 0.0f, true},    {300.0f, 0.0f, 0.0f, false},  {0.0f, 0.0f, 299.0f, true},
        {212.0f, 0.0f, 212.0f, true},  {213.0f, 0.0f, 213.0f, false}, {0.0f, 449.0f, 0.0f, true},
        {0.0f, 450.0f, 0.0f, false},   {0.0f, -349.0f, 0.0f, true},  {0.0f, -350.0f, 0.0f, false},
    };
    // On the ground the distance is round and not per axis: 212 along both gives 89888, under 300
    // squared, while 213 gives 90738 and is out. Exactly 300 does not count as near.
    for (const Case& c : cases) {
        const float point[4] = {c.x, c.y, c.z, 1.0f};
        EXPECT_EQ(d->CheckPointProximity(point), c.near) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(Doors, ExtentsOfOneAndTwoLeaves)
{
    // The distance of 2 is 200 units. For one leaf its sign picks the end that grows, -50 - 200 =
    // -250 for a negative one; for two leaves the sign makes no difference, as they cover both
    // sides.
    struct Case {
        uint32_t leaves;
        float distance;
        float closedMin, closedMax, openMin, openMax;
    } cases[] = {
        // One leaf, bounds -50..80 along x: closed as they are; open grows on the side it slides to.
        {0, 2.0f, -50.0f, 80.0f, -50.0f, 280.0f},
        {0, -2.0f, -50.0f, 80.0f, -250.0f, 80.0f},
        // Two leaves: e = max(|-50|, 80) = 80; closed -80..80, open -(80 + 200)..80 + 200.
        {1, 2.0f, -80.0f, 80.0f, -280.0f, 280.0f},
        {1, -2.0f, -80.0f, 80.0f, -280.0f, 280.0f},
    };
    for (const Case& c : cases) {
        CPropDoors* d = Door(DOOR_OPEN, 2, c.leaves, 0, c.distance);
        d->fBounds.min[0] = -50.0f;
        d->fBounds.max[0] = 80.0f;
        // The extents are worked out when the actor reports itself loaded, so the callback is
        // called by hand once the bounds are in place. It finds the door through its last
        // argument.
        CPropDoors::ActorResourceCallback(FRESOURCEREASON_LOADED, nullptr, nullptr, d);
        EXPECT_FLOAT_EQ(d->m_closedBoundsMin, c.closedMin);
        EXPECT_FLOAT_EQ(d->m_closedBoundsMax, c.closedMax);
        EXPECT_FLOAT_EQ(d->m_openBoundsMin, c.openMin);
        EXPECT_FLOAT_EQ(d->m_openBoundsMax, c.openMax);
        EXPECT_EQ(d->m_boundsPending, 0);
        // Started open, a door of two leaves is drawn with its open extent.
        EXPECT_FLOAT_EQ(d->fBounds.max[0], c.leaves ? c.openMax : 80.0f);
    }
}

TEST_F(Doors, TwoLeavesSlideApart)
{
    CPropDoors* d = Door(DOOR_CLOSED, 2, 1);
    ASSERT_NE(d->m_pLeaf2Body, nullptr);
    d->OpenDoors();
    // OpenDoors starts the slide itself, so all five updates count: 5 * 20 = 100, and the second
    // leaf mirrors it along the same axis.
    Run(d, 5, 0.1f);
    EXPECT_NEAR(Leaf(d), 100.0f, 1e-3f);
    EXPECT_NEAR(d->m_pLeaf2Body->position[0], -100.0f, 1e-3f);
}

TEST_F(Doors, TheSecondLeafsCollisionNodeHangsBesideTheFirsts)
{
    auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    _TBSimulation* sim = &node->fSimulation;
    ASSERT_NE(bcSimulationCreate(sim, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    _TBCollisionNode* group = bcCollisionNodeInit(nullptr, 0, nullptr);
    bcCollisionNodeAdd(sim->collisionSpace, group, nullptr);
    // The function runs on the door before it starts up. The first leaf must already hang in the
    // simulation under the group by then, because the second leaf takes its simulation and its
    // parent node from it.
    CPropDoors* d = PlaceProp<CPropDoors>(NewClass<CECDoors>(), [&](CPropDoors* p) {
        static_cast<CECDoors*>(p->fEntityClass)->fDoorKind = 1;
        bcSimulationAddBody(sim, p->GetMainBody(), nullptr, group);
    });
    ASSERT_NE(d->m_pLeaf2Body, nullptr);
    EXPECT_EQ(d->m_pLeaf2Body->simulation, sim);
    EXPECT_EQ(d->m_pLeaf2Body->collisionNode->parent, group);
    EXPECT_EQ(d->m_pLeaf2Body->collisionNode->space, sim->collisionSpace);
    // The door takes its second leaf's node out of the space itself. The first leaf was added by
    // the test, so the test removes it.
    d->PreShutdown(0);
    EXPECT_EQ(d->m_pLeaf2Body->collisionNode->space, nullptr);
    // Taken down from the inside out: the body, then the group it hung under, then the simulation,
    // and last the node that holds the simulation as a member.
    bcSimulationRemoveBody(sim, d->GetMainBody());
    bcCollisionNodeRemove(sim->collisionSpace, group);
    bcCollisionNodeDelete(group);
    bcSimulationDelete(sim);
    delete node;
}

// An actor that notes where its instance stood each time its solid pass drew.
class CNotedLeafActor : public CFActorResource {
public:
    CNotedLeafActor() : CFActorResource(0u, "leaf", 0, 0) {}
    // The matrix is read at the moment of drawing, since a warped view changes it only for the
    // length of the draw.
    void fRenderSolid() override { drawnAt.push_back(fInstance->objectMatrix[3][0]); }
    std::vector<float> drawnAt;
};

TEST_F(Doors, TheSecondLeafDrawsWhereAWarpedViewCarriesIt)
{
    // A view from the origin down +z; the leaf a box of 20 whose matrix stands it at (-100, 0, 1000).
    ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
    bdSetViewIdentity();
    bdSetViewClipPlanes(10.0f, 20000.0f);
    bdSetupView();
    CPropDoors* d = Door(DOOR_CLOSED, 2, 1);
    d->fFlags |= FWORLDNODE_SHOWN;
    _TBActor shape = {};
    // The bounds alternate lower and upper value for each axis, so x takes entries 0 and 1, y 2
    // and 3, z 4 and 5.
    for (int axis = 0; axis < 3; axis++)
        shape.bounds[2 * axis] = -10.0f, shape.bounds[2 * axis + 1] = 10.0f;
    _TBActorInstance instance = {};
    instance.actor = &shape;
    std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
    instance.objectMatrix[3][0] = -100.0f;
    instance.objectMatrix[3][2] = 1000.0f;
    CNotedLeafActor leaf;
    leaf.fInstance = &instance;
    leaf.fActorFlags = FACTOR_SOLIDPASS | FACTOR_NODESPREPARED;
    d->m_pLeaf2Actor = &leaf;
    TFRoomViewInfo view = {};
    std::memcpy(view.inverseMatrix, bIdentityMatrix, sizeof(TBMatrix));
    // The first draw leaves the view flags at 0, and the matrix then has no effect; the same
    // matrix moves the leaf once the view is marked as warped.
    view.inverseMatrix[3][0] = 1000.0f;   // the room is seen 1000 along x from where it stands
    d->Render_Midground(&view);
    view.viewFlags = FROOMVIEW_WARPED;
    d->Render_Midground(&view);
    // Behind the eye the leaf's own box test fails (the node's visibility speaks for the first leaf only).
    instance.objectMatrix[3][2] = -1000.0f;
    d->Render_Midground(&view);
    // Plain: where it stands; warped: -100 + 1000; afterwards its own matrix again.
    EXPECT_EQ(leaf.drawnAt, (std::vector<float>{-100.0f, 900.0f}));
    EXPECT_FLOAT_EQ(instance.objectMatrix[3][0], -100.0f);
    d->m_pLeaf2Actor = nullptr;
    // The instance is a local of this test and not the actor's to release, so the link is cut
    // before the actor is destroyed.
    leaf.fInstance = nullptr;
    bdCloseDisplay();
}

TEST_F(Doors, ACheckpointKeepsTheDoorAtRest)
{
    // A door caught in motion is saved as if the motion had finished. After three updates of
    // opening the leaf is at 60, yet the loaded door stands open at 200.
    struct Case {
        const char* name;
        uint32_t start;
        std::function<void(Doors&, CPropDoors*)> act;
        int saved;
        float leaf;
    } cases[] = {
        {"while opening", DOOR_CLOSED, [](Doors& t, CPropDoors* d) { d->OpenDoors(), t.Run(d, 3, 0.1f); }, DOOR_OPEN,
         200.0f},
        {"while unlocking", DOOR_LOCKED, [](Doors&, CPropDoors* d) { d->UnlockDoors(); }, DOOR_CLOSED, 0.0f},
        {"while closing", DOOR_OPEN, [](Doors& t, CPropDoors* d) { d->CloseDoors(), t.Run(d, 3, 0.1f); },
         DOOR_CLOSED, 0.0f},
        {"while locking", DOOR_CLOSED, [](Doors&, CPropDoors* d) { d->LockDoors(); }, DOOR_LOCKED, 0.0f},
    };
    for (const Case& c : cases) {
        CharacterAt(1000.0f);
        CPropDoors* saved = Door(c.start, 2);
        c.act(*this, saved);
        // The loading door starts open and in mode 0, so the mode of 2, and a closed or locked
        // state, can only have come from the record.
        CPropDoors* loaded = Door(DOOR_OPEN, 0);
        // Failures inside the shared save-and-load helper then name the case as well.
        SCOPED_TRACE(c.name);
        SaveAndLoadAfterARecord(saved, loaded);
        EXPECT_EQ(loaded->m_doorState, c.saved) << c.name;
        EXPECT_EQ(loaded->m_openMode, 2) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_proximityRadiusSquared, 90000.0f) << c.name;
        EXPECT_NEAR(Leaf(loaded), c.leaf, 1e-3f) << c.name;
    }
}

TEST_F(Doors, AnOddStartingStateIsReportedAndLocks)
{
    // 4 matches none of the starting states. The door ends up locked even in mode 1, which would
    // open it as soon as it was unlocked.
    CPropDoors* d = Door(4, 1);
    EXPECT_EQ(d->m_doorState, DOOR_LOCKED);
}

}   // namespace

// The slide loops are asked for in any loaded package (-1), where their samples are: in package 0, which
// holds none, they never sounded.
TEST_F(Doors, TheSlideLoopsComeFromAnyPackage)
{
    auto* ec = NewClass<CECDoors>();
    ec->fStartState = DOOR_CLOSED;
    ec->fOpenSound = 0x1234u;
    ec->fCloseSound = 0x5678u;
    // Cleared just before the door is placed, so the list holds only what its start-up asks for.
    sounds->calls.clear();
    PlaceProp<CPropDoors>(ec);
    // The package of -1 shows as an unsigned number, 4294967295, and the sound ids in decimal:
    // 0x1234 is 4660 and 0x5678 is 22136. The whole list is compared, so the order counts too, the
    // opening loop first.
    const std::vector<std::string> expected = {
        "positional 4294967295 4660 4660 255 3221225472 tracked",
        "positional 4294967295 22136 22136 255 3221225472 tracked",
    };
    EXPECT_EQ(sounds->calls, expected);
}
