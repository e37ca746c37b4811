// Decal systems: the record and its bad values, the vertex map against a
// plain model through a script of adds and removals, replacement of the
// oldest decal, blocks padded to the slot size, the custom decal's limit,
// decals that follow a node (also one deleted first) or turn to the camera,
// and copies.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"
#include "frWorldNodeTestEnv.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

float kUp[4] = {0.0f, 1.0f, 0.0f, 0.0f};
float kToward[4] = {0.0f, 0.0f, 1.0f, 0.0f};

// The pool's buffer needs an open display.
class DecalSystem : public WorldNodeTest {
protected:
    void StartKernel() override
    {
        plOSReset();
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
    }
    void StopKernel() override
    {
        bdCloseDisplay();
        bkShutdown();
    }
    void TearDown() override
    {
        fCurrentCamera = nullptr;
        WorldNodeTest::TearDown();
    }

    CFWorldNodeDecalSystem* Decals(const WsDecalSystem& record, const std::string& name = "Decals")
    {
        auto* decals = dynamic_cast<CFWorldNodeDecalSystem*>(Make(FWORLDNODETYPE_DECALSYSTEM, name));
        EXPECT_NE(decals, nullptr);
        WsTokens tokens;
        wsDecalSystem(&tokens, record);
        Read(decals, tokens, WsForm::Text);
        return decals;
    }
    static WsDecalSystem Pool(int vertices, int decals, int slot = 6)
    {
        WsDecalSystem record;
        record.vertexCount = vertices;
        record.decalLimit = decals;
        record.movingLimit = decals;
        record.facingLimit = decals;
        record.slotSize = slot;
        return record;
    }
    static _TFDecalInfo* Quad(CFWorldNodeDecalSystem* decals, float life, float x = 0.0f, float* normal = kUp)
    {
        float at[4] = {x, 0.0f, 0.0f, 1.0f};
        return decals->AddSimpleDecal(at, normal, 2.0f, 200, 40, 40, 255, life, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    static void Frame(CFWorldNodeDecalSystem* decals, float seconds = 1.0f / 60.0f)
    {
        CFSystem::deltaTSeconds = seconds;
        bFlipCount++;
        decals->Update();
    }
    static const _TBPrimVertex* Vertices(const CFWorldNodeDecalSystem* decals)
    {
        return static_cast<const _TBPrimVertex*>(decals->fVertexBuffer->data);
    }
    static std::vector<int> Map(const CFWorldNodeDecalSystem* decals)
    {
        return {decals->fVertexMap, decals->fVertexMap + decals->fVertexCount};
    }
    static bool Same(const _TBPrimVertex& a, const _TBPrimVertex& b)
    {
        return std::memcmp(a.position, b.position, sizeof a.position) == 0;
    }
};

// The record's values, corrected where they make no sense: limits below 0
// are 0, a decal limit above the slots is the slot count, a slot below 5 is
// 5, updates per second outside 1 to 60 give a period of at least one frame,
// and the map holds at most 32,767 vertices.
TEST_F(DecalSystem, TheRecordSizesThePoolAndCorrectsBadValues)
{
    const struct {
        int vertices, decals, moving, facing, slot, perSecond;
        int wantVertices, wantSlots, wantDecals, wantMoving, wantFacing, wantSlot, wantPeriod;
    } cases[] = {
        {600, 50, 5, 4, 6, 10, 600, 100, 50, 5, 4, 6, 6},
        {60, 50, 60, 60, 6, 7, 60, 10, 10, 10, 10, 6, 8},          // limits cut to the slots
        {-10, -1, -1, -1, 6, 60, 0, 0, 0, 0, 0, 6, 1},             // below 0: nothing
        {100, 20, -3, 2, 3, 0, 100, 20, 20, 0, 2, 5, 60},          // slot 3 is 5; 0 a second is 1
        {100, 20, 2, 2, 5, 1000, 100, 20, 20, 2, 2, 5, 1},         // above 60 a second is 60
        {40000, 10, 1, 1, 6, 10, 32767, 5461, 10, 1, 1, 6, 6},     // the 16-bit map
    };
    for (const auto& c : cases) {
        WsDecalSystem record = Pool(c.vertices, c.decals, c.slot);
        record.movingLimit = c.moving;
        record.facingLimit = c.facing;
        record.facingUpdatesPerSecond = c.perSecond;
        CFWorldNodeDecalSystem* decals = Decals(record);
        const std::string at = "row with " + std::to_string(c.vertices) + " vertices";
        EXPECT_EQ(decals->fVertexCount, c.wantVertices) << at;
        EXPECT_EQ(decals->fSlotCount, c.wantSlots) << at;
        EXPECT_EQ(decals->fDecalLimit, c.wantDecals) << at;
        EXPECT_EQ(decals->fMovingLimit, c.wantMoving) << at;
        EXPECT_EQ(decals->fFacingLimit, c.wantFacing) << at;
        EXPECT_EQ(decals->fSlotSize, c.wantSlot) << at;
        EXPECT_EQ(decals->fFacingPeriod, c.wantPeriod) << at;
        // The map starts as one free run over the whole buffer.
        for (int i = 0; i < decals->fVertexCount; i++)
            ASSERT_EQ(decals->fVertexMap[i], decals->fVertexCount - i) << at;
        // A pool of nothing takes nothing, whatever it is asked.
        if (c.wantDecals == 0)
            EXPECT_EQ(Quad(decals, 1.0f), nullptr) << at;
        else
            EXPECT_NE(Quad(decals, 1.0f), nullptr) << at;
        decals->Delete();
    }
    EXPECT_NE(log.find("40000 vertices cut to 32767"), std::string::npos) << log;
}

// Fields 13 to 16 are the replace, blending, lighting and depth-write
// switches, in that order; the angle is kept as its cosine.
TEST_F(DecalSystem, TheSwitchesAndTheFacingAngleComeFromTheRecord)
{
    WsDecalSystem record = Pool(60, 10);
    record.facingAngle = 60.0f;
    record.facingDistance = 25.0f;
    record.zBias = 0.5f;
    EXPECT_EQ(Decals(record, "Defaults")->fDecalFlags,
              FDECALSYSTEM_REPLACEOLDEST | FDECALSYSTEM_BLENDING | FDECALSYSTEM_LIGHTING);
    const struct {
        bool WsDecalSystem::*field;
        bool value;
        uint32_t want;
    } cases[] = {
        {&WsDecalSystem::replaceOldest, false, FDECALSYSTEM_BLENDING | FDECALSYSTEM_LIGHTING},
        {&WsDecalSystem::blending, false, FDECALSYSTEM_REPLACEOLDEST | FDECALSYSTEM_LIGHTING},
        {&WsDecalSystem::lighting, false, FDECALSYSTEM_REPLACEOLDEST | FDECALSYSTEM_BLENDING},
        {&WsDecalSystem::depthWrite, true,
         FDECALSYSTEM_REPLACEOLDEST | FDECALSYSTEM_BLENDING | FDECALSYSTEM_LIGHTING | FDECALSYSTEM_ZWRITE},
    };
    int n = 0;
    for (const auto& c : cases) {
        WsDecalSystem changed = record;
        changed.*c.field = c.value;
        CFWorldNodeDecalSystem* decals = Decals(changed, "Switch" + std::to_string(n++));
        EXPECT_EQ(decals->fDecalFlags, c.want) << n;
        EXPECT_NEAR(decals->fFacingCosine, 0.5f, 1e-4f);
        EXPECT_EQ(decals->fFacingDistance, 25.0f);
        EXPECT_EQ(decals->fZBias, 0.5f);
    }
}

// The map a set of blocks gives: a free run of k counts k down to 1, a block of n holds -n up to -1.
std::vector<int> ExpectedMap(const std::vector<int>& owner)
{
    std::vector<int> map(owner.size());
    for (int i = int(owner.size()) - 1; i >= 0; i--) {
        const size_t at = size_t(i);
        const bool sameAsNext = at + 1 < owner.size() && owner[at + 1] == owner[at];
        if (owner[at] < 0)
            map[at] = sameAsNext ? map[at + 1] + 1 : 1;
        else
            map[at] = sameAsNext ? map[at + 1] - 1 : -1;
    }
    return map;
}

// Random adds of quads, triangles and custom decals of 4 to 12 vertices,
// and expiries, in a pool that does not replace: after every step the map
// is the one a plain record of who holds which vertex gives, an add fails
// exactly when no free run is long enough, every block is at least the slot
// size, and every triangle of the strip that is not inside one decal is
// degenerate.
TEST_F(DecalSystem, AScriptOfAddsAndExpiriesKeepsTheMapOfAPlainModel)
{
    WsDecalSystem record = Pool(200, 40, 6);
    record.replaceOldest = false;
    CFWorldNodeDecalSystem* decals = Decals(record);
    std::mt19937 random(62);
    std::vector<int> owner(200, -1);   // the slot of the decal holding each vertex, -1 when free
    int live = 0;
    for (int step = 0; step < 1500; step++) {
        const int kind = int(random() % 4);
        if (kind == 3 && live > 0) {
            // Some decals run out of life this frame.
            Frame(decals, 0.5f);
        } else {
            const int count = kind == 0 ? 6 : kind == 1 ? 5 : 4 + int(random() % 9);
            const int length = std::max(count, 6);
            int longestRun = 0;
            for (size_t i = 0, run = 0; i < owner.size(); i++) {
                run = owner[i] < 0 ? run + 1 : 0;
                longestRun = std::max(longestRun, int(run));
            }
            // Lives of 0.5 to 3 seconds, each decal's end vertices repeated for the strip.
            const float life = 0.5f * float(1 + random() % 6);
            float at[4] = {float(step % 50), float(step % 7), 1.0f, 1.0f};
            _TFDecalInfo* decal;
            if (kind == 0) {
                decal = decals->AddSimpleDecal(at, kUp, 1.0f, 1, 2, 3, 4, life, 0, 0, 1, 1);
            } else if (kind == 1) {
                decal = decals->AddSimpleTriDecal(at, kToward, 1.0f, 1, 2, 3, 4, life, 0, 0, 1, 1);
            } else {
                std::vector<_TBPrimVertex> strip(static_cast<size_t>(count));
                for (int k = 0; k < count; k++)
                    strip[size_t(k)].position[0] = float(step * 100 + std::clamp(k, 1, count - 2));
                decal = decals->AddCustomDecal(strip.data(), count, life);
            }
            ASSERT_EQ(decal != nullptr, longestRun >= length && live < decals->fDecalLimit) << step;
            if (decal) {
                const int first = decal->firstVertex;
                ASSERT_EQ(decal, &decals->fDecals[first / 6]) << step;
                for (int i = first; i < first + length; i++) {
                    ASSERT_EQ(owner[size_t(i)], -1) << step;
                    owner[size_t(i)] = first / 6;
                }
                live++;
            }
        }
        // Expired decals leave the model.
        live = 0;
        for (int& holder : owner)
            if (holder >= 0 && !(decals->fDecals[holder].flags & FDECAL_ACTIVE))
                holder = -1;
        int used = 0, highest = 0;
        for (size_t i = 0; i < owner.size(); i++)
            if (owner[i] >= 0) {
                used++;
                highest = int(i);
                live += i == 0 || owner[i - 1] != owner[i];
            }
        ASSERT_EQ(Map(decals), ExpectedMap(owner)) << step;
        ASSERT_EQ(decals->fDecalCount, live) << step;
        ASSERT_EQ(decals->fUsedVertices, used) << step;
        ASSERT_EQ(decals->fHighWaterVertex, highest) << step;
        const _TBPrimVertex* v = Vertices(decals);
        for (int i = 0; i + 2 <= highest; i++) {
            const int holder = owner[size_t(i)];
            const _TFDecalInfo& decal = decals->fDecals[holder < 0 ? 0 : holder];
            const bool inside = holder >= 0 && owner[size_t(i + 2)] == holder &&
                                i + 2 < decal.firstVertex + decal.vertexCount;
            if (!inside) {
                ASSERT_TRUE(Same(v[i], v[i + 1]) || Same(v[i + 1], v[i + 2]) || Same(v[i], v[i + 2]))
                    << "step " << step << " triangle at " << i;
            }
        }
    }
}

// Freeing a block between two free runs leaves one run counting down over all three.
TEST_F(DecalSystem, ABlockFreedBetweenTwoFreeRunsMergesThemIntoOne)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(30, 5));
    const float lives[5] = {FDECAL_PERMANENT_LIFE, 0.01f, 1.0f, 0.01f, FDECAL_PERMANENT_LIFE};
    for (float life : lives)
        ASSERT_NE(Quad(decals, life), nullptr);
    Frame(decals);
    EXPECT_EQ(Map(decals), (std::vector<int>{-6, -5, -4, -3, -2, -1, 6,  5,  4,  3,  2,  1,  -6, -5, -4,
                                             -3, -2, -1, 6,  5,  4,  3,  2,  1,  -6, -5, -4, -3, -2, -1}));
    Frame(decals, 1.0f);
    std::vector<int> merged = {-6, -5, -4, -3, -2, -1};
    for (int k = 18; k >= 1; k--)
        merged.push_back(k);
    merged.insert(merged.end(), {-6, -5, -4, -3, -2, -1});
    EXPECT_EQ(Map(decals), merged);
    EXPECT_EQ(decals->fDecalCount, 2);
    EXPECT_EQ(decals->fFirstFreeHint, 6);
    // The merged run takes a quad at its start again.
    EXPECT_EQ(Quad(decals, 1.0f)->firstVertex, 6);
}

