// Joint nodes: the record, each kind's parameter block, bad axes and ends,
// joints made in the simulation, breaking, and ends going before the node.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frSimulationTestEnv.h"

namespace {

// What the recording creator was given on its last call.
struct JointCall {
    int calls = 0;
    _TBBody* bodies[2] = {};
    float anchors[2][4] = {};
    int flags = 0;
    EBJointType kind = BJOINTTYPE_BALLANDSOCKET;
    // The longest block checked here is the limited planar one: 48 bytes of axes and five floats,
    // 68 bytes or 17 floats. The remaining three must arrive as zeros.
    float block[20] = {};
    float jointSize = 0.0f;
};
JointCall gJointCall;

// Stands in for the real creator through CFWorldNodeJoint::fCreator. It returns null, so the node
// is left without a joint and the tests judge the arguments alone; the bodies may be null too, as
// they are stored but not read.
_TBJoint* RecordJointCreate(_TBJoint*, _TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                            int flags, EBJointType kind, const void* params, void*)
{
    gJointCall.calls++;
    gJointCall.bodies[0] = body1;
    gJointCall.bodies[1] = body2;
    std::memcpy(gJointCall.anchors[0], offset1, sizeof gJointCall.anchors[0]);
    std::memcpy(gJointCall.anchors[1], offset2, sizeof gJointCall.anchors[1]);
    gJointCall.flags = flags;
    gJointCall.kind = kind;
    // This reads all 80 bytes whatever the kind, so the caller must hand over a buffer of at least
    // that size even for kinds whose block is empty.
    std::memcpy(gJointCall.block, params, sizeof gJointCall.block);
    // The joint size is a global and not an argument, so it has to be sampled during the call;
    // afterwards the node has already put the old value back.
    gJointCall.jointSize = bJointSize;
    return nullptr;
}

class JointNodes : public SimulationObjectTest {
protected:
    void SetUp() override
    {
        SimulationObjectTest::SetUp();
        gJointCall = JointCall();
    }
    void TearDown() override
    {
        // The creator is a static member shared by all joint nodes. Without this, a test that
        // installed the recorder would leave it in force for the tests after it, which need real
        // joints.
        CFWorldNodeJoint::fCreator = bcJointCreate;
        SimulationObjectTest::TearDown();
    }

    // Makes the node and has it read the record, but neither fixes it up nor makes the joint; the
    // caller does that with FixUp or CreateJoint. The integer 4242 behind the record is a marker:
    // if the node reads one token too few or too many, the next integer is not 4242 and the check
    // fails.
    CFWorldNodeJoint* Joint(const std::string& name, const WsJoint& record, CFWorldNode* parent = nullptr)
    {
        auto* node = static_cast<CFWorldNodeJoint*>(Make(FWORLDNODETYPE_JOINT, name, parent));
        WsTokens tokens;
        wsJoint(&tokens, record);
        tokens.push_back(wsInt(4242));
        Read(node, tokens, form);
        EXPECT_EQ(world->fParser.fGetNextInt(), 4242) << "the record was not read to its end";
        return node;
    }

