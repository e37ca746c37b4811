// Actor instances: the node array, preparation and the queries worked out by
// hand, hiding, finding, flags, additional transforms, retargeting, handles
// and the mended faults (unchecked node block, fast preparation's mark, only
// the first root prepared).
#include <cmath>

#include "bActor/bMesh.h"
#include "bActorTestEnv.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

namespace {

// The sine and cosine of 45 degrees, half of a quarter turn, so {0, 0, S45, S45} is a 90 degree
// quaternion about z.
constexpr float S45 = 0.70710677f;

class ActorInstances : public ActorTest {
protected:
    // root at (1, 0, 0), turned a quarter about z, scaled by 2; its child tip at (2, 0, 0).
    static ActrSource Chain()
    {
        // Each track has a single key at frame 0, so the pose is the same at every frame and the
        // expected values depend on the hierarchy alone.
        ActrSource source;
        source.nodes = {Node("root"), Node("tip", 0)};
        source.nodes[0].position = {{0, {1, 0, 0}}};
        source.nodes[0].rotation = {{0, {0, 0, S45, S45}}};
        source.nodes[0].scale = {{0, {2, 2, 2}}};
        source.nodes[1].position = {{0, {2, 0, 0}}};
        return source;
    }

    // Compares three components and ignores the fourth, so a quaternion passed here needs its w
    // checked separately.
    static void ExpectVector(const float* v, float x, float y, float z)
    {
        EXPECT_NEAR(v[0], x, 1e-5f);
        EXPECT_NEAR(v[1], y, 1e-5f);
        EXPECT_NEAR(v[2], z, 1e-5f);
    }
};

TEST_F(ActorInstances, NodesLieInDepthFirstOrderWithTheirLinks)
{
    // The second argument is the parent's index, so the tree is a over b and d, b over c, with e
    // as a second root.
    ActrSource source;
    source.nodes = {Node("a"), Node("b", 0), Node("c", 1), Node("d", 0), Node("e")};
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* n = instance->nodes;
    const uint32_t names[] = {Crc("a"), Crc("b"), Crc("c"), Crc("d"), Crc("e")};
    // A count includes the node itself: a, b, c and d make 4, b and c make 2. Adding it to a
    // node's index skips its whole subtree.
    const int subtree[] = {4, 2, 1, 1, 1};
    // Roots hold 0 as well, the same as children of node 0. Only a null parent pointer, as on e,
    // tells a root apart.
    const int parentIndex[] = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(n[i].crc, names[i]);
        EXPECT_EQ(n[i].index, i);
        EXPECT_EQ(n[i].subtreeCount, subtree[i]);
        EXPECT_EQ(n[i].parentIndex, parentIndex[i]);
        EXPECT_EQ(n[i].nextInOrder, i < 4 ? &n[i + 1] : nullptr);
    }
    EXPECT_EQ(n[0].firstChild, &n[1]);
    // Siblings form a ring, and so do the roots: b leads to d and d back to b. A walk along next
    // must stop on returning to its start, while one along nextInOrder ends at null.
    EXPECT_EQ(n[1].next, &n[3]);
    EXPECT_EQ(n[3].next, &n[1]);
    EXPECT_EQ(n[1].prev, &n[3]);
    EXPECT_EQ(n[0].next, &n[4]);
    EXPECT_EQ(n[4].next, &n[0]);
    EXPECT_EQ(n[2].parent, &n[1]);
    EXPECT_EQ(n[4].parent, nullptr);
    // The library allocated this record, so it must also free it. The second flag holds until some
    // node is given an additional transform.
    EXPECT_EQ(instance->flags, BACTORINST_LIBRARYOWNED | BACTORINST_NOADDITIONAL);
    EXPECT_EQ(instance->renderMode[0], BACTRENDERMODE_NORMAL);
    EXPECT_EQ(instance->lastStarted, 255);
    EXPECT_EQ(instance->reserved, 255);
    EXPECT_EQ(instance->motionNode, nullptr);
}