// Quads (6) and triangles (5) in slots of 8: each block is padded to 8
// vertices that repeat its last, so each decal keeps a record of its own.
TEST_F(DecalSystem, EveryBlockKeepsItsOwnRecordWhenSlotsAreLargerThanTheDecal)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(40, 5, 8));
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    _TFDecalInfo* triangle = decals->AddSimpleTriDecal(at, kUp, 2.0f, 9, 9, 9, 9, 5.0f, 0, 0, 1, 1);
    _TFDecalInfo* quad = Quad(decals, 6.0f, 10.0f);
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(quad, nullptr);
    EXPECT_NE(triangle, quad);
    EXPECT_EQ(triangle->firstVertex, 0);
    EXPECT_EQ(triangle->vertexCount, 5);
    EXPECT_EQ(triangle->life, 5.0f);
    EXPECT_EQ(quad->firstVertex, 8);
    EXPECT_EQ(quad->vertexCount, 6);
    EXPECT_EQ(quad->life, 6.0f);
    const _TBPrimVertex* v = Vertices(decals);
    for (int i = 5; i < 8; i++)
        EXPECT_TRUE(Same(v[i], v[4])) << i;
    for (int i = 14; i < 16; i++)
        EXPECT_TRUE(Same(v[i], v[13])) << i;
    EXPECT_EQ(decals->fUsedVertices, 16);
}