    // A system of two boxes of edge 10 along x from the point (body ids 1 and 2), as its data would build it.
    static _TBSimulationSystem* TwoBoxSystem(float x, float y)
    {
        _TBSimulationSystem* system =
            bSimulationSystemCreate(nullptr, BSYSTEM_GENERIC, int(sizeof(_TBSimulationSystem)), 0, 2, 0, 0, 0);
        for (int i = 0; i < 2; i++) {
            // Half-extents of 5 give the edge of 10. The box is a local of the loop body, so the
            // geometry must take a copy, and the flags hand that copy to the geometry and the
            // geometry to the body for deletion.
            _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {5, 5, 5, 1}};
            _TBCollisionGeometry* shape =
                bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, BCOLGEOMFLAG_MAKECOPYOFDATA |
                                                                                       BCOLGEOMFLAG_DELETEDATAWITHGEOM);
            // The centres lie 10 apart, which is one edge, so the two boxes start face to face.
            const TBVector at = {x + float(i) * 10, y, 0, 1};
            _TBBody* body = bcBodyCreate(nullptr, shape, nullptr, at, nullptr,
                                         BBODYFLAG_MOVING | BBODYFLAG_DELETECOLLISIONGEOMWITHBODY, 0, nullptr);
            // Ids count from 1 and the array from 0: the body with id 2 is bodies[1].
            body->dataId = uint32_t(i + 1);
            // The link is set in both directions by hand: the body learns its system here and the
            // system gets the body in its array on the next line.
            bBodySetSystem(body, system);
            system->bodies[i] = body;
        }
        return system;
    }

    // A joint record placed at the point.
    static WsJoint At(int kind, float x, float y, float z)
    {
        WsJoint record;
        record.kind = kind;
        record.node.transform = WsPlacement{{x, y, z}, {1, 1, 1}, {0, 0, 0, 1}};
        return record;
    }
};