TEST_F(ActorInstances, QueriesOnAChainMatchTheHandWorkedValues)
{
    _TBActor* actor = Load(Build(Chain()));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    // Places the whole instance at z 5. The world queries include this and the local ones leave it
    // out, which is how the two are told apart below.
    instance->position[2] = 5;
    baPrepActorInstance(instance, 1);
    _TBActorNodeInstance* root = &instance->nodes[0];
    _TBActorNodeInstance* tip = &instance->nodes[1];
    EXPECT_EQ(root->subtreeCount, actor->nodeCount);   // one root: it holds them all

    // The quarter turn takes x to -y. The tip sits at its position times the
    // root's scale, (4, 0, 0), turned to (0, -4, 0), plus the root's (1, 0, 0).
    float v[4];
    baGetNodesWorldPosition(instance, root, v, nullptr);
    ExpectVector(v, 1, 0, 5);
    baGetNodesWorldPosition(instance, tip, v, nullptr);
    ExpectVector(v, 1, -4, 5);
    baGetNodesLocalPosition(instance, tip, v);
    ExpectVector(v, 1, -4, 0);
    // (0, 1, 0) from the tip: (4, 1, 0) turned is (1, -4, 0), moved by (1, 0, 5).
    const float offset[4] = {0, 1, 0, 1};
    // The offset is turned but not scaled: it moves the point by 1 in x, from 1 to 2. Scaled by
    // the root's 2 it would have reached 3.
    baGetNodesWorldPosition(instance, tip, v, offset);
    ExpectVector(v, 2, -4, 5);

    // The root's own matrix carries its scale; its children's does not.
    EXPECT_NEAR(root->nodeMatrix[0][1], -2, 1e-5f);
    EXPECT_NEAR(tip->nodeMatrix[0][1], -1, 1e-5f);
    TBMatrix world;
    baGetNodesWorldMatrix(instance, tip, world);
    EXPECT_NEAR(world[0][1], -1, 1e-5f);
    EXPECT_NEAR(world[3][2], 5, 1e-5f);
    float q[4], p[4];
    baGetNodesWorldOrientation(instance, tip, q);
    // The tip has no turn of its own, so its world orientation is the root's quarter turn. The
    // helper checks x, y and z, and w follows on its own line.
    ExpectVector(q, 0, 0, S45);
    EXPECT_NEAR(q[3], S45, 1e-5f);
    baGetNodesWorldPositionOrientation(instance, tip, p, q);
    ExpectVector(p, 1, -4, 5);
    EXPECT_NEAR(q[2], S45, 1e-5f);
}

TEST_F(ActorInstances, ChildrenOfTheMotionNodeArePlacedFromTheIdentity)
{
    ActrSource source;
    source.nodes = {Node("motion"), Node("body", 0)};
    // An inherited translation would put the body at (5, 1, 0). The query must give (0, 1, 0), so
    // the motion node's movement stays out of its children's matrices.
    source.nodes[0].position = {{0, {5, 0, 0}}};
    source.nodes[1].position = {{0, {0, 1, 0}}};
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->motionNode, &instance->nodes[0]);
    baPrepActorInstance(instance, 1);
    float v[4];
    baGetNodesLocalPosition(instance, &instance->nodes[1], v);
    ExpectVector(v, 0, 1, 0);
    // Case matters.
    EXPECT_EQ(baFindNode(instance->nodes, "Motion"), nullptr);
    EXPECT_EQ(baFindNode(instance->nodes, "body"), &instance->nodes[1]);
    EXPECT_EQ(baFindNodeByCRC(instance->nodes, Crc("nobody")), nullptr);
}

