// Draw and node helpers: shapes worked out by hand, actor node branches, and
// the attachments of world nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Enemies/CCharacterElectrocute.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "Game/Framework/GameTestEnv.h"
#include "bActor/bActorTypes.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frRuntime.h"

namespace {

// Checks the drawing and node helpers by the data they leave behind: vertices, texture
// coordinates, the object matrix, node flags and scales, and attachment links. Shapes are compared
// with coordinates worked out by hand. The actor node tests run on a small tree built in the
// fixture, and the attachment tests on real world nodes in a sector that is set up and taken down
// for each test. Random picks are seeded through bHoldRand, so their counts repeat from run to
// run.
TEST(UtilDraw, TheWireSphereSpiralsFromTopToBottom)
{
    InitUtilDrawShapes();
    ASSERT_EQ(utilNoofDrawSphereVerts, 80);
    // Heights fall by 1/40 per vertex, y = k / 40 - 1 with k from 79 down to 0, so the first is
    // 0.975 and the last exactly -1. Each vertex lies at the radius sqrt(1 - y * y) about the y
    // axis.
    EXPECT_FLOAT_EQ(utilDrawSphereVerts[0].position[1], 0.975f);
    EXPECT_FLOAT_EQ(utilDrawSphereVerts[0].position[2], std::sqrt(1.0f - 0.975f * 0.975f)) << "angle 0: along z";
    EXPECT_FLOAT_EQ(utilDrawSphereVerts[79].position[1], -1.0f);
    // Ten vertices on (k = 69, y = 0.725), the spiral has turned half way round.
    EXPECT_FLOAT_EQ(utilDrawSphereVerts[10].position[1], 0.725f);
    // Dividing by the radius at this height leaves the cosine of the angle: -1 is half a turn.
    // Twenty vertices make one turn, so the 80 make four.
    EXPECT_NEAR(utilDrawSphereVerts[10].position[2] / std::sqrt(1.0f - 0.725f * 0.725f), -1.0f, 1e-5f);
    for (const _TBPrimVertex& v : utilDrawSphereVerts)
        EXPECT_NEAR(v.position[0] * v.position[0] + v.position[1] * v.position[1] + v.position[2] * v.position[2],
                    1.0f, 1e-5f);
}

TEST(UtilDraw, ADecalLiesInThePlaneOfItsNormal)
{
    _TBPrimVertex quad[4] = {};
    const float origin[4] = {0, 0, 0, 1}, up[4] = {0, 1, 0, 0};
    // The last two arguments are the start and width of the texture window in u, here 0.25 to
    // 0.75; v always spans 0 to 1.
    DrawDecal(origin, up, 1.0f, 10, 20, 30, 40, quad, 0.25f, 0.5f);
    // Each row is x, y, z, u, v. With the normal along y the corners spread in x and z only.
    const float expected[4][5] = {{1, 0, 1, 0.25f, 0}, {1, 0, -1, 0.25f, 1}, {-1, 0, 1, 0.75f, 0}, {-1, 0, -1, 0.75f, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(quad[i].position[0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad[i].position[1], expected[i][1]) << i;
        EXPECT_FLOAT_EQ(quad[i].position[2], expected[i][2]) << i;
        EXPECT_EQ(quad[i].u, expected[i][3]);
        EXPECT_EQ(quad[i].v, expected[i][4]);
        EXPECT_EQ(quad[i].colour[0], 10);
        EXPECT_EQ(quad[i].colour[3], 40);
    }
    // A wall facing x: t = (0, 0, -1), c = t x n = (0, -1, 0), both scaled by 2.
    const float east[4] = {1, 0, 0, 0}, at[4] = {5, 5, 5, 1};
    DrawDecal(at, east, 2.0f, 0, 0, 0, 0, quad, 0.0f, 1.0f);
    // The first corner is origin + t + c: (5, 5, 5) + (0, 0, -2) + (0, -2, 0) = (5, 3, 3).
    EXPECT_FLOAT_EQ(quad[0].position[0], 5.0f);
    EXPECT_FLOAT_EQ(quad[0].position[1], 3.0f);
    EXPECT_FLOAT_EQ(quad[0].position[2], 3.0f);
}

TEST(UtilDraw, TheTextureWindowTurnsAboutItsCentre)
{
    _TBPrimVertex quad[4] = {};
    // The corners sit on a circle of radius 0.7071, half the diagonal of the unit square, about
    // (0.5, 0.5). An angle of a quarter of pi therefore gives the upright square, and 0 gives a
    // diamond that reaches outside 0 to 1, as in 0.5 - 0.7071 = -0.2071.
    UtilRotateTexture(quad, BM_PI / 4.0f);
    const float square[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(quad[i].u, square[i][0], 1e-6f) << i;
        EXPECT_NEAR(quad[i].v, square[i][1], 1e-6f) << i;
    }
    UtilRotateTexture(quad, 0.0f);
    const float diamond[4][2] = {{0.5f, 0.5f - 0.70710677f}, {0.5f + 0.70710677f, 0.5f}, {0.5f - 0.70710677f, 0.5f},
                                 {0.5f, 0.5f + 0.70710677f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(quad[i].u, diamond[i][0]) << i;
        EXPECT_FLOAT_EQ(quad[i].v, diamond[i][1]) << i;
    }
}

using BoundsCover = KernelTest;

TEST_F(BoundsCover, SixWhiteLinesAcrossTheSquare)
{
    EXPECT_EQ(UtilInitBoundsCover(0), nullptr) << "no display, no buffer";
    // The buffer can only be made while a display is open, so this has to come before the second
    // call.
    ASSERT_TRUE(bdOpenDisplay(640, 448, 32, 32, 0));
    _TBVertexBuffer* buffer = UtilInitBoundsCover(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->count, 12);
    const auto* v = static_cast<const _TBPrimVertex*>(buffer->data);
    // Six lines over a width of 2 leave five gaps of 0.4; vertices 2 * line and 2 * line + 1 are
    // the lower and upper end of one line.
    const float xs[6] = {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f};
    for (int line = 0; line < 6; line++) {
        EXPECT_EQ(v[2 * line].position[0], xs[line]);
        EXPECT_EQ(v[2 * line].position[1], -1.0f);
        EXPECT_EQ(v[2 * line + 1].position[1], 1.0f);
        EXPECT_EQ(v[2 * line + 1].position[0], xs[line]);
        for (int end = 0; end < 2; end++) {
            const uint8_t* c = v[2 * line + end].colour;
            EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3]}), (std::vector<int>{255, 255, 255, 63}));
        }
    }
    // The buffer goes while the display it was made under is still open.
    bdVertexBufferDestroy(buffer);
    bdCloseDisplay();
}