TEST_F(JointNodes, TheRecordsLimitsAxesAndFlags)
{
    WsJoint record = At(BJOINTTYPE_PLANAR, 0, 0, 0);
    // A pair of limits means no limit only when both are 0. Here the pair is 0 and 10, so the 0
    // stays a real limit and the 10 degrees become about 0.1745 radians.
    record.limits[2] = 0;
    record.limits[3] = 10;
    record.axes[0] = 0;
    record.axes[1] = 2;
    record.breakable = true;
    record.breakingThreshold = 500;
    // The flag for a solved joint is then absent from the expected set below, while FJOINT_ACTIVE
    // is there without the record asking for it.
    record.solved = false;
    record.movementSphere = true;
    record.parameters[4] = 5;
    CFWorldNodeJoint* joint = Joint("joint", record);
    EXPECT_EQ(joint->fLimits[0], FLT_MAX) << "0 and 0: no limit";
    EXPECT_EQ(joint->fLimits[1], FLT_MAX);
    EXPECT_EQ(joint->fLimits[2], 0.0f);
    EXPECT_EQ(joint->fLimits[3], 10.0f * (3.14159265f / 180.0f));
    EXPECT_EQ(joint->fAxisIndex[0], 1) << "the planar rule: 0 and 2 give 1";
    EXPECT_EQ(joint->fBreakingThreshold, 500.0f);
    EXPECT_EQ(joint->fJointFlags, FJOINT_ACTIVE | FJOINT_BREAKABLE | FJOINT_MOVEMENTSPHERE);
    EXPECT_EQ(joint->fParameters[4], 5.0f) << "read, though no kind uses it";

    struct Planar {
        int kind, first, second, wanted;
    };
    // For the planar kinds the two axes in the plane are replaced by the one across it. The
    // expected values fit 3 minus both indices: 1 and 2 give 0, 2 and 0 give 1. Two equal axes, 0
    // and 0, give 3, which names no axis. The hinge is the counter-example: its first axis stays
    // 1.
    for (const Planar& c : {Planar{BJOINTTYPE_PLANAR, 1, 2, 0}, Planar{BJOINTTYPE_TWISTABLEPLANAR, 2, 0, 1},
                            Planar{BJOINTTYPE_PLANAR, 0, 0, 3}, Planar{BJOINTTYPE_HINGE, 1, 2, 1}}) {
        record = At(c.kind, 0, 0, 0);
        record.axes[0] = c.first;
        record.axes[1] = c.second;
        EXPECT_EQ(Joint("planar", record)->fAxisIndex[0], c.wanted) << c.kind << " " << c.first << " " << c.second;
    }
    // A copy holds no joint settings.
    auto* copy = static_cast<CFWorldNodeJoint*>(joint->ReplicateNode(joint, sector, FATTACH_SIBLING, "%s_copy", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fJoint, nullptr);
    EXPECT_EQ(copy->fJointFlags, 0u);
    EXPECT_EQ(copy->fKind, BJOINTTYPE_BALLANDSOCKET);
}

TEST_F(JointNodes, EachKindsBlockByteByByte)
{
    // The node turned a quarter about y: x becomes (0, 0, 1), z becomes (-1, 0, 0) (row vectors).
    const float s = std::sqrt(0.5f);
    // The fourth component of an axis is 1 in the block, not 0, so it is part of what is compared.
    const float X[4] = {0, 0, 1, 1}, Y[4] = {0, 1, 0, 1}, Z[4] = {-1, 0, 0, 1};
    struct Case {
        int kind;
        // Positions are in bytes to match the block's layout. Whatever a case does not list is
        // expected to be zero.
        std::vector<std::pair<int, std::vector<float>>> block;   // byte position, floats
    };
    const float lim = 3.14159265f / 180.0f;
    // The inputs are chosen so that a value tells where it came from. The limits are 10 to 40
    // degrees, and parameter k holds k + 1, so the sprung hinge's 7 and 9 are parameters[6] and
    // parameters[8]. The line's -1.5 is half the distance from its upper end 4 to its lower end 1.
    const Case cases[] = {
        {BJOINTTYPE_BALLANDSOCKET, {}},
        {BJOINTTYPE_LIMITEDBALLANDSOCKET, {{0, {X, X + 4}}, {16, {Z, Z + 4}}, {32, {20 * lim, 30 * lim, 40 * lim}}}},
        {BJOINTTYPE_HINGE, {{0, {X, X + 4}}}},
        {BJOINTTYPE_LIMITEDHINGE, {{0, {X, X + 4}}, {16, {10 * lim, 20 * lim}}}},
        {BJOINTTYPE_SPRUNGHINGE, {{0, {X, X + 4}}, {16, {10 * lim, 20 * lim}}, {24, {7, 9}}}},
        {BJOINTTYPE_LINE, {{0, {Y, Y + 4}}, {16, {-1.5f}}}},
        {BJOINTTYPE_LIMITEDLINE,
         {{0, {Y, Y + 4}}, {16, {X, X + 4}}, {32, {Z, Z + 4}}, {48, {-1.5f, 20 * lim, 30 * lim, 40 * lim}}}},
        {BJOINTTYPE_LIMITEDPLANAR,
         {{0, {X, X + 4}}, {16, {Y, Y + 4}}, {32, {Z, Z + 4}}, {48, {1, 2, 20 * lim, 30 * lim, 40 * lim}}}},
        {BJOINTTYPE_BOX, {{0, {X, X + 4}}, {16, {Y, Y + 4}}, {32, {1, 2, 3}}}},
        {BJOINTTYPE_FIXED, {}},
    };
    CFWorldNodeJoint::fCreator = RecordJointCreate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WsJoint record = At(c.kind, 10, 20, 30);
        // With s in y and w and zeros elsewhere, the quaternion is a quarter turn about y, since s
        // is the sine and cosine of 45 degrees.
        record.node.transform->orientation[1] = s;
        record.node.transform->orientation[3] = s;
        const float limits[4] = {10, 20, 30, 40};
        std::copy(limits, limits + 4, record.limits);
        for (int k = 0; k < 9; k++)
            record.parameters[k] = float(k + 1);
        record.secondAnchor[0] = 5;
        // Clearing the record for each case makes the count of 1 mean this case alone, and keeps
        // an old block from passing for a new one.
        gJointCall = JointCall();
        CFWorldNodeJoint* joint = Joint("joint", record);
        joint->CreateJoint(world);
        ASSERT_EQ(gJointCall.calls, 1);
        EXPECT_EQ(gJointCall.kind, c.kind);
        EXPECT_EQ(gJointCall.flags, 0x1801) << "solved and active";
        EXPECT_EQ(gJointCall.bodies[0], nullptr);
        // The second anchor is passed on as given: the node stands at x = 10 and is turned, yet
        // the 5 arrives unchanged.
        EXPECT_EQ(gJointCall.anchors[1][0], 5.0f) << "the world's second anchor";
        float wanted[20] = {};
        for (const auto& [byte, values] : c.block)
            std::copy(values.begin(), values.end(), wanted + byte / 4);
        // All 20 floats are compared, so a value written to a wrong place fails as well as a
        // missing one. The tolerance allows for rounding in the turned axes.
        for (int k = 0; k < 20; k++)
            EXPECT_NEAR(gJointCall.block[k], wanted[k], 1e-6f) << "byte " << k * 4;
        // The line's middle: parameters 1 and 4 give m = 2.5, anchor 1 moved along axis 2 (y).
        const float shift = c.kind == BJOINTTYPE_LINE || c.kind == BJOINTTYPE_LIMITEDLINE ? 2.5f : 0.0f;
        EXPECT_FLOAT_EQ(gJointCall.anchors[0][1], 20.0f + shift);
        joint->Delete();
    }
}