TEST_F(ActorInstances, HidingShowingAndFlags)
{
    ActrSource source;
    source.nodes = {Node("a"), Node("b", 0), Node("c", 1), Node("d")};
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* n = instance->nodes;
    // The second argument carries the hiding down to b and c. Node d is another root and must keep
    // its bits clear.
    baHideNode(&n[0], 1, 0x7000);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(n[i].flags & 0x7000, 0x7000u) << i;
    EXPECT_EQ(n[3].flags & 0x7000, 0u);
    // Recursive showing of 0x1000 clears only that bit here, all three below.
    baShowNode(&n[0], 1, 0x1000);
    EXPECT_EQ(n[0].flags & 0x7000, 0x6000u);
    EXPECT_EQ(n[1].flags & 0x7000, 0u);
    EXPECT_EQ(n[2].flags & 0x7000, 0u);
    // Without recursion only b is marked, and its child c stays as it was.
    baHideNode(&n[1], 0, 0x2000);
    EXPECT_EQ(n[1].flags & 0x7000, 0x2000u);
    EXPECT_EQ(n[2].flags & 0x7000, 0u);

    // The arguments after the node are the bits to set, the bits to clear and whether to go below.
    // A null node stands for each root, here a and d.
    baSetActorNodeFlags(instance, nullptr, 0x200, 0, 0);   // every root, not below
    EXPECT_EQ(n[0].flags & 0x200, 0x200u);
    EXPECT_EQ(n[3].flags & 0x200, 0x200u);
    EXPECT_EQ(n[1].flags & 0x200, 0u);
    // Sets 0x4 and clears 0x200 in one call over a's subtree, so a goes from 0x200 to 0x4. Root d
    // lies outside and keeps 0x200.
    baSetActorNodeFlags(instance, &n[0], 0x4, 0x200, 1);
    EXPECT_EQ(n[0].flags & 0x204, 0x4u);
    EXPECT_EQ(n[2].flags & 0x4, 0x4u);
    EXPECT_EQ(n[3].flags & 0x204, 0x200u);
}

TEST_F(ActorInstances, AnAdditionalPositionSwitchesNoScaleModeToTheFullList)
{
    ActrSource source = Chain();
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor, 4, BACTORINST_NOSCALE);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->flags & BACTORINST_NOSCALE, BACTORINST_NOSCALE);
    baPrepActorInstance(instance, 1);
    EXPECT_NEAR(instance->nodes[0].nodeMatrix[0][1], -1, 1e-5f);   // the fast list leaves out the scale
    const float shift[4] = {0, 0, 3, 0};
    // Storing the shift also clears the no-additional flag. Without that, the next preparation
    // would still take the fast list and leave out both the shift and the scale.
    baSetAdditionalNodePosition(&instance->nodes[0], shift, instance);
    EXPECT_EQ(instance->flags & BACTORINST_NOADDITIONAL, 0);
    baPrepActorInstance(instance, 1);
    EXPECT_NEAR(instance->nodes[0].nodeMatrix[0][1], -2, 1e-5f);
    // The root's own z is 0, so this is the shift alone. It is added as it stands; doubled by the
    // root's scale it would be 6.
    EXPECT_NEAR(instance->nodes[0].nodeMatrix[3][2], 3, 1e-5f);
}

TEST_F(ActorInstances, AdditionalOrientationsTurnBonesInTheirBindSpace)
{
    ActrSource source;
    source.nodes = {Node("bone"), Node("mesh", 0)};
    source.nodes[0].type = BACTORNODE_BONE;
    // Row 0 is (0, 1, 0), so this bind matrix takes x to y. A turn of 0.5 about x given to the
    // bone must therefore be stored as 0.5 about y.
    const float quarter[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::memcpy(source.nodes[0].bind, quarter, sizeof quarter);
    source.nodes[1].type = BACTORNODE_MESH5;
    source.boneCount = 1;
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    TBQuaternion aboutX, aboutY;
    bmQuatXRotation(aboutX, 0.5f);
    bmQuatYRotation(aboutY, 0.5f);
    TBMatrix expectY, expectX;
    bmQuatToMatrix(expectY, aboutY);
    bmQuatToMatrix(expectX, aboutX);
    // The bind matrix takes the x axis to y.
    baSetAdditionalNodeOrientation(&instance->nodes[0], aboutX, instance);
    // A mesh node has no bind matrix: its turn is taken as it is.
    baSetAdditionalNodeOrientation(&instance->nodes[1], aboutX, nullptr);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(instance->nodes[0].additionalOrientation[r][c], expectY[r][c], 1e-5f) << r << c;
            EXPECT_NEAR(instance->nodes[1].additionalOrientation[r][c], expectX[r][c], 1e-5f) << r << c;
        }
    // The bone's call passes the instance, whose flag must now be clear so that preparation uses
    // the stored turns. The mesh node's call passes null and still stores its matrix.
    EXPECT_EQ(instance->flags & BACTORINST_NOADDITIONAL, 0);
}