// A hand-made instance: root R with children A (its child A1) and B, in list order.
struct ActorNodes : KernelTest {
    _TBActorNodeInstance nodes[4] = {};
    _TBActorInstance instance = {};

    void SetUp() override
    {
        KernelTest::SetUp();
        const char* names[4] = {"R", "A", "A1", "B"};
        // A subtree count includes the node itself: 4 for R with everything below it, 1 for a
        // leaf. As the nodes are in depth-first order, a branch is a run of that many entries from
        // its root.
        const int subtrees[4] = {4, 2, 1, 1};
        _TBActorNodeInstance* parents[4] = {nullptr, &nodes[0], &nodes[1], &nodes[0]};
        for (int i = 0; i < 4; i++) {
            nodes[i].index = uint16_t(i);
            nodes[i].subtreeCount = subtrees[i];
            nodes[i].parent = parents[i];
            // The helpers are given a node by the CRC of its name, so the names themselves are not
            // stored.
            nodes[i].crc = bkStringCRC(names[i], 0);
            // Bit 4 is the one that hiding clears and showing sets, so the nodes start out shown.
            nodes[i].flags = 4;
            // Siblings form a ring through next. A node alone points to itself; A and B are joined
            // to each other below.
            nodes[i].next = &nodes[i];
            nodes[i].nextInOrder = i < 3 ? &nodes[i + 1] : nullptr;
            for (float& s : nodes[i].scale)
                s = 1.0f;
        }
        nodes[0].firstChild = &nodes[1];
        nodes[1].firstChild = &nodes[2];
        nodes[1].next = &nodes[3];
        nodes[3].next = &nodes[1];
        instance.nodes = nodes;
    }
};