TEST_F(JointNodes, TheLineMiddleAndTheJointSize)
{
    CFWorldNodeJoint::fCreator = RecordJointCreate;
    WsJoint record = At(BJOINTTYPE_LINE, 0, 0, 0);
    // The ends -50 and 150 have their middle at 50 and lie 100 to either side. The first anchor
    // moves to the middle, and the block's float 4, at byte 16, holds the lower end measured from
    // there: -100.
    record.parameters[0] = -50;
    record.parameters[3] = 150;
    Joint("line", record)->CreateJoint(world);
    EXPECT_EQ(gJointCall.block[4], -100.0f);
    EXPECT_EQ(gJointCall.anchors[0][1], 50.0f);

    // The global size must be the record's 3 during the call and the old value afterwards, or it
    // would leak into joints made later.
    const float before = bJointSize;
    record = At(BJOINTTYPE_FIXEDORIENTATION, 7, 8, 9);
    record.jointSize = 3;
    Joint("fixed", record)->CreateJoint(world);
    EXPECT_EQ(gJointCall.jointSize, 3.0f) << "in force while made";
    // For this kind both anchors are built from the joint size, 3 along y, and the node's own
    // place at 7, 8, 9 plays no part.
    for (const auto& anchor : gJointCall.anchors)
        EXPECT_EQ(std::vector<float>(anchor, anchor + 4), (std::vector<float>{0, 3, 0, 1}));
    EXPECT_EQ(bJointSize, before);

    // Kinds not built, and kinds outside the table, make nothing and leave the size as it was.
    for (int kind : {int(BJOINTTYPE_WHEEL), int(BJOINTTYPE_PRISMATIC), int(BJOINTTYPE_SPRING), 99, -1}) {
        // The record still carries a joint size of 3, so a kind that sets the global and then
        // gives up without putting it back would be noticed below.
        gJointCall = JointCall();
        record.kind = kind;
        CFWorldNodeJoint* joint = Joint("other", record);
        joint->CreateJoint(world);
        EXPECT_EQ(gJointCall.calls, 0) << kind;
        EXPECT_EQ(bJointSize, before);
    }
}

