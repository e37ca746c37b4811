// The demo disc's level "levels\demo\beamfence", loaded over the static world
// "S1" with the engine's shared 3D vertex buffer as the program makes it: a
// gun turret's beam, stopped by a pillar before the hero, and an electrified
// fence behind him, drawn through the level's camera in the fence's warning
// phase (its crackles) and in its dangerous phase (its bolts, and the beam).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Effects/CEffectManager.h"
#include "Effects/CSimpleLaserBeamEffect.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Props/CElectrifiedObject.h"
#include "Props/CProjectileManager.h"
#include "Props/CPropGunTurret.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"

namespace {

struct BeamFence : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, FSYSVAR_VERTS3D_VAL);
        ASSERT_NO_FATAL_FAILURE(LoadRoster("beamfence", "Yard", "YardCamera"));
        fence = Get<CElectrifiedObject>(level, "Fence");
        turret = Get<CPropGunTurret>(level, "Turret");
        ASSERT_TRUE(fence && turret);
    }
    // The frame drawn, as the program draws it after the buffer's flip, against the stored picture.
    void Shoot(const char* stored)
    {
        feSystem->f3DVertexBuffer.Flip();
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("props/") + stored, 2);
    }
    // The pixel at which YardCamera sees a point: it stands at (0, 500, 700) looking at (0, 0, -500), its
    // forward (0, -500, -1200) / 1300 = (0, -0.3846, -0.9231), its up (0, 0.9231, -0.3846) and its right -x;
    // the 60 degrees across the 4:3 view are 443 pixels for a tangent of 1 across and 517 up and down from
    // the middle (256, 224).
    static void YardPixel(const float* p, int* x, int* y)
    {
        const float v[3] = {p[0], p[1] - 500.0f, p[2] - 700.0f};
        const float depth = -0.3846f * v[1] - 0.9231f * v[2];
        *x = int(std::lround(256.0f + 443.0f * -v[0] / depth));
        *y = int(std::lround(224.0f - 517.0f * (0.9231f * v[1] - 0.3846f * v[2]) / depth));
    }
    static void Read(int x, int y, uint8_t* rgba) { plGXReadEFB(x, y, 1, 1, rgba); }
    // The fence's light: blue well over red and brighter than anything of the dim yard.
    static bool Sparking(const uint8_t* rgba) { return rgba[2] > 120 && rgba[2] > rgba[0] + 30; }
    // Sparking pixels inside and outside the box of columns and rows.
    static void CountSparks(int left, int right, int top, int bottom, int* inside, int* outside)
    {
        *inside = *outside = 0;
        for (int y = 0; y < 448; y++)
            for (int x = 0; x < 512; x++) {
                uint8_t rgba[4];
                Read(x, y, rgba);
                if (Sparking(rgba))
                    ++*(x >= left && x <= right && y >= top && y <= bottom ? inside : outside);
            }
    }
    // What every picture holds, by hand: the ambient of 60 alone lights each face at 60 / 128 of its
    // colour, rounded: the floor (90, 150, 80) at (42, 70, 38), the pillar (150, 110, 80) at (70, 52, 38).
    // The floor's far edge (z -1500) is seen at row 134.6, black above it; the pillar's near face (z -370)
    // runs from row 160.9 (its top, 200 up) to 245.9 (its foot) in column 256 (x 0).
    static void ExpectYard()
    {
        const float edge[3] = {0.0f, 0.0f, -1500.0f}, top[3] = {0.0f, 200.0f, -370.0f}, foot[3] = {0.0f, 0.0f, -370.0f};
        int x = 0, y = 0;
        YardPixel(edge, &x, &y);
        EXPECT_EQ(y, 135);
        YardPixel(top, &x, &y);
        EXPECT_EQ(y, 161);
        YardPixel(foot, &x, &y);
        EXPECT_EQ(y, 246);
        ExpectPixelByHand(256, 20, 0, 0, 0);
        ExpectPixelByHand(100, 300, 42, 70, 38);
        ExpectPixelByHand(256, 190, 70, 52, 38);
    }
    // The fence's plane (x -300 to 300, 0 to 200 up, z -1100) on the screen, a few pixels wider for the
    // bolts' widths and their waves: its corners are seen from column 181 to 328 and row 103 to 160.
    static void FenceBox(int* left, int* right, int* top, int* bottom)
    {
        const float high[3] = {300.0f, 200.0f, -1100.0f}, low[3] = {-300.0f, 0.0f, -1100.0f};
        YardPixel(high, left, top);
        YardPixel(low, right, bottom);
        *left -= 8, *right += 8, *top -= 8, *bottom += 8;
    }

    CElectrifiedObject* fence = nullptr;
    CPropGunTurret* turret = nullptr;
};