TEST_F(ActorNodes, HidingABranchZeroesItsScalesAndShowingRestoresThem)
{
    // The first argument is show or hide, the second whether the branch below goes along.
    UtilShowNode(false, true, &instance, &nodes[1]);
    for (int i : {1, 2}) {
        // Hiding sets all three bits of 0x7000 and clears bit 4; x, y and z scale to 0, while w
        // stays 1.
        EXPECT_EQ(nodes[i].flags & 0x7000, 0x7000u) << i;
        EXPECT_EQ(nodes[i].flags & 4, 0u) << i;
        EXPECT_EQ((std::vector<float>(nodes[i].scale, nodes[i].scale + 4)), (std::vector<float>{0, 0, 0, 1}));
    }
    EXPECT_EQ(nodes[3].flags, 4u) << "the sibling is left alone";
    EXPECT_EQ(nodes[3].scale[0], 1.0f);
    UtilShowNode(true, true, &instance, &nodes[1]);
    for (int i : {1, 2}) {
        EXPECT_EQ(nodes[i].flags & 0x7004, 4u) << i;
        EXPECT_EQ((std::vector<float>(nodes[i].scale, nodes[i].scale + 4)), (std::vector<float>{1, 1, 1, 1}));
    }
    UtilShowNode(false, false, &instance, &nodes[0]);
    EXPECT_EQ(nodes[0].scale[0], 0.0f);
    EXPECT_EQ(nodes[1].scale[0], 1.0f) << "not recursive: the children keep their scale";
    // A null node must be accepted; returning at all is the check.
    UtilShowNode(false, true, &instance, nullptr);
}

TEST_F(ActorNodes, RandomNodesAvoidTheExcludedBranchAndAlwaysEnd)
{
    CFActorResource actor(0u, "nothing", 1, 0);
    EXPECT_EQ(UtilPickRandomNode(&actor, 0), nullptr) << "no instance";
    // The resource only borrows the fixture's instance. It is set back to null at the end of the
    // test, so that the resource is not destroyed while pointing at memory it does not own.
    actor.fInstance = &instance;
    bHoldRand = 99;
    std::vector<int> picked(4);
    // Subtracting the array's start turns the picked node into its index, so each draw counts for
    // one of the four nodes.
    for (int draw = 0; draw < 200; draw++)
        picked[UtilPickRandomNode(&actor, bkStringCRC("A", 0)) - nodes]++;
    EXPECT_EQ(picked[2], 0) << "below A";
    // The product is positive only if all three were drawn. Index 1 is A itself: the exclusion
    // covers what lies below the named node, not that node.
    EXPECT_GT(picked[0] * picked[1] * picked[3], 0);
    // Everything but the root lies below it: the root, at the latest after the draws run out.
    for (int draw = 0; draw < 50; draw++)
        EXPECT_EQ(UtilPickRandomNode(&actor, bkStringCRC("R", 0)), &nodes[0]);
    actor.fInstance = nullptr;
}

// The bosses' bolts and death explosions draw among the nodes below a root,
// the opposite of the exclusion above: never the root itself unless nothing
// lies below it, and nothing without the root or an instance.
TEST_F(ActorNodes, NodesBelowARootAreDrawnOnlyAmongItsDescendants)
{
    CFActorResource actor(0u, "nothing", 1, 0);
    EXPECT_EQ(PickNodeBelow(&actor, bkStringCRC("R", 0)), nullptr) << "no instance";
    actor.fInstance = &instance;
    bHoldRand = 99;
    std::vector<int> picked(4);
    // R has three descendants, so 200 draws are ample for each to turn up.
    for (int draw = 0; draw < 200; draw++)
        picked[PickNodeBelow(&actor, bkStringCRC("R", 0)) - nodes]++;
    EXPECT_EQ(picked[0], 0) << "the root is not below itself";
    EXPECT_GT(picked[1] * picked[2] * picked[3], 0) << "every node below it";
    // With one candidate the draw has no choice, whatever the generator gives.
    for (int draw = 0; draw < 20; draw++)
        EXPECT_EQ(PickNodeBelow(&actor, bkStringCRC("A", 0)), &nodes[2]) << "A's only child";
    EXPECT_EQ(PickNodeBelow(&actor, bkStringCRC("B", 0)), &nodes[3]) << "nothing below: the root itself";
    EXPECT_EQ(PickNodeBelow(&actor, bkStringCRC("Z", 0)), nullptr) << "no such root";
    actor.fInstance = nullptr;
}

// An effect whose updates are logged in order.
std::vector<std::string> updated;

class LoggedNode : public CFWorldNodeAdvanced {
public:
    LoggedNode() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT) {}
    // It logs and does nothing else, so whatever places a node in these tests happens outside its
    // Update.
    void Update() override { updated.push_back(fName); }
};

struct Attachments : KernelTest {
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;

    // The order matters: the runtime comes first, then the world, then the sector that is built on
    // it. The log is shared by the whole namespace and so is emptied for each test.
    void SetUp() override
    {
        KernelTest::SetUp();
        frInitRuntimeEx(366);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        sector = new ("File", 0, BALLOC_ENGINE) CFWorldSector("World", nullptr, world);
        updated.clear();
    }
    void TearDown() override
    {
        // Teardown runs the other way round. The nodes go first, while their sector and world
        // still exist, and an empty sector has no list to delete.
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete sector;
        delete world;
        frShutdownRuntime();
        KernelTest::TearDown();
    }