TEST_F(JointNodes, BadAxesAndEndsMakeNoJoint)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNodeSimulationObject* box = Box("box", 10, 0, 50, 0, simulation);
    CFWorldNodeSimulationObject* plain = Object("plain", Record(nullptr, {}), simulation);
    CFWorldNode* other = MakeAdvanced("other", simulation);
    struct Case {
        const char* what;
        int kind;
        int axes[3];
        const char* end;
        const char* message;   // null: a joint is made
    };
    // Two checks on the axes are told apart. An index outside 0 to 3 is refused even on an axis
    // the kind does not use, as with -1 on the hinge's second. Index 3 stands for a zero axis and
    // matters only where the kind reads it: the hinge fails with it first but not third, and the
    // box fails with it second.
    const Case cases[] = {
        {"index 4", BJOINTTYPE_BALLANDSOCKET, {4, 1, 2}, "box", "is not 0, 1 or 2"},
        {"index -1", BJOINTTYPE_HINGE, {0, -1, 2}, "box", "is not 0, 1 or 2"},
        {"index 3 on an axis the hinge uses", BJOINTTYPE_HINGE, {3, 1, 2}, "box", "is zero"},
        {"index 3 on an axis the hinge leaves alone", BJOINTTYPE_HINGE, {0, 1, 3}, "box", nullptr},
        {"index 3 on an axis the box uses", BJOINTTYPE_BOX, {0, 3, 2}, "box", "is zero"},
        {"an end that is no simulation object", BJOINTTYPE_BALLANDSOCKET, {0, 1, 2}, "other", "with bodies"},
        {"an end naming no node is the world", BJOINTTYPE_BALLANDSOCKET, {0, 1, 2}, "nobody", nullptr},
        {"an object without a body is waited for", BJOINTTYPE_BALLANDSOCKET, {0, 1, 2}, "plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied so that a message from an earlier case cannot satisfy the search in
        // this one.
        log.clear();
        WsJoint record = At(c.kind, 0, 50, 0);
        std::copy(c.axes, c.axes + 3, record.axes);
        record.object1 = c.end;
        CFWorldNodeJoint* joint = Joint("joint", record, simulation);
        FixUp({joint});
        // An empty message is the third outcome: no joint, but no complaint either, because the
        // object may still get its body later.
        if (c.message && !*c.message) {
            EXPECT_EQ(joint->fJoint, nullptr);
            EXPECT_EQ(log.find("CreateJoint"), std::string::npos) << log;
        } else if (c.message) {
            EXPECT_EQ(joint->fJoint, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        } else {
            ASSERT_NE(joint->fJoint, nullptr);
            // The joint node is a child of the simulation node here, and the finished joint must
            // have been entered in that very simulation.
            EXPECT_EQ(joint->fJoint->simulation, &simulation->fSimulation);
        }
        joint->Delete();
    }
    (void)box;
    (void)plain;
    (void)other;
}

// An end that is no simulation object makes no joint and is not kept, so it
// may go before the joint (run under the sanitizers: nothing freed is read).
TEST_F(JointNodes, AnEndThatIsNoSimulationObjectIsNotKept)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNode* other = MakeAdvanced("other", simulation);
    WsJoint record = At(BJOINTTYPE_BALLANDSOCKET, 0, 50, 0);
    record.object1 = "other";
    CFWorldNodeJoint* joint = Joint("joint", record, simulation);
    FixUp({joint});
    EXPECT_EQ(joint->fJoint, nullptr);
    // The end must be dropped at once: the node it named is deleted next, before the joint, and a
    // kept pointer would then dangle.
    EXPECT_EQ(joint->fObject[0], nullptr);
    other->Delete();
    joint->Delete();
}