TEST_F(ActorInstances, RetargetedAnimationLeavesNodesItLacksAtTheirOwnPose)
{
    ActrSource mesh;
    mesh.nodes = {Node("hip"), Node("hat", 0)};
    mesh.nodes[0].position = {{0, {1, 1, 1}}};
    mesh.nodes[1].position = {{0, {0, 7, 0}}};
    ActrSource dance;
    dance.nodes = {Node("hip")};
    dance.nodes[0].position = Line(10, 0, 10);
    // A value unlike the mesh's own bounds, so the check on boundsMax shows that retargeting takes
    // the bounds from the animation's actor.
    dance.bounds[1] = 42;
    dance.segments = {Segment("dance", 0, 10)};
    _TBActor* meshActor = Load(Build(mesh));
    _TBActor* danceActor = Load(Build(dance));
    ASSERT_TRUE(meshActor && danceActor);
    _TBActorInstance* instance = Instance(meshActor);
    ASSERT_NE(instance, nullptr);
    baRetargetActorAnimation(danceActor, instance);
    _TBActorNodeInstance* hip = &instance->nodes[0];
    _TBActorNodeInstance* hat = &instance->nodes[1];
    // Nodes are paired by name. The hip is node 0 of the dance; the hat has no partner, so it gets
    // -1 and is marked as not animated.
    EXPECT_EQ(hip->animNodeIndex, 0);
    EXPECT_EQ(hat->animNodeIndex, -1);
    EXPECT_EQ(hat->flags & BNODEINST_NOTANIMATED, BNODEINST_NOTANIMATED);
    EXPECT_EQ(hip->flags & 0x5C0, 0x5C0u);
    EXPECT_EQ(instance->boundsMax[0], 42);
    EXPECT_NEAR(hip->position[0], 0, 1e-4f);   // the dance's frame 0, not the mesh's
    // The last argument is a fraction of the segment: 0.5 of frames 0 to 10 is frame 5, where the
    // hip's x is 5. The hat keeps its own y of 7.
    baSetAnimSegmentFrame(instance, &danceActor->segments[0], 0.5f);
    EXPECT_NEAR(hip->position[0], 5, 1e-3f);
    EXPECT_NEAR(hat->position[1], 7, 1e-4f);
    // This call takes a frame in 1024ths rather than a fraction, so 10 * 1024 is frame 10.
    baForceNodeInstanceFrame(instance, danceActor, 10 * 1024);
    EXPECT_NEAR(hip->position[0], 10, 1e-3f);
    EXPECT_NEAR(hat->position[1], 7, 1e-4f);
}

// Posing from no animation actor records the frame and moves no node.
TEST_F(ActorInstances, PosingWithoutAnAnimationActorLeavesEveryNodeWhereItIs)
{
    ActrSource mesh;
    mesh.nodes = {Node("hip")};
    mesh.nodes[0].position = {{0, {1, 2, 3}}};
    _TBActor* meshActor = Load(Build(mesh));
    ASSERT_NE(meshActor, nullptr);
    _TBActorInstance* instance = Instance(meshActor);
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* hip = &instance->nodes[0];
    // Copied out beforehand, since the calls below work on this same node in place.
    const float before[3] = {hip->position[0], hip->position[1], hip->position[2]};
    // Each call gets a different frame, so the recorded 7 * 1024 can only have come from the last
    // of them.
    baSetActorInstanceFrame(instance, nullptr, 5 * 1024);
    baSetAnimBlendTargetValue(instance, nullptr, 6 * 1024, 0.5f);
    baForceNodeInstanceFrame(instance, nullptr, 7 * 1024);
    EXPECT_EQ(instance->currentFrame, 7 * 1024);
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(hip->position[c], before[c]);
}

