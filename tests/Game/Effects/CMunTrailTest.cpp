// The hero's trail: its points and frames, the tube's vertices and colours
// worked by hand, and pictures of it following a path and fading out.
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/CMunTrail.h"
#include "Game/Framework/GameTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "feCore/CFSystem.h"

namespace {

constexpr int kTubeVertices = 300;

struct MunTrail : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        bdSetViewIdentity();
        bdSetupView();
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        trail = new ("File", 0, BALLOC_GAME) CMunTrail;
    }
    void TearDown() override
    {
        delete trail;
        bdCloseDisplay();
        KernelTest::TearDown();
    }

    // The trail's vertices as the last draw left them; those never written hold 0xAB bytes.
    std::vector<_TBPrimVertex> Vertices() const
    {
        auto* data = static_cast<_TBPrimVertex*>(bdVertexBufferLock(trail->m_pVertexBuffer, 0));
        std::vector<_TBPrimVertex> vertices(data, data + kTubeVertices);
        bdVertexBufferUnlock(trail->m_pVertexBuffer);
        return vertices;
    }
    void Scribble() const
    {
        void* data = bdVertexBufferLock(trail->m_pVertexBuffer, 0);
        std::memset(data, 0xAB, kTubeVertices * sizeof(_TBPrimVertex));
        bdVertexBufferUnlock(trail->m_pVertexBuffer);
    }
    // The number of vertices the last draw wrote.
    int Written() const
    {
        const std::vector<_TBPrimVertex> vertices = Vertices();
        int count = 0;
        while (count < kTubeVertices && vertices[size_t(count)].colour[0] != 0xAB)
            count++;
        return count;
    }
    static std::vector<int> Colour(const _TBPrimVertex& vertex)
    {
        return {vertex.colour[0], vertex.colour[1], vertex.colour[2], vertex.colour[3]};
    }
    // The point of the scripted path at frame k: across the view, swinging up and down.
    static std::vector<float> Path(int k)
    {
        return {-220.0f + 12.0f * float(k), 70.0f * std::sin(0.35f * float(k)), 600.0f, 1.0f};
    }

    CMunTrail* trail = nullptr;
};