TEST_F(JointNodes, AHingedDoorAndABreakableHinge)
{
    WsSimulation world60;
    CFWorldNodeSimulation* simulation = Simulation("simulation", nullptr, world60);
    CFWorldNodeSimulationObject* door = Box("door", 20, 10, 50, 0, simulation);
    CFWorldNodeSimulationObject* left = Box("left", 10, -20, 50, 0, simulation);
    CFWorldNodeSimulationObject* right = Box("right", 10, -5, 50, 0, simulation);
    // The door hangs from the world by a hinge along y at its edge: it swings but does not fall.
    WsJoint hinge = At(BJOINTTYPE_HINGE, 0, 50, 0);
    hinge.object1 = "door";
    // The world's anchor is put at the node's own place (0, 50, 0), so the two ends of the hinge
    // meet from the start. The door is 20 wide with its centre at x = 10, which puts its edge
    // there.
    hinge.secondAnchor[1] = 50;   // the world's end
    hinge.axes[0] = 1;
    CFWorldNodeJoint* doorHinge = Joint("doorHinge", hinge, simulation);
    // Two boxes on a breakable hinge, the left one held by the world: the right one's weight snaps it.
    WsJoint snap = At(BJOINTTYPE_LIMITEDHINGE, -12.5f, 50, 0);
    snap.object1 = "left";
    snap.object2 = "right";
    snap.secondAnchor[0] = -12.5f;
    snap.secondAnchor[1] = 50;
    // The hinge lies along z, the axis about which the right box's weight turns it, and the limits
    // of 10 degrees either way stop it from simply swinging down.
    snap.axes[0] = 2;
    snap.limits[0] = -10;
    snap.limits[1] = 10;
    snap.breakable = true;
    snap.breakingThreshold = 1;
    CFWorldNodeJoint* breaking = Joint("breaking", snap, simulation);
    // Fixed to the world at its own centre, the left box stays put, so the right one's weight has
    // to be carried by the breakable hinge.
    WsJoint hold = At(BJOINTTYPE_FIXED, -20, 50, 0);
    hold.object1 = "left";
    hold.secondAnchor[0] = -20;
    hold.secondAnchor[1] = 50;
    CFWorldNodeJoint* holder = Joint("holder", hold, simulation);
    FixUp({simulation, door, left, right, doorHinge, breaking, holder});
    ASSERT_NE(doorHinge->fJoint, nullptr);
    ASSERT_NE(breaking->fJoint, nullptr);
    EXPECT_EQ(breaking->fJoint->body1, Body(left));
    EXPECT_EQ(breaking->fJoint->body2, Body(right));
    // From the left box's centre at x = -20 to the node at -12.5 is 7.5.
    EXPECT_EQ(breaking->fJoint->offset1[0], 7.5f) << "the node's position from the body's";
    for (int frame = 0; frame < 60; frame++)
        Frame({simulation}, {door, left, right});
    EXPECT_NEAR(Body(door)->position[1], 50.0f, 1.0f) << "the hinge holds the door up";
    // The joint is still read after it has broken: the node goes on owning it, so fJoint stays
    // valid although the joint is no longer active.
    EXPECT_FALSE(breaking->fJoint->flags & BJOINTFLAG_ACTIVE) << "snapped";
    EXPECT_EQ(breaking->fJoint->simulation, nullptr) << "a broken joint leaves its simulation; the node keeps it";
    EXPECT_NE(doorHinge->fJoint->simulation, nullptr);
    EXPECT_LT(Body(right)->position[1], 40.0f) << "the right box falls once free";
}

TEST_F(JointNodes, EndsAndSimulationsGoingFirst)
{
    // Each order of taking down leaves nothing behind and touches nothing freed (run under the sanitizers).
    for (int order = 0; order < 3; order++) {
        SCOPED_TRACE(order);
        CFWorldNodeSimulation* simulation = Simulation("simulation");
        CFWorldNodeSimulationObject* a = Box("a", 10, 0, 50, 0, simulation);
        CFWorldNodeSimulationObject* b = Box("b", 10, 15, 50, 0, simulation);
        WsJoint record = At(BJOINTTYPE_BALLANDSOCKET, 7.5f, 50, 0);
        record.object1 = "a";
        record.object2 = "b";
        record.secondAnchor[0] = 7.5f;
        record.secondAnchor[1] = 50;
        // Unlike the boxes, the joint is not made as a child of the simulation, so the last order
        // can delete the simulation first and then still delete the joint node itself.
        CFWorldNodeJoint* joint = Joint("joint", record);
        FixUp({simulation, a, b, joint});
        ASSERT_NE(joint->fJoint, nullptr);
        if (order == 0) {
            a->Delete();   // the joint goes with its end's body
            EXPECT_EQ(joint->fJoint, nullptr);
            EXPECT_EQ(joint->fObject[0], nullptr);
            // An end that has gone is not the same as an end that names no node. The second counts
            // as the world and gives a joint; after the first, with fObject[0] now null, making
            // the joint again must not quietly tie b to the world.
            joint->CreateJoint(world);
            EXPECT_EQ(joint->fJoint, nullptr) << "never made again with an end gone";
            Frame({simulation}, {b});
            joint->Delete();
            simulation->Delete();
        } else if (order == 1) {
            joint->Delete();
            // Deleting the joint node also takes it off its end's list, so the frame that follows
            // and the deletion of the simulation find no trace of it.
            EXPECT_EQ(a->fJointCount, 0);
            Frame({simulation}, {a, b});
            simulation->Delete();
        } else {
            simulation->Delete();
            joint->Delete();
        }
    }
}