    // Takes a fresh node through what the helpers rely on: initialised, linked into the sector,
    // named, then entered in the world's tree, with name and lower-case CRC set before that last
    // step. The position is (x, 2x, 3x), so a mixed-up axis shows: x = 4 gives (4, 8, 12).
    template <class Node>
    Node* Add(Node* node, const char* name, float x = 0.0f)
    {
        node->InitNode();
        sector->AttachSiblingNode(node, nullptr);
        bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
        node->fNameCRC = bkStringLwrCRC(name, 0);
        world->fAddNodeToTree(node);
        node->GetSafeTransform()->SetPosition(x, 2.0f * x, 3.0f * x);
        return node;
    }
    // The world itself supplies these nodes through ReturnParseNode, as plain reference points
    // that are not effects.
    CFWorldNodeAdvanced* Plain(const char* name, float x = 0.0f)
    {
        return Add(static_cast<CFWorldNodeAdvanced*>(
                       world->ReturnParseNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, name, nullptr)),
                   name, x);
    }
};

// An effect counts as running only with both bits clear; one that is stopping no longer does.
bool Running(const CFWorldNodeEffect* effect) { return !(effect->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING)); }

TEST_F(Attachments, EffectsSwitchOnAndParticleSystemsMoveTheirEmitter)
{
    CFWorldNodeAdvanced* owner = Plain("owner");
    auto* glow = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeEffect, "glow");
    auto* sparks = Add(new ("File", 0, BALLOC_GAME) CFWorldNodeParticleSystem, "sparks", 4.0f);
    CFWorldNodeAdvanced* marker = Plain("marker");
    // A particle system's class; the node holds its one reference.
    CFEntityClass* particles = EntityClassFactory_NULL();
    particles->fId = EFEntityClassId(7);
    sparks->fEntityClass = particles;
    // The marker is attached too, although it is no effect, so the helper has to pass over it. The
    // casts give the list one element type.
    for (CFWorldNodeAdvanced* node : {static_cast<CFWorldNodeAdvanced*>(glow), static_cast<CFWorldNodeAdvanced*>(sparks), marker})
        node->MakeAttachment(owner, 0, FATTACHMENT_POSITION);

    // The second argument switches on or off, and the third limits the call to particle systems.
    UtilActivateAttachedEffects(owner, 1, 1);
    EXPECT_FALSE(Running(glow)) << "not a particle system";
    EXPECT_TRUE(Running(sparks));
    // Switching on copies the node's own position into the emitter, the one Add derived from x =
    // 4.
    EXPECT_EQ(std::vector<float>(sparks->fEmitterPosition, sparks->fEmitterPosition + 3),
              (std::vector<float>{4.0f, 8.0f, 12.0f}));
    UtilActivateAttachedEffects(owner, 1, 0);
    EXPECT_TRUE(Running(glow));
    UtilActivateAttachedEffects(owner, 0, 0);
    // Joining both sets of flags with & keeps the bit only if both effects are stopping.
    EXPECT_EQ(glow->fEffectFlags & sparks->fEffectFlags & FEFFECT_STOPPING, FEFFECT_STOPPING);
    UtilActivateAttachedEffects(marker, 1, 0);   // no attachments: nothing
}

TEST_F(Attachments, AttachedNodesUpdateDepthFirst)
{
    CFWorldNodeAdvanced* owner = Plain("owner", 1.0f);
    LoggedNode* a = Add(new ("File", 0, BALLOC_GAME) LoggedNode, "a");
    LoggedNode* a1 = Add(new ("File", 0, BALLOC_GAME) LoggedNode, "a1");
    LoggedNode* b = Add(new ("File", 0, BALLOC_GAME) LoggedNode, "b");
    a->MakeAttachment(owner, 0, FATTACHMENT_POSITION);
    b->MakeAttachment(owner, 0, FATTACHMENT_POSITION);
    // a1 is attached last but to a, so it must be updated before b: a node's own attachments come
    // before its next sibling.
    a1->MakeAttachment(a, 0, FATTACHMENT_POSITION);
    UtilUpdateAttachedNodes(owner);
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "a1", "b"}));
    // The owner stands at x = 1, so its y is 2. b was added at the origin, and its logging Update
    // moves nothing, so the 2 comes from the attachment.
    EXPECT_EQ(b->fNextTransform->fPosition[1], 2.0f) << "placed on its parent";
}