TEST_F(ActorInstances, MeshRetargetingNeedsTheSameShape)
{
    ActrSource two;
    two.nodes = {Node("a"), Node("b", 0)};
    ActrSource flat;
    // The same names and the same count as the first actor, but b is a root here. Only the parent
    // links differ, so matching names and counts are not enough to be accepted.
    flat.nodes = {Node("a"), Node("b")};
    ActrSource same = two;
    // A static flag does not change the shape, so this actor is accepted, and it shows whether the
    // node flags are worked out anew.
    same.nodes[1].flags = BNODEFLAG_STATIC;
    _TBActor* first = Load(Build(two));
    _TBActor* other = Load(Build(flat));
    _TBActor* twin = Load(Build(same));
    ASSERT_TRUE(first && other && twin);
    _TBActorInstance* instance = Instance(first);
    ASSERT_NE(instance, nullptr);
    baRetargetActorMesh(other, instance);
    // A refused mesh is logged and the instance stays on its old actor.
    EXPECT_EQ(instance->actor, first);
    EXPECT_TRUE(Logged("baRetargetActorMesh")) << log;
    baRetargetActorMesh(twin, instance);
    EXPECT_EQ(instance->actor, twin);
    // The node instances must point into the new actor too; left on the old one they would dangle
    // once that actor is deleted.
    EXPECT_EQ(instance->nodes[1].node, twin->nodeTable[1]);
    // The static flag of the new b becomes the two instance flags that leave it out of animation
    // and matrix building, while a stays animated.
    EXPECT_EQ(instance->nodes[1].flags & (BNODEINST_NOTANIMATED | BNODEINST_SKIPMATRIX),
              BNODEINST_NOTANIMATED | BNODEINST_SKIPMATRIX);
    EXPECT_EQ(instance->nodes[0].flags & 0x5C0, 0x5C0u);
}

TEST_F(ActorInstances, MorphTargetsAreCountedBelowANode)
{
    ActrSource source;
    source.nodes = {Node("head"), Node("lips", 0), Node("hand")};
    source.nodes[1].hasMorph = true;
    source.nodes[1].morph.targetCount = 3;
    source.nodes[2].hasMorph = true;
    source.nodes[2].morph.targetCount = 5;
    source.nodes[2].morph.weights = {{0, {0.5f, 0, 0}, {1, 0, 0}}};
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    // The head has no morph of its own; the 3 come from the lips below it.
    EXPECT_EQ(baCountMorphTargets(instance, &instance->nodes[0]), 3);
    // With no node given the result is 5, not the sum 8 over both roots.
    EXPECT_EQ(baCountMorphTargets(instance, nullptr), 5);
    // The hand has weight keys and the lips have only targets, so the bits appear on the hand
    // alone.
    EXPECT_EQ(instance->nodes[2].flags & 0xA00, 0xA00u);
    EXPECT_EQ(instance->nodes[1].flags & 0xA00, 0u);
}

// ---------------------------------------------------------------- mended faults
TEST_F(ActorInstances, AFailedNodeBlockLeavesNothingBehind)
{
    ActrSource source;
    // Node 0 is the root and the other 254 are its children, which makes the node block large.
    for (int i = 0; i < 255; i++)
        source.nodes.push_back(Node("n" + std::to_string(i), i ? 0 : -1));
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    // Fill the heap until the node block (255 node instances) no longer fits.
    std::vector<void*> fillers;
    int largest = 0;
    // Each filler takes the largest free block but for 8K: a block of 100K loses 92K. The loop
    // ends when no free block exceeds 16K. One node instance holds two 64-byte matrices, so 255 of
    // them need over 31K and cannot fit.
    for (bkHeapFreeSpace(&largest); largest > 16 * 1024; bkHeapFreeSpace(&largest))
        fillers.push_back(bkHeapAlloc(uint32_t(largest - 8 * 1024), "File", __LINE__, BALLOC_KERNEL));
    // Taken after the fillers, so an equal count later means that the two failed calls gave back
    // whatever they had allocated.
    const uint32_t before = bHeap.usedBytes;
    // With null the library allocates the record itself, which can still fit when the node block
    // does not. That record must then be freed again.
    EXPECT_EQ(bInitActorInstance(nullptr, actor, 4, 0, "File", __LINE__), nullptr);
    _TBActorInstance own;
    // Here the record is the caller's own, so failure must return null without freeing it.
    EXPECT_EQ(bInitActorInstance(&own, actor, 4, 0, "File", __LINE__), nullptr);
    EXPECT_EQ(bHeap.usedBytes, before);
    for (void* filler : fillers)
        bkHeapFree(filler);
    // With room again the same actor makes an instance, so the failures left it usable.
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->nodes[254].parent, &instance->nodes[0]);
}