// Plays the loader by hand: fBody is set to a system, then fTellJoints reports that it was loaded
// or is about to go. The joint nodes stay registered with the object throughout, which is how they
// hear of each new load.
TEST_F(JointNodes, EveryJointOfASystemIsRebuiltAcrossItsReload)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    WsSimulationObject ropeRecord = Record(nullptr, {});
    ropeRecord.kind = FSIMOBJKIND_SYSTEM;
    CFWorldNodeSimulationObject* rope = Object("rope", ropeRecord, simulation);
    ASSERT_EQ(rope->fKind, FSIMOBJKIND_SYSTEM);
    WsJoint first = At(BJOINTTYPE_BALLANDSOCKET, 0, 50, 0), second = At(BJOINTTYPE_BALLANDSOCKET, 10, 50, 0);
    first.object1 = second.object1 = "rope";
    // The first record leaves its body id alone and is expected to get the body with id 1; the
    // second asks for id 2.
    second.bodyId1 = 2;
    first.secondAnchor[1] = second.secondAnchor[1] = 50;
    second.secondAnchor[0] = 10;
    CFWorldNodeJoint* joints[2] = {Joint("first", first, simulation), Joint("second", second, simulation)};
    FixUp({simulation, rope, joints[0], joints[1]});
    EXPECT_EQ(joints[0]->fJoint, nullptr) << "no system yet: waited for";
    // Both nodes are counted although neither has a joint yet. Without this registration at
    // fix-up, the later loads would reach nobody.
    EXPECT_EQ(rope->fJointCount, 2);

    // Going round more than once shows that unloading removes the joint but keeps the
    // registration.
    for (int load = 0; load < 3; load++) {
        SCOPED_TRACE(load);
        _TBSimulationSystem* system = TwoBoxSystem(0, 50);
        rope->fBody = system;
        rope->fTellJoints(FRESOURCEREASON_LOADED);
        for (int j = 0; j < 2; j++) {
            ASSERT_NE(joints[j]->fJoint, nullptr) << "every joint naming the object is told, " << j;
            EXPECT_EQ(joints[j]->fJoint->body1, system->bodies[j]) << "body id " << j + 1;
            EXPECT_EQ(joints[j]->fJoint->simulation, &simulation->fSimulation);
        }
        // The data goes: each joint leaves and is deleted before the bodies it holds.
        rope->fTellJoints(FRESOURCEREASON_UNLOADING);
        for (CFWorldNodeJoint* joint : joints)
            EXPECT_EQ(joint->fJoint, nullptr);
        // The simulation must hold no joints before the system is deleted, because a joint left in
        // it would still point to the system's bodies.
        EXPECT_EQ(simulation->fSimulation.jointCount, 0);
        bcSystemDelete(system);
        // The system was deleted by hand, so the object must forget it before anything asks for it
        // again.
        rope->fBody = nullptr;
    }
    // Loaded once more and left for the world's end: the object drops the joints before its system.
    rope->fBody = TwoBoxSystem(0, 50);
    rope->fTellJoints(FRESOURCEREASON_LOADED);
    ASSERT_NE(joints[1]->fJoint, nullptr);
    // A system without bodies is refused with a message.
    rope->fTellJoints(FRESOURCEREASON_UNLOADING);
    _TBSimulationSystem* empty =
        bSimulationSystemCreate(nullptr, BSYSTEM_GENERIC, int(sizeof(_TBSimulationSystem)), 0, 0, 0, 0, 0);
    // The full system is kept aside, since overwriting fBody drops the object's only pointer to
    // it.
    _TBSimulationSystem* full = rope->fGetSystem();
    rope->fBody = empty;
    log.clear();
    rope->fTellJoints(FRESOURCEREASON_LOADED);
    EXPECT_EQ(joints[0]->fJoint, nullptr);
    EXPECT_NE(log.find("with bodies"), std::string::npos) << log;
    bcSystemDelete(empty);
    // The full system goes back in place of the one just deleted, and the joints are made once
    // more, so that the takedown at the end of the test runs with live joints.
    rope->fBody = full;
    rope->fTellJoints(FRESOURCEREASON_LOADED);
}

}   // namespace