// At 1 s the fence warns: its two crackles, small blue rings upright on the plane, show inside its box and
// nowhere else; the turret warns too, and no beam is out yet.
TEST_F(BeamFence, TheFencesCracklesShowOnItsPlaneWhileItWarns)
{
    Frames(60);
    ASSERT_EQ(fence->m_phase, ELECTRIFIED_WARNING);
    EXPECT_EQ(turret->m_pProjectile, nullptr);
    Shoot("beamfence_warning.png");
    ExpectYard();
    int left = 0, right = 0, top = 0, bottom = 0;
    FenceBox(&left, &right, &top, &bottom);
    EXPECT_EQ(left, 173);
    EXPECT_EQ(right, 336);
    EXPECT_EQ(top, 95);
    EXPECT_EQ(bottom, 168);
    int inside = 0, outside = 0;
    CountSparks(left, right, top, bottom, &inside, &outside);
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

// At 3 s the fence is dangerous and the turret has fired. Its beam leaves the muzzle, 130 ahead of the gun
// and 60 up, (0, 60, -130), seen at (256, 272), faces the way it flies (its look is carried turned to face
// along the flight) and stops on the pillar's near face 240 further, at (0, 60, -370), seen at (256, 222):
// a pale core in its column and a red glow two columns aside, over the floor and the face between them,
// none above its end nor 12 columns aside. The two
// bolts show inside the fence's box and nowhere else, their bounds reaching their ends.
TEST_F(BeamFence, TheBeamRunsFromTheMuzzleToThePillarAndTheBoltsPlayOnTheFence)
{
    Frames(180);
    ASSERT_EQ(fence->m_phase, ELECTRIFIED_DANGEROUS);
    CProjectile* beam = turret->m_pProjectile;
    ASSERT_NE(beam, nullptr);
    EXPECT_NEAR(beam->m_beamLength, 240.0f, 1.0f);
    auto* look = dynamic_cast<CSimpleLaserBeamEffect*>(game->m_pEffectManager->Resolve(beam->m_pEffects[0]));
    ASSERT_NE(look, nullptr);
    EXPECT_NEAR(look->m_beamLength, 2.4f, 0.01f);
    TBVector facing, flight;
    bmQuatToDirection(facing, look->fTransform->fOrientation, nullptr);
    bmQuatToForwardVector(flight, beam->m_orientation);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(facing[axis], flight[axis], 1e-4f) << axis;
    EXPECT_NEAR(flight[2], -1.0f, 1e-4f);

    for (const char* name : {"FenceBolt", "FenceBolt1"}) {
        auto* bolt = Get<CFWorldNodeElectricityEffect>(level, name);
        ASSERT_NE(bolt, nullptr) << name;
        const float* at = bolt->fTransform->fPosition;
        for (const CFTransform* end : {bolt->fStartTransform, bolt->fEndTransform}) {
            const float* p = end->fPosition;
            EXPECT_LE(std::hypot(p[0] - at[0], p[1] - at[1], p[2] - at[2]), bolt->fBoundingRadius + 0.01f) << name;
        }
    }

    Shoot("beamfence_dangerous.png");
    ExpectYard();
    const float muzzle[3] = {0.0f, 60.0f, -130.0f}, stop[3] = {0.0f, 60.0f, -370.0f};
    int x = 0, y = 0;
    YardPixel(muzzle, &x, &y);
    EXPECT_EQ(x, 256);
    EXPECT_EQ(y, 272);
    YardPixel(stop, &x, &y);
    EXPECT_EQ(y, 222);
    for (int row : {228, 240, 255, 268}) {
        uint8_t core[4], glow[4];
        Read(256, row, core);
        Read(254, row, glow);
        EXPECT_TRUE(core[0] > 240 && core[1] > 200 && core[2] > 180) << row;
        EXPECT_GT(glow[0], glow[1] + 60) << row;
    }
    ExpectPixelByHand(256, 215, 70, 52, 38);   // the face above the beam's end
    ExpectPixelByHand(244, 260, 42, 70, 38);   // the floor beside it
    int left = 0, right = 0, top = 0, bottom = 0;
    FenceBox(&left, &right, &top, &bottom);
    int inside = 0, outside = 0;
    CountSparks(left, right, top, bottom, &inside, &outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

}   // namespace