TEST_F(Attachments, CopiesOfAttachmentsFollowTheNewOwnerWithTransformsOfTheirOwn)
{
    CFWorldNodeAdvanced* original = Plain("original");
    CFWorldNodeAdvanced* copyOwner = Plain("copy", 10.0f);
    CFWorldNodeAdvanced* lamp = Plain("lamp", 2.0f);
    lamp->MakeAttachment(original, 0, FATTACHMENT_POSITION);
    // The new owner comes first, the node whose attachments are copied second.
    UtilReplicateNodeAttachments(copyOwner, original);

    ASSERT_NE(copyOwner->fFirstDependant, nullptr);
    CFWorldNodeAdvanced* copy = copyOwner->fFirstDependant;
    EXPECT_STREQ(copy->fName, "CopyOflamp");
    EXPECT_EQ(copy->fAttachedTo, copyOwner);
    // The copy is attached by matrix, although the lamp it was made from is attached by position.
    EXPECT_EQ(copy->fAttachmentFlags, FATTACHMENT_MATRIX);
    ASSERT_NE(copy->GetSafeTransform(), nullptr);
    EXPECT_NE(copy->GetSafeTransform(), lamp->GetSafeTransform());
    // The lamp was added at x = 2, hence y = 4. The copy keeps that value and does not take the 20
    // of its new owner, which stands at x = 10.
    EXPECT_EQ(copy->GetSafeTransform()->fPosition[1], 4.0f);
    EXPECT_EQ(lamp->fAttachedTo, original) << "the original stays attached";
    EXPECT_EQ(lamp->fAttachmentFlags, FATTACHMENT_POSITION);
    EXPECT_EQ(original->fFirstDependant, lamp);
    // The lamp is still the only entry in the original's chain; the copy was linked to the new
    // owner alone.
    EXPECT_EQ(lamp->fNextDependant, nullptr);
}

}   // namespace

namespace {

using ViewFacing = GameModeTest;

TEST_F(ViewFacing, DirectionsAndTheCoverFollowTheViewOfTheLastFrame)
{
    // The view of the last frame turned a quarter about y: its transpose
    // takes the camera's forward z to the world's x.
    const float transposed[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    // The helpers read this matrix from the game object, so it is set directly without drawing a
    // frame.
    std::memcpy(game->m_viewMatrixTransposed, transposed, sizeof transposed);
    float forward[4] = {0, 0, 1, 0};
    // The vector is changed in place as a row times the matrix: (0, 0, 1) picks out the third row,
    // (1, 0, 0).
    utilRotateVectorToView(forward);
    EXPECT_EQ((std::vector<float>(forward, forward + 3)), (std::vector<float>{1, 0, 0}));

    const float centre[4] = {7, 8, 9, 1};
    UtilTransformBoundsCover(centre, 2.0f);
    float m[4][4];
    // The cover's transform goes to the display as the object matrix, so it is read back from
    // there.
    bdGetObjectMatrix(m);
    // The size 2 scales the first two rows, the cover's width and height. The third row keeps
    // length 1, and the fourth is the centre.
    const float expected[4][4] = {{0, 0, -2, 0}, {0, 2, 0, 0}, {1, 0, 0, 0}, {7, 8, 9, 1}};
    for (int row = 0; row < 4; row++)
        EXPECT_EQ((std::vector<float>(m[row], m[row] + 4)), (std::vector<float>(expected[row], expected[row] + 4)))
            << row;
}

}   // namespace

namespace {

// A shift by 9 instead of 8 multiplies by alpha and halves in one step, so full colour at full
// alpha ends at 127. The resulting alpha is 127 whatever went in, because its effect is already in
// the colours: an alpha of 0 turns them black, which adds nothing to the picture.
TEST(UtilDraw, AdditiveColoursArePremultipliedOntoTheHalfScale)
{
    const struct {
        TFColour in, out;
    } cases[] = {
        {{255, 128, 0, 255}, {127, 63, 0, 127}},   // 255 x 255 >> 9 = 127, 128 x 255 >> 9 = 63
        {{200, 100, 50, 0}, {0, 0, 0, 127}},
        {{255, 255, 255, 128}, {63, 63, 63, 127}},   // 255 x 128 >> 9 = 63
    };
    for (const auto& c : cases) {
        TFColour colour = c.in;
        UtilDeWysiwygAdditiveColour(&colour);
        EXPECT_EQ((std::vector<int>{colour.red, colour.green, colour.blue, colour.alpha}),
                  (std::vector<int>{c.out.red, c.out.green, c.out.blue, c.out.alpha}));
    }
}

}   // namespace