// Where the test before this one sets fBody itself, this one goes through the object's own Load
// and Unload, so the system is built from data and the joints must be told by those calls.
TEST_F(JointNodes, AJointToASystemBodyIsMadeAnewWithEachLoadOfTheSystemsData)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    // Two boxes 20 apart, body ids 1 and 2, joined by a ball joint midway.
    SimdFile pair;
    pair.shapes.push_back(simdBox(1, 5, 5, 5));
    for (int i = 0; i < 2; i++) {
        SimdBody body;
        body.position = {float(i) * 20, 0, 0, 1};
        body.id = uint32_t(i + 1);
        pair.bodies.push_back(body);
    }
    SimdJoint link;
    link.body2 = 1;
    // Both anchors are the same point in the space of the data, midway between the bodies at 0 and
    // 20, and not offsets from each body.
    link.anchor1 = link.anchor2 = {10, 0, 0, 1};
    link.order = 1;
    pair.joints.push_back(link);
    WsSimulationObject record = Record("SimSystem", {}, 0, 100, 0);
    record.kind = FSIMOBJKIND_SYSTEM;
    record.data = "pair.sim";
    CFWorldNodeSimulationObject* chain = Object("chain", record, simulation);
    // The second body is 20 along x from an object placed at height 100, so this hook sits 10
    // above that body's centre.
    WsJoint hook = At(BJOINTTYPE_BALLANDSOCKET, 20, 110, 0);
    hook.object1 = "chain";
    hook.bodyId1 = 2;
    CFWorldNodeJoint* joint = Joint("hook", hook, simulation);
    FixUp({simulation, chain, joint});
    // One block of data serves all four loads, so building a system from it must leave it fit for
    // use again.
    _TBSimulationData* data = SimulationData(pair);
    for (int load = 0; load < 3; load++) {
        SCOPED_TRACE(load);
        chain->fSystemData->fResource = data;
        ASSERT_EQ(chain->Load(nullptr), 1);
        _TBSimulationSystem* system = chain->fGetSystem();
        ASSERT_NE(system, nullptr);
        ASSERT_NE(joint->fJoint, nullptr);
        EXPECT_EQ(joint->fJoint->body1, system->bodies[1]) << "body id 2";
        EXPECT_EQ(joint->fJoint->body2, nullptr) << "the world";
        EXPECT_EQ(joint->fJoint->simulation, &simulation->fSimulation);
        Frame({simulation}, {chain});
        chain->Unload();
        EXPECT_EQ(joint->fJoint, nullptr);
        // Neither the hook nor the pair's own link may remain in the simulation once the system is
        // gone.
        EXPECT_EQ(simulation->fSimulation.jointCount, 0);
    }
    // Loaded once more and left for the world's end.
    chain->fSystemData->fResource = data;
    chain->Load(nullptr);
    // The joint must be live when the test ends, or the takedown would have nothing to prove.
    EXPECT_NE(joint->fJoint, nullptr);
}