// The corners of a quad and a triangle worked by hand: on the floor (normal
// up) the first axis is up x (1, 0, 0) = (0, 0, -1), the second a x n = (1, 0, 0).
TEST_F(DecalSystem, QuadsAndTrianglesLieOnThePlaneOfTheirNormal)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(30, 5));
    float at[4] = {10.0f, 1.0f, 20.0f, 1.0f};
    float up[4] = {0.0f, 3.0f, 0.0f, 0.0f};   // any length
    ASSERT_NE(decals->AddSimpleDecal(at, up, 4.0f, 10, 20, 30, 40, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f), nullptr);
    ASSERT_NE(decals->AddSimpleTriDecal(at, up, 4.0f, 10, 20, 30, 40, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f), nullptr);
    const struct {
        float x, z, u, v;
    } want[] = {{12, 18, 0.75f, 1.0f},  {12, 18, 0.75f, 1.0f}, {8, 18, 0.75f, 0.5f}, {12, 22, 0.25f, 1.0f},
                {8, 22, 0.25f, 0.5f},   {8, 22, 0.25f, 0.5f},  {12, 20, 0.5f, 1.0f}, {12, 20, 0.5f, 1.0f},
                {8, 18, 0.75f, 0.5f},   {8, 22, 0.25f, 0.5f},  {8, 22, 0.25f, 0.5f}};
    const _TBPrimVertex* v = Vertices(decals);
    for (int i = 0; i < 11; i++) {
        EXPECT_FLOAT_EQ(v[i].position[0], want[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].position[1], 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].position[2], want[i].z) << i;
        EXPECT_EQ(v[i].u, want[i].u) << i;
        EXPECT_EQ(v[i].v, want[i].v) << i;
        EXPECT_EQ(v[i].normal[1], 1.0f) << i;
        EXPECT_EQ(v[i].colour[0], 10);
        EXPECT_EQ(v[i].colour[3], 40);
    }
}

