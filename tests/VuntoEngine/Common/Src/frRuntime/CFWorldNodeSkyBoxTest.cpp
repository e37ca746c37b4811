// The sky box read from its record: its box, the faces drawn about the
// camera as it looks and as the box turns, the sun's glare, sprite and ring
// by where the sun lands on the screen, and its textures coming and going
// with the package.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bString.h"
#include "frEffectTestEnv.h"
#include "frRuntime/CFWorldNodeSkyBox.h"

namespace {

// Faces top, bottom, -X, +X, +Z, -Z in colours the frame keeps exactly.
const uint32_t kFaceColours[FSKYBOX_FACES] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF,
                                              0xFFFF00FF, 0xFF00FFFF, 0x00FFFFFF};
const char* const kFaceNames[FSKYBOX_FACES] = {"top.tex", "bottom.tex", "west.tex",
                                               "east.tex", "north.tex", "south.tex"};

class SkyBox : public EffectWorldTest {
protected:
    // A white sky box with the face textures, its sun as the flags ask.
    CFWorldNodeSkyBox* Sky(float spinPeriod = 0.0f, bool sun = false, bool glare = false, bool ring = false,
                           float sunAngleY = 0.0f)
    {
        WsSkyBox record;
        record.spinPeriod = spinPeriod;
        for (int face = 0; face < FSKYBOX_FACES; face++)
            record.faceCrc[face] = bkStringLwrCRC(kFaceNames[face], 0);
        record.sun = sun, record.glare = glare, record.ring = ring;
        record.sunAngleY = sunAngleY;
        record.sunCrc = bkStringLwrCRC("sun.tex", 0);
        record.ringCrc = bkStringLwrCRC("ring.tex", 0);
        WsTokens data;
        wsSkyBox(&data, record);
        return dynamic_cast<CFWorldNodeSkyBox*>(ParseOne(Record("skybox", "Sky", data)));
    }

    // The face textures, the sun and the ring in one package, loaded into the sky.
    void LoadTextures(CFWorldNodeSkyBox* sky)
    {
        std::vector<std::pair<std::string, uint32_t>> textures;
        for (int face = 0; face < FSKYBOX_FACES; face++)
            textures.push_back({kFaceNames[face], kFaceColours[face]});
        textures.push_back({"sun.tex", 0xFFFFFFFF});
        textures.push_back({"ring.tex", 0xFFFFFFFF});
        ASSERT_EQ(sky->Load(Textures(textures)), 1);
    }
};

TEST_F(SkyBox, RecordBuildsTheBoxOfFaces)
{
    WsSkyBox record;
    record.sideTopV = 0.25f, record.sideBottomV = 0.75f, record.spinPeriod = 10.0f;
    record.colour[0] = 200, record.colour[1] = 100, record.colour[2] = 50, record.colour[3] = 255;
    record.ring = true, record.sunAngleX = 10.0f, record.deployLocation = 1;
    record.faceCrc[5] = 0x1234, record.ringCrc = 0x5678;
    WsTokens data;
    wsSkyBox(&data, record);
    auto* sky = dynamic_cast<CFWorldNodeSkyBox*>(ParseOne(Record("skybox", "Sky", data)));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->fSkyFlags, FSKYBOX_RING);
    EXPECT_TRUE(sky->fPollingFlags & FNODEPOLL_FOREGROUND);   // a sky flag draws the sun's pass
    EXPECT_EQ(sky->fSpinPeriod, 10.0f);
    EXPECT_EQ(sky->fSunAngleX, 10.0f);
    EXPECT_EQ(sky->fDeployLocation, 1);
    EXPECT_EQ(sky->fFaceCRC[5], 0x1234u);
    EXPECT_EQ(sky->fRingCRC, 0x5678u);
    ASSERT_NE(sky->fVertexBuffer, nullptr);
    auto* v = static_cast<_TBPrimVertex*>(bdVertexBufferLock(sky->fVertexBuffer, 0));
    ASSERT_NE(v, nullptr);
    // Face 2's first and last corners, the top face's third: corner times 1000,
    // u from the corner's column, v the side range on side faces only.
    const struct {
        int vertex;
        float x, y, z, u, v;
    } cases[] = {{8, -1000, 1000, -1000, 0, 0.25f},
                 {11, -1000, -1000, 1000, 1, 0.75f},
                 {2, -1000, 1000, 1000, 0, 1},
                 {23, -1000, -1000, -1000, 1, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertex);
        EXPECT_EQ(v[c.vertex].position[0], c.x);
        EXPECT_EQ(v[c.vertex].position[1], c.y);
        EXPECT_EQ(v[c.vertex].position[2], c.z);
        EXPECT_EQ(v[c.vertex].u, c.u);
        EXPECT_EQ(v[c.vertex].v, c.v);
        EXPECT_EQ(v[c.vertex].colour[0], 200);
        EXPECT_EQ(v[c.vertex].colour[2], 50);
    }
    bdVertexBufferUnlock(sky->fVertexBuffer);
}

