// Stencil shadows over a grey wall facing the view at z = 300: ball volumes
// centred on the wall darken the disc of the wall inside them. Colours are
// worked out by hand from the wall's grey 128 and the intensity.
#include <cstring>

#include "bActor/bStencilShadow.h"
#include "bActorDrawTestEnv.h"
#include "bMaths/bMathsMatrix.h"
#include "hero/hero.h"

namespace {

struct StencilShadows : ActorDrawTest {
    _TBActor* wall = nullptr;
    _TBActor* ball = nullptr;

    void SetUp() override
    {
        ActorDrawTest::SetUp();
        bUseZFailShadowVolumes = 1;
        static const uint8_t grey[4] = {128, 128, 128, 128};
        ActrMesh flat;
        flat.vertices = Square(200, grey);
        flat.passes[0] = {Batch({Strip()})};
        ActrMesh round;
        ActrBatch batch;
        const float centre[3] = {0, 0, 0};
        heroSphere(&round, centre, 40, 12, 16, grey, &batch);
        round.passes[0].push_back(batch);
        const TextureFiles none;
        wall = LoadBuilt(Build(MeshActor(flat)), none);
        ball = LoadBuilt(Build(MeshActor(round)), none);
        ASSERT_NE(wall, nullptr);
        ASSERT_NE(ball, nullptr);
    }
    void TearDown() override
    {
        bStencilShadowsOn = 0;
        bUseZFailShadowVolumes = 1;
        ActorDrawTest::TearDown();
    }

    // The wall on a dark frame.
    void DrawWall()
    {
        bdClear(0x20, 0x20, 0x28, 128, 1.0f, 0, 0x1F);
        baDrawActorInstance(Placed(wall, 0, 0, 300), 7);
    }
    // One shadow pass over the wall with balls at the x positions.
    void Shadow(std::initializer_list<float> xs, int intensity)
    {
        DrawWall();
        baEnableStencilShadows();
        baSetStencilShadowLength(500.0f);
        baSetStencilShadowBias(3.0f);
        baBeginStencilShadow();
        for (float x : xs)
            baDrawActorInstance(Placed(ball, x, 0, 300), 7);
        baEndStencilShadow(intensity);
        baDisableStencilShadows();
    }
    // The red channel at a point of the wall plane.
    static int RedAt(float x, float y)
    {
        TBVector p = {x, y, 300.0f, 1.0f};
        bmMatMultiplyVector(bViewInfo.viewMatrix, p);
        bmMatMultiplyVector(bPerspMatrix, p);
        const int sx = int(256.0f + p[0] / p[3] * 256.0f), sy = int(224.0f - p[1] / p[3] * 224.0f);
        return int(Pixel(sx, sy) >> 24);
    }
    // The frame keeps six bits a channel: a value as it is stored.
    static int Stored(int value) { return (value & 0xFC) | (value >> 6); }
    // The wall's grey 128 (stored 130) covered by black at the intensity: the
    // frame's colour weighted by one minus the stored alpha.
    static int Darkened(int intensity)
    {
        const int keep = 255 - Stored(intensity);
        return Stored(Stored(128) * (keep + (keep >> 7)) >> 8);
    }
};

TEST_F(StencilShadows, VolumesDarkenTheWallInsideThemOnce)
{
    struct Case {
        const char* what;
        int zFail;
        std::initializer_list<float> balls;
        int intensity;
    };
    const Case cases[] = {
        {"depth-fail, one volume", 1, {0.0f}, 128},
        {"depth-pass, one volume", 0, {0.0f}, 128},
        {"depth-fail, two overlapping", 1, {-25.0f, 25.0f}, 128},
        {"depth-pass, two overlapping", 0, {-25.0f, 25.0f}, 128},
        {"intensity 64", 1, {0.0f}, 64},
    };
    for (const Case& c : cases) {
        bUseZFailShadowVolumes = c.zFail;
        Shadow(c.balls, c.intensity);
        const float inside = c.balls.size() == 1 ? 0.0f : -45.0f;
        EXPECT_NEAR(RedAt(inside, 0), Darkened(c.intensity), 2) << c.what;
        EXPECT_NEAR(RedAt(0, 20), Darkened(c.intensity), 2) << c.what << ": in both is shadowed once";
        EXPECT_EQ(RedAt(100, 0), Stored(128)) << c.what << ": outside stays lit";
        EXPECT_EQ(RedAt(0, 80), Stored(128)) << c.what;
    }
    bUseZFailShadowVolumes = 1;
    Shadow({-25.0f, 25.0f}, 128);
    // The alpha was the count's scratch: made opaque for the stored picture.
    bdClear(0, 0, 0, 128, 1.0f, 0, BDCLEAR_ALPHA);
    bCheckPicture("actors/stencilshadow.png", 2);
}

TEST_F(StencilShadows, IntensityZeroAndShadowsOffLeaveTheFrame)
{
    DrawWall();
    std::vector<uint8_t> before(512 * 448 * 4), after(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, before.data());
    Shadow({0.0f}, 0);
    plGXReadEFB(0, 0, 512, 448, after.data());
    for (size_t i = 0; i < before.size(); i += 4)
        ASSERT_EQ(std::memcmp(&before[i], &after[i], 3), 0) << "intensity 0 changed pixel " << i / 4;

    // Off: begin and end do nothing, and the ball is drawn as a ball.
    DrawWall();
    const _TBRenderState states = bRenderState;
    baBeginStencilShadow();
    EXPECT_EQ(std::memcmp(bRenderState.lockCount, states.lockCount, sizeof states.lockCount), 0);
    baEndStencilShadow(128);
    EXPECT_EQ(RedAt(0, 0), Stored(128));
}

TEST_F(StencilShadows, RenderStatesAfterEndAreThoseBeforeBegin)
{
    DrawWall();
    const _TBRenderState before = bRenderState;
    baEnableStencilShadows();
    baBeginStencilShadow();
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, 16u);
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_WRITEMASK], 1);
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_BLENDMODE], 1);
    // A locked state holds while the volumes draw.
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0), BDRS_LOCKED);
    baDrawActorInstance(Placed(ball, 0, 0, 300), 7);
    EXPECT_EQ(bStencilShadowsOn, 1);
    baEndStencilShadow(96);
    baDisableStencilShadows();
    for (int key = 0; key < BDRENDERSTATE_KEYS; key++) {
        EXPECT_EQ(bRenderState.lockCount[key], before.lockCount[key]) << key;
        EXPECT_EQ(bRenderState.stackDepth[key], before.stackDepth[key]) << key;
        EXPECT_EQ(bRenderState.current[key].value, before.current[key].value) << key;
    }
}

}   // namespace