// With replace-oldest a full pool gives up the decal with the least life
// left, never a permanent one; without it the add fails and nothing changes.
TEST_F(DecalSystem, AFullPoolReplacesTheOldestDecalButNeverAPermanentOne)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(60, 3));
    _TFDecalInfo* permanent = Quad(decals, FDECAL_PERMANENT_LIFE);
    _TFDecalInfo* longer = Quad(decals, 5.0f);
    _TFDecalInfo* shorter = Quad(decals, 2.0f);
    EXPECT_TRUE(permanent->flags & FDECAL_PERMANENT);
    Frame(decals);
    _TFDecalInfo* added = Quad(decals, 9.0f);
    ASSERT_EQ(added, shorter);   // the same slot, taken again
    EXPECT_EQ(added->life, 9.0f);
    EXPECT_TRUE(longer->flags & FDECAL_ACTIVE);
    ASSERT_NE(Quad(decals, 9.0f), nullptr);   // the five-second decal goes
    EXPECT_EQ(longer->life, 9.0f);
    // Only permanent decals and those just added: the permanent one stays.
    ASSERT_NE(Quad(decals, 1.0f), nullptr);
    EXPECT_TRUE(permanent->flags & FDECAL_ACTIVE);

    WsDecalSystem keep = Pool(60, 3);
    keep.replaceOldest = false;
    CFWorldNodeDecalSystem* kept = Decals(keep, "Kept");
    for (int i = 0; i < 3; i++)
        ASSERT_NE(Quad(kept, 1.0f), nullptr);
    const std::vector<int> before = Map(kept);
    EXPECT_EQ(Quad(kept, 1.0f), nullptr);
    EXPECT_EQ(Map(kept), before);
    EXPECT_EQ(kept->fDecalCount, 3);
}