TEST_F(SkyBox, DrawsTheFacesTheCameraLooksAtAsTheBoxTurns)
{
    CFWorldNodeSkyBox* sky = Sky(10.0f);
    ASSERT_NE(sky, nullptr);
    LoadTextures(sky);
    // Looking along +Z only the +Z face lies ahead: one strip of two
    // triangles in its texture's colour. A quarter of the 10-second turn
    // later (150 sixtieths) the box's -X face has come round to +Z (the
    // faces then edge-on may be drawn too, seen as nothing).
    const struct {
        float modeTime;
        int face;
    } cases[] = {{0.0f, 4}, {150.0f, 2}, {600.0f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modeTime);
        world->fModeTime = c.modeTime;
        LookFrom(0, 0, 0, 0, 0, 1);
        const uint64_t triangles = Frame([&] { sky->Render_Background(nullptr); });
        if (c.modeTime == 0.0f) {
            EXPECT_EQ(triangles, 2u);
        }
        EXPECT_EQ(Pixel(256, 224), kFaceColours[c.face]);
    }
    // Fog goes back to the world's after the box drew without it.
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    Frame([&] { sky->Render_Background(nullptr); });
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, unsigned(world->GetFogEnable()));
}

TEST_F(SkyBox, ACornerViewShowsTwoFaces)
{
    CFWorldNodeSkyBox* sky = Sky();
    ASSERT_NE(sky, nullptr);
    LoadTextures(sky);
    world->fModeTime = 0.0f;
    LookFrom(0, 0, 0, 1, 0, 1);
    Frame([&] { sky->Render_Background(nullptr); });
    bCheckPicture("effects/skybox_corner.png", 2);
    // By hand: the view's left and right halves are the +Z and +X faces, the
    // seam straight down the middle; the top face, edge-on to the view
    // direction, is not drawn, and the clear colour shows above the seam.
    const std::set<uint32_t> halves = {Pixel(128, 224), Pixel(384, 224)};
    EXPECT_EQ(halves, (std::set<uint32_t>{kFaceColours[3], kFaceColours[4]}));
    EXPECT_EQ(Pixel(256, 8), 0x102030FFu);
}

// A twelfth of its turn on (50 sixtieths of 10 seconds: 30 degrees) the
// -X face has come round from the left to 60 degrees off the view, so its
// edge with the +Z face, 15 degrees off, stands at column 256 - 256 tan 15
// = 187.4 (the view's 90 degrees span the 512 columns): the -X face left of
// it, the +Z face right of it, down the whole middle row. A box's upright
// edge stays upright on the screen.
TEST_F(SkyBox, ATurnedBoxShowsItsEdgeWhereTheTurnPutsIt)
{
    CFWorldNodeSkyBox* sky = Sky(10.0f);
    ASSERT_NE(sky, nullptr);
    LoadTextures(sky);
    world->fModeTime = 50.0f;
    LookFrom(0, 0, 0, 0, 0, 1);
    Frame([&] { sky->Render_Background(nullptr); });
    bCheckPicture("effects/skybox_turned.png", 2);
    for (const int y : {150, 224, 300}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Pixel(20, y), kFaceColours[2]);
        EXPECT_EQ(Pixel(186, y), kFaceColours[2]);
        EXPECT_EQ(Pixel(189, y), kFaceColours[4]);
        EXPECT_EQ(Pixel(500, y), kFaceColours[4]);
    }
}

TEST_F(SkyBox, SunGlareFollowsWhereTheSunLands)
{
    // Looking along -Z, the sun's default direction: f = 1 at the centre and
    // the glare's alpha 127 of 128, doubled to 254, adds 127 x 254 / 255 =
    // 126 to the clear colour. At 45 degrees the sun lands on the screen's
    // edge, 256 from the centre: f = 1 - 3 x 256 / 960 = 0.2, alpha 25 (50),
    // adding 24. Looking along +Z the sun is behind: nothing.
    const struct {
        float sunAngleY;
        float targetZ;
        int added;
    } cases[] = {{0.0f, -1.0f, 126}, {45.0f, -1.0f, 24}, {0.0f, 1.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sunAngleY);
        CFWorldNodeSkyBox* sky = Sky(0.0f, false, true, false, c.sunAngleY);
        ASSERT_NE(sky, nullptr);
        LookFrom(0, 0, 0, 0, 0, c.targetZ);
        Frame([&] { sky->Render_Foreground(nullptr); });
        const uint32_t corner = Pixel(8, 8);
        EXPECT_NEAR(int(corner >> 24), 16 + c.added, 4);
        EXPECT_NEAR(int(corner >> 16 & 0xFF), 32 + c.added, 4);
        EXPECT_NEAR(int(corner >> 8 & 0xFF), 48 + c.added, 4);
        world->Free();
    }
}

TEST_F(SkyBox, SunSpriteAndRingDrawOnlyWhileTheSunIsAhead)
{
    CFWorldNodeSkyBox* sky = Sky(0.0f, true, true, true);
    ASSERT_NE(sky, nullptr);
    LoadTextures(sky);
    // Glare and sun a strip each, the ring seven quads: 2 + 2 + 14 triangles.
    LookFrom(0, 0, 0, 0, 0, -1);
    EXPECT_EQ(Frame([&] { sky->Render_Foreground(nullptr); }), 18u);
    LookFrom(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Frame([&] { sky->Render_Foreground(nullptr); }), 0u);
}

TEST_F(SkyBox, UnloadLetsTheSunAndRingGoWithTheFaces)
{
    CFWorldNodeSkyBox* sky = Sky(0.0f, true, false, true);
    ASSERT_NE(sky, nullptr);
    LoadTextures(sky);
    EXPECT_NE(sky->fFaceTexture[0], nullptr);
    EXPECT_NE(sky->fSunTexture, nullptr);
    EXPECT_NE(sky->fRingTexture, nullptr);
    sky->Unload();
    for (_TBTexture* texture : sky->fFaceTexture)
        EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(sky->fSunTexture, nullptr);
    EXPECT_EQ(sky->fRingTexture, nullptr);
}

}   // namespace