TEST_F(ActorInstances, FastPreparationLeavesTheCallersRecordItsOwn)
{
    ActrSource source = Chain();
    // The bone count alone is enough to get a skin work block; neither node is made a bone.
    source.boneCount = 2;
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance own;
    ASSERT_EQ(bInitActorInstance(&own, actor, 2, 0, "File", __LINE__), &own);
    EXPECT_EQ(own.flags & BACTORINST_LIBRARYOWNED, 0);
    EXPECT_NE(own.skinWork, nullptr);
    baFastPrepActorInstance(&own, 1);
    // If preparation set this flag, the free below would try to return a record on the stack to
    // the heap.
    EXPECT_EQ(own.flags & BACTORINST_LIBRARYOWNED, 0);
    baFreeActorInstance(&own);   // frees the node and work blocks only
    // Both pointers are cleared, so the record does not keep addresses of freed blocks.
    EXPECT_EQ(own.skinWork, nullptr);
    EXPECT_EQ(own.nodes, nullptr);
}

TEST_F(ActorInstances, EveryRootLevelNodeIsPrepared)
{
    ActrSource source;
    // The child hangs under the second root, so its matrix is built only if preparation goes on
    // past the first. The expected (1, 3, 0) is its own (1, 0, 0) plus that root's (0, 3, 0).
    source.nodes = {Node("first"), Node("second"), Node("child", 1)};
    source.nodes[1].position = {{0, {0, 3, 0}}};
    source.nodes[2].position = {{0, {1, 0, 0}}};
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    baPrepActorInstance(instance, 1);
    float v[4];
    baGetNodesLocalPosition(instance, &instance->nodes[2], v);
    ExpectVector(v, 1, 3, 0);
}

TEST_F(ActorInstances, HandlesNameLiveInstancesOnly)
{
    ActrSource source = Chain();
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    // Made directly because the test frees it itself further down.
    _TBActorInstance* a = bInitActorInstance(nullptr, actor, 1, 0, "File", __LINE__);
    _TBActorInstance* b = Instance(actor);
    ASSERT_TRUE(a && b);
    const uint32_t handle = a->handle;
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, b->handle);
    EXPECT_EQ(baFindActorInstanceByHandle(handle), a);
    // Numbers count from 1, so 2 is nodes[1]. The chain has two nodes, so 3 is past the end, and 0
    // names no node.
    EXPECT_EQ(baFindNodeInstanceByNumber(a, 2), &a->nodes[1]);
    EXPECT_EQ(baFindNodeInstanceByNumber(a, 3), nullptr);
    EXPECT_EQ(baFindNodeInstanceByNumber(a, 0), nullptr);
    baFreeActorInstance(a);
    EXPECT_EQ(baFindActorInstanceByHandle(handle), nullptr);
    _TBActorInstance* c = Instance(actor);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->handle, handle);   // the same slot, another serial
    // The low 16 bits are the slot, which c has taken over from a. The bits above must differ, or
    // the old handle would now find c.
    EXPECT_EQ(c->handle & 0xFFFF, handle & 0xFFFF);
    EXPECT_EQ(baFindActorInstanceByHandle(handle), nullptr);
    // Zero can serve as "no instance", since a live handle is not 0. All ones must also give null
    // rather than index past the slots.
    EXPECT_EQ(baFindActorInstanceByHandle(0), nullptr);
    EXPECT_EQ(baFindActorInstanceByHandle(0xFFFFFFFF), nullptr);
}

}   // namespace