// A decal added with no life left never runs out, but is the first replaced.
TEST_F(DecalSystem, ADecalAddedWithNoLifeNeverExpiresButIsReplacedFirst)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(60, 3));
    _TFDecalInfo* lifeless = Quad(decals, 0.0f);
    _TFDecalInfo* brief = Quad(decals, 1.0f);
    _TFDecalInfo* lasting = Quad(decals, 100.0f);
    for (int frame = 0; frame < 120; frame++)
        Frame(decals);
    EXPECT_TRUE(lifeless->flags & FDECAL_ACTIVE);
    EXPECT_FALSE(brief->flags & FDECAL_ACTIVE);
    EXPECT_LT(lifeless->life, -1.9f);
    ASSERT_NE(Quad(decals, 50.0f), nullptr);   // into the free slot
    ASSERT_EQ(Quad(decals, 50.0f), lifeless);  // the pool is full: the lifeless one goes
    EXPECT_EQ(lifeless->life, 50.0f);
    EXPECT_TRUE(lasting->flags & FDECAL_ACTIVE);
}

// A decal's vertex count is 8-bit: a custom decal of more than 127 vertices
// (or of none) is refused, with a message for the long one.
TEST_F(DecalSystem, ACustomDecalOfMoreThan127VerticesIsRefused)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(400, 10));
    std::vector<_TBPrimVertex> strip(128);
    for (size_t k = 0; k < strip.size(); k++)
        strip[k].position[0] = float(k);
    EXPECT_EQ(decals->AddCustomDecal(strip.data(), 128, 1.0f), nullptr);
    EXPECT_NE(log.find("a decal of 128 vertices refused"), std::string::npos) << log;
    EXPECT_EQ(decals->AddCustomDecal(strip.data(), 0, 1.0f), nullptr);
    EXPECT_EQ(decals->fDecalCount, 0);
    _TFDecalInfo* longest = decals->AddCustomDecal(strip.data(), 127, 1.0f);
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->vertexCount, 127);
    EXPECT_EQ(Vertices(decals)[126].position[0], 126.0f);
    EXPECT_EQ(decals->fUsedVertices, 127);
}