TEST_F(MunTrail, ItIsBuiltInactiveWithItsTablesAndSeed)
{
    EXPECT_EQ(trail->m_maxPoints, 16);
    EXPECT_EQ(trail->m_segments, 8);
    EXPECT_EQ(trail->m_radius, PARM_BALLTRAIL_RADIUS);
    EXPECT_EQ(trail->m_pointCount, 0);
    EXPECT_EQ(trail->m_active, 0);
    EXPECT_EQ(trail->m_fade, 1.0f);
    EXPECT_EQ(trail->m_invPointCount, 0.0f);
    EXPECT_FLOAT_EQ(trail->m_invSegments, 0.125f);
    EXPECT_NE(trail->m_pVertexBuffer, nullptr);
    EXPECT_NEAR(trail->m_pSinTable[2], 30.0f, 1e-4f);
    EXPECT_NEAR(trail->m_pCosTable[4], -30.0f, 1e-4f);
    EXPECT_NEAR(trail->m_pSinTable[8], 0.0f, 1e-4f);
    EXPECT_NEAR(trail->m_pCosTable[8], 30.0f, 1e-4f) << "the last closes the ring";
    const SMunTrailPoint& seed = trail->m_pPoints[0];
    EXPECT_EQ(std::vector<float>(seed.direction, seed.direction + 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<float>(seed.side, seed.side + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(seed.up, seed.up + 4), (std::vector<float>{0, 1, 0, 1}));
    const TBRenderStateBlock& block = CMunTrail::ms_RenderStateBlock_Trail;
    TBRenderStateBlock defaults;
    bdInitRenderStateBlock(&defaults);
    bdSetRenderStateBlockState(&defaults, 10, 1, 0);
    bdSetRenderStateBlockState(&defaults, 5, 0, 0);
    bdSetRenderStateBlockState(&defaults, 4, 1, 0);
    EXPECT_EQ(std::memcmp(&block, &defaults, sizeof block), 0);
    // Nothing to draw: no points yet.
    Scribble();
    trail->Draw();
    EXPECT_EQ(Written(), 0);
}

TEST_F(MunTrail, PointsComeOneAFrameAndTheOldestDropsOffAfterSixteen)
{
    trail->Activate();
    const float here[4] = {10.0f, 0.0f, 100.0f, 1.0f};
    trail->Update(here);
    EXPECT_EQ(trail->m_pointCount, 1);
    Scribble();
    trail->Draw();
    EXPECT_EQ(Written(), 0) << "one point draws nothing";
    const float next[4] = {10.0f, 0.0f, 110.0f, 1.0f};
    trail->Update(next);
    EXPECT_FLOAT_EQ(trail->m_invPointCount, 0.5f);
    Scribble();
    trail->Draw();
    EXPECT_EQ(Written(), 20) << "one tube segment";

    for (int k = 0; k < 20; k++) {
        const std::vector<float> p = Path(k);
        trail->Update(p.data());
    }
    EXPECT_EQ(trail->m_pointCount, 16);
    EXPECT_EQ(trail->m_pPoints[0].position[0], Path(19)[0]);
    EXPECT_EQ(trail->m_pPoints[15].position[0], Path(4)[0]) << "the oldest kept";
    Scribble();
    trail->Draw();
    EXPECT_EQ(Written(), kTubeVertices);

    // A stationary owner keeps the direction it had; the frame stays unit and square.
    const std::vector<float> last = Path(19);
    const SMunTrailPoint before = trail->m_pPoints[0];
    trail->Update(last.data());
    const SMunTrailPoint& still = trail->m_pPoints[0];
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(still.direction[k], before.direction[k], 1e-6f);
    float dot = 0.0f, sideLength = 0.0f;
    for (int k = 0; k < 3; k++) {
        dot += still.side[k] * still.direction[k];
        sideLength += still.side[k] * still.side[k];
    }
    EXPECT_NEAR(dot, 0.0f, 1e-5f);
    EXPECT_NEAR(sideLength, 1.0f, 1e-5f);
}

// Default colours: the newest ring (117, 127, 0, 63), each later ring of 16
// a sixteenth closer to the tail's (117, 127, 127, 0): ring 8 blue 63.5,
// alpha 31.75; ring 15 blue 119.06, alpha 3.97, cut to integers.
TEST_F(MunTrail, ColoursRunFromHeadToTailAndFadeWithTheTrail)
{
    trail->Activate();
    for (int k = 0; k < 16; k++)
        trail->Update(Path(k).data());
    Scribble();
    trail->Draw();
    const std::vector<_TBPrimVertex> vertices = Vertices();
    // Pair i writes ring i at even places and ring i + 1 at odd ones, 20 vertices a pair.
    EXPECT_EQ(Colour(vertices[0]), (std::vector<int>{117, 127, 0, 63}));
    EXPECT_EQ(Colour(vertices[7 * 20 + 1]), (std::vector<int>{117, 127, 63, 31}));
    EXPECT_EQ(Colour(vertices[14 * 20 + 1]), (std::vector<int>{117, 127, 119, 3}));
    EXPECT_EQ(Colour(vertices[18]), Colour(vertices[17])) << "the joining repeats";
    EXPECT_EQ(Colour(vertices[19]), Colour(vertices[17]));
    // Vertex k of a ring lies at the point + cos x side + sin x up, times 30.
    const SMunTrailPoint& head = trail->m_pPoints[0];
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(vertices[4].position[axis], head.position[axis] + 30.0f * head.up[axis], 1e-3f);

    // Switched off, it follows on and fades: alpha 63.5 x fade, gone after half a second.
    trail->m_active = 0;
    for (int k = 16; k < 31; k++)
        trail->Update(Path(k).data());
    EXPECT_NEAR(trail->m_fade, 0.5f, 1e-5f);
    Scribble();
    trail->Draw();
    EXPECT_EQ(Colour(Vertices()[0]), (std::vector<int>{117, 127, 0, 31}));
    for (int k = 31; k < 47; k++)
        trail->Update(Path(k).data());
    EXPECT_LE(trail->m_fade, 0.0f);
    const SMunTrailPoint kept = trail->m_pPoints[0];
    trail->Update(Path(47).data());
    EXPECT_EQ(trail->m_pPoints[0].position[0], kept.position[0]) << "no more points";
    Scribble();
    trail->Draw();
    EXPECT_EQ(Written(), 0);
}

// Colours outside 0 to 1 are clamped before they are packed: no channel
// runs into the next.
TEST_F(MunTrail, ColoursOutsideTheRangeAreClamped)
{
    const float head[4] = {2.0f, -1.0f, 0.5f, 3.0f};
    const float tail[4] = {-4.0f, 9.0f, 1.0f, -2.0f};
    trail->SetHeadAndTailColours(head, tail);
    EXPECT_EQ(trail->m_headColour[0], 2.0f);
    trail->Activate();
    trail->Update(Path(0).data());
    trail->Update(Path(1).data());
    Scribble();
    trail->Draw();
    const std::vector<_TBPrimVertex> vertices = Vertices();
    EXPECT_EQ(Colour(vertices[0]), (std::vector<int>{117, 0, 63, 127}));
    EXPECT_EQ(Colour(vertices[1]), (std::vector<int>{58, 63, 95, 63})) << "halfway to (0, 127, 127, 0)";
}

// The tube following the path across the view, orange at the head and
// blue at the tail, then half faded 0.25 s after it was switched off; each
// picture within 2 of the stored one.
TEST_F(MunTrail, PicturesOfTheTubeFollowingThePathAndFading)
{
    const float head[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const float tail[4] = {0.2f, 0.6f, 1.0f, 0.2f};
    trail->SetHeadAndTailColours(head, tail);
    trail->Activate();
    for (int k = 0; k < 24; k++)
        trail->Update(Path(k).data());
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    trail->Draw();
    bCheckPicture("effects/trail_active.png", 2);
    trail->m_active = 0;
    for (int k = 24; k < 39; k++)
        trail->Update(Path(k).data());
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    trail->Draw();
    bCheckPicture("effects/trail_fading.png", 2);
}

}   // namespace