// A decal on a node follows the node's transform: moved with it, its
// normal turned but not moved. The decal holds the transform, so the node
// can be deleted first: the decal then stays where it last was.
TEST_F(DecalSystem, ADecalOnANodeFollowsItAndStaysWhenTheNodeIsDeletedFirst)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(60, 4));
    WsAdvancedNode record;
    record.node.transform = WsPlacement{};
    record.node.transform->position[0] = 10.0f;
    record.node.isStatic = false;
    CFWorldNodeAdvanced* node = Load("Wanderer", record);
    CFTransform* transform = node->GetSafeTransform();
    ASSERT_NE(transform, nullptr);
    _TFDecalInfo* decal = Quad(decals, 100.0f, 10.0f, kToward);   // facing +Z, 2 across, about (10, 0, 0)
    decals->AttachDecalToNode(decal, node);
    ASSERT_TRUE(decal->flags & FDECAL_MOVING);
    const int refs = transform->fRefs;

    transform->SetPosition(30.0f, 5.0f, 0.0f);
    Frame(decals);
    const _TBPrimVertex* v = Vertices(decals);
    float centre[3] = {};
    for (int k = 1; k <= 4; k++)
        for (int i = 0; i < 3; i++)
            centre[i] += v[k].position[i] / 4.0f;
    EXPECT_NEAR(centre[0], 30.0f, 1e-4f);
    EXPECT_NEAR(centre[1], 5.0f, 1e-4f);
    EXPECT_NEAR(v[0].normal[2], 1.0f, 1e-6f);   // a direction, not a point carried along
    EXPECT_NEAR(v[0].normal[0], 0.0f, 1e-6f);

    // A quarter turn about Y: the normal turns into the X axis, still of unit length.
    const float quarter[4] = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
    transform->SetOrientation(quarter);
    Frame(decals);
    EXPECT_NEAR(std::fabs(v[0].normal[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(v[0].normal[2], 0.0f, 1e-5f);
    std::vector<_TBPrimVertex> before(v, v + 6);

    node->Delete();
    EXPECT_EQ(transform->fRefs, refs - 1);   // the node's own references are gone, the decal's stays
    Frame(decals);
    for (int k = 0; k < 6; k++)
        EXPECT_TRUE(Same(v[k], before[size_t(k)])) << k;
    // Once the decal goes, so does the transform (the fixture checks the heap).
    Frame(decals, 200.0f);
    EXPECT_EQ(decals->fMovingCount, 0);
    EXPECT_EQ(decals->fDecalCount, 0);
}

// A decal takes one moving or facing record at most; decals of more than
// six vertices, whose positions a record cannot keep, take none.
TEST_F(DecalSystem, ADecalTakesOneRecordAtMostAndOnlyWhenItsPositionsFit)
{
    CFWorldNodeDecalSystem* decals = Decals(Pool(120, 8));
    WsAdvancedNode record;
    record.node.transform = WsPlacement{};
    CFWorldNodeAdvanced* node = Load("Post", record);
    _TFDecalInfo* moving = Quad(decals, 10.0f);
    decals->AttachDecalToNode(moving, node);
    decals->AttachDecalToNode(moving, node);
    decals->MakeDecalCameraFacing(moving, -1.0f, -1.0f);
    EXPECT_EQ(decals->fMovingCount, 1);
    EXPECT_EQ(decals->fFacingCount, 0);
    EXPECT_EQ(moving->flags & (FDECAL_MOVING | FDECAL_CAMERAFACING), FDECAL_MOVING);

    std::vector<_TBPrimVertex> strip(8);
    _TFDecalInfo* custom = decals->AddCustomDecal(strip.data(), 8, 10.0f);
    decals->AttachDecalToNode(custom, node);
    decals->MakeDecalCameraFacing(custom, -1.0f, -1.0f);
    EXPECT_EQ(custom->flags & (FDECAL_MOVING | FDECAL_CAMERAFACING), 0u);
    EXPECT_EQ(custom->extra, nullptr);
    // The node leaves before the system; the decal's reference goes with the system.
    node->Delete();
}

// One camera-facing decal is considered once every facing period (30 a
// second: every second frame); with an angle of 0 it turns whenever it is
// considered, to face the camera, every normal along the way to it.
TEST_F(DecalSystem, ACameraFacingDecalTurnsToTheCameraOncePerPeriod)
{
    WsDecalSystem record = Pool(60, 4);
    record.facingUpdatesPerSecond = 30;
    record.facingAngle = 0.0f;
    CFWorldNodeDecalSystem* decals = Decals(record);
    CFCamera camera("CFCamera", 0);
    CFTransform* eye = camera.GetTransform();
    eye->SetPosition(0.0f, 0.0f, 16.0f);
    fCurrentCamera = &camera;
    _TFDecalInfo* decal = Quad(decals, 100.0f, 0.0f, kToward);
    decals->MakeDecalCameraFacing(decal, -1.0f, -1.0f);
    ASSERT_TRUE(decal->flags & FDECAL_CAMERAFACING);
    const _TBPrimVertex* v = Vertices(decals);
    EXPECT_EQ(v[2].normal[2], 1.0f);

    // The camera moves to +X at a distance of 16, whose approximate root is exact.
    eye->SetPosition(16.0f, 0.0f, 0.0f);
    int turnedAt = -1;
    for (int frame = 0; frame < 2; frame++) {
        Frame(decals);
        if (turnedAt < 0 && v[2].normal[0] == 1.0f)
            turnedAt = frame;
    }
    ASSERT_GE(turnedAt, 0);
    // Every vertex lies on the plane through the centre facing the camera.
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(v[k].normal[0], 1.0f) << k;
        EXPECT_NEAR(v[k].position[0], 0.0f, 1e-5f) << k;
    }
    // Considered on even frames only: within two frames, on the even one.
    eye->SetPosition(0.0f, 16.0f, 0.0f);
    Frame(decals);
    EXPECT_EQ(v[2].normal[1] == 1.0f, bFlipCount % 2 == 0);
    Frame(decals);
    EXPECT_EQ(v[2].normal[1], 1.0f);
}

// A copy takes the settings and a pool of its own, but no decal.
TEST_F(DecalSystem, ACopyTakesTheSettingsButNoDecals)
{
    WsDecalSystem record = Pool(90, 12, 7);
    record.zBias = 0.25f;
    CFWorldNodeDecalSystem* decals = Decals(record);
    ASSERT_NE(Quad(decals, 3.0f), nullptr);
    auto* copy = dynamic_cast<CFWorldNodeDecalSystem*>(
        decals->ReplicateNode(decals, sector, FATTACH_SIBLING, "%s_copy", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fVertexCount, 90);
    EXPECT_EQ(copy->fSlotSize, 7);
    EXPECT_EQ(copy->fSlotCount, 12);
    EXPECT_EQ(copy->fDecalLimit, 12);
    EXPECT_EQ(copy->fZBias, 0.25f);
    EXPECT_EQ(copy->fDecalCount, 0);
    EXPECT_NE(copy->fVertexMap, decals->fVertexMap);
    EXPECT_EQ(copy->fVertexMap[0], 90);
}

// Three decals 20 ahead of the eye, facing it, drawn unlit and opaque as
// one strip, with the gap of an expired decal between two of them.
TEST_F(DecalSystem, TheDecalsDrawAsOneStripWithNothingBetweenThem)
{
    WsDecalSystem record = Pool(60, 8);
    record.blending = false;
    record.lighting = false;
    CFWorldNodeDecalSystem* decals = Decals(record);
    float back[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float red[4] = {0.0f, 0.0f, 20.0f, 1.0f}, green[4] = {-12.0f, 0.0f, 20.0f, 1.0f},
          blue[4] = {12.0f, 2.0f, 20.0f, 1.0f};
    ASSERT_NE(decals->AddSimpleDecal(red, back, 8.0f, 200, 40, 40, 255, 10.0f, 0, 0, 1, 1), nullptr);
    ASSERT_NE(decals->AddSimpleDecal(red, back, 30.0f, 255, 255, 255, 255, 0.01f, 0, 0, 1, 1), nullptr);
    ASSERT_NE(decals->AddSimpleTriDecal(green, back, 8.0f, 40, 200, 40, 255, 10.0f, 0, 0, 1, 1), nullptr);
    ASSERT_NE(decals->AddSimpleDecal(blue, back, 6.0f, 40, 40, 200, 255, 10.0f, 0, 0, 1, 1), nullptr);
    Frame(decals);   // the large white one expires
    ASSERT_EQ(decals->fDecalCount, 3);

    bdSetViewport(0, 0, 512, 448);
    bdSetFOV(BM_PI / 2.0f, BM_PI / 2.0f);
    bdSetViewClipPlanes(1.0f, 1000.0f);
    const float eye[4] = {0.0f, 0.0f, 0.0f, 1.0f}, ahead[4] = {0.0f, 0.0f, 100.0f, 1.0f};
    bdSetViewPosition(0.0f, 0.0f, 0.0f);
    bdSetViewLookAt(eye, ahead, 0.0f);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 1);
    bdSetupView();
    bdBeginScene();
    bdClear(16, 32, 48, 255, 1.0f, 0, 0x1F);
    decals->Render_Foreground(nullptr);
    bdEndScene();
    bCheckPicture("world/decals.png", 2);
    // By hand, at 256 pixels per unit of x / z across a 90-degree view and
    // six bits a channel widened as v << 2 | v >> 4: the red quad (4 either
    // side of the centre) covers the middle, (200, 40, 40) shows as (203, 40,
    // 40); the triangle's middle, 12 to the left, is at x 256 - 153.6; the
    // blue quad 12 to the right, 2 up, around (410, 198); 6 to the left of
    // the centre, where the expired decal lay and the strip joins the red
    // quad to the triangle, the clear colour (16, 32, 48) stays.
    const struct {
        int x, y;
        uint8_t rgb[3];
    } pixels[] = {{256, 224, {203, 40, 40}},
                  {102, 224, {40, 203, 40}},
                  {410, 198, {40, 40, 203}},
                  {180, 224, {16, 32, 48}},
                  {256, 140, {16, 32, 48}}};
    for (const auto& p : pixels) {
        uint8_t pixel[4];
        plGXReadEFB(p.x, p.y, 1, 1, pixel);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(pixel[c], p.rgb[c]) << p.x << ", " << p.y << " channel " << c;
    }
}

}   // namespace
