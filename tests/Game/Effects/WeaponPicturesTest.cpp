// Pictures of the weapon effects, untextured against black, from the test
// camera at the origin looking down +z: 365.6 pixels per unit of x / z and
// 426.5 per unit of y / z (the frame's pixels are taller than wide; sprites
// and streaks keep their sizes in the horizontal scale), centred on
// (256, 224) of the 512 by 448 frame. Each is compared with its stored
// picture within 2 a channel, and a few pixels are worked by hand: drawn
// additively, a colour c of alpha a adds c x 2a / 255 (truncated), and each
// draw's sum is kept in 6 bits a channel, v >> 2 << 2 | v >> 6 (checked
// within one step, 4).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Effects/CDorranBombEffect.h"
#include "Effects/CDorranGunEffect.h"
#include "Effects/CLaserEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

constexpr float kPictureScale = 365.6f;   // pixels per unit of x / z

struct WeaponPixel {
    int x, y;
    int colour[3];
};

struct WeaponPictures : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CDorranBombEffect", NodeFactory_CDorranBombEffect);
        frRegisterNodeFactory("CDorranBombExplodeEffect", NodeFactory_CDorranBombExplodeEffect);
        frRegisterNodeFactory("CDorranGunBulletEffect", NodeFactory_CDorranGunBulletEffect);
        frRegisterNodeFactory("CDorranGunMuzzleEffect", NodeFactory_CDorranGunMuzzleEffect);
        frRegisterNodeFactory("CLaserEffect", NodeFactory_CLaserEffect);
        CLaserEffect::GlobalInit();
        CFSystem::deltaTSeconds = 0.0f;
        CFSystem::deltaT60ths = 0.0f;
    }
    static void CheckPixels(const char* picture, std::initializer_list<WeaponPixel> pixels)
    {
        bCheckPicture(picture, 2);
        ExpectPixels(picture, pixels);
    }
    static void ExpectPixels(const char* what, std::initializer_list<WeaponPixel> pixels)
    {
        for (const WeaponPixel& p : pixels) {
            uint8_t pixel[4];
            plGXReadEFB(p.x, p.y, 1, 1, pixel);
            for (int channel = 0; channel < 3; channel++)
                EXPECT_NEAR(pixel[channel], p.colour[channel], 4) << what << " at " << p.x << ", " << p.y;
        }
    }
    // The muzzle of the two pictures below, at (-150, 0, 600): flash quads in
    // red and green, the core in blue, each of alpha 64 (adding 50, kept as 48).
    static WsNodeRecord PictureMuzzle()
    {
        static const float at[3] = {-150.0f, 0.0f, 600.0f};
        return Record("Muzzle", "CDorranGunMuzzleEffect", "DorranGunMuzzleEffect",
                      {{"fFlashSize", 0.5},
                       {"fConeInnerRadius", 1.0},
                       {"fConeOuterRadius", 1.2},
                       {"fMuzzleConeLength", 0.0},
                       {"fMuzzleColourA", {100, 0, 0, 64}},
                       {"fMuzzleColourB", {0, 100, 0, 64}},
                       {"fMuzzleColourC", {0, 0, 100, 64}}},
                      at);
    }
    // The screen column of a point.
    static int Column(float x, float z) { return int(256.0f + x / z * kPictureScale); }
};

// The bomb at (-150, 0, 600) before it has burnt: its glow (half-size 30,
// 18.3 pixels) in (4, 118, 73) at alpha 127 adds (3, 117, 72), kept as
// (0, 117, 73), at its centre (165, 224). Two sparks show (half-size 7), 23
// out along their direction (1, 1, 0) / sqrt 2: spark 0 at the loop's start,
// (-16.3, -16.3) off the centre (pixel 155, 235), in the glow's colour again:
// (0 + 3, 117 + 117, 73 + 72) kept as (0, 235, 146); spark 1 at its end,
// (16.3, 16.3) off (pixel 174, 213), in the second colour (127, 127, 127),
// adding 126: (125, 243, 199). Left of the glow, black.
//
// The blast at (150, -100, 600), hand-placed, updated without time:
// - a shard at (50, 0, 600), untumbled, of size 40 and alpha 95: (2, 87, 56),
//   kept as (0, 85, 56), at its centre (286, 224);
// - one puff at (250, 0, 600), size 30 (18.3 pixels), alpha 40: (1, 37, 23),
//   kept as (0, 36, 20), at (408, 224);
// - the shock half-way (countdown 0.125): a level square of half 62.5 at
//   y -100, alpha 63: (1, 58, 37), kept as (0, 56, 36), at (347, 295), the
//   row that looks at depth 601; above it, at (347, 270) (depth 927, beyond
//   the square), black.
TEST_F(WeaponPictures, TheBombAndItsBlast)
{
    const float bombAt[3] = {-150.0f, 0.0f, 600.0f};
    const float blastAt[3] = {150.0f, -100.0f, 600.0f};
    LoadLevel({Record("Bomb", "CDorranBombEffect", "DorranBombEffect", {}, bombAt),
               Record("Blast", "CDorranBombExplodeEffect", "DorranBombExplodeEffect", {}, blastAt)});
    auto* bomb = dynamic_cast<CDorranBombEffect*>(Find("Bomb"));
    auto* blast = dynamic_cast<CDorranBombExplodeEffect*>(Find("Blast"));
    ASSERT_NE(bomb, nullptr);
    ASSERT_NE(blast, nullptr);
    for (int i = 0; i < CDorranBombEffect::kSparks; i++) {
        SDorranBombSpark& spark = bomb->m_sparks[i];
        spark.alpha = i < 2 ? 127 : 0;
        spark.t = i == 0 ? 0.0f : 1.0f;
        bomb->CalcParticleWorldPos(spark);
    }
    for (int i = 0; i < CDorranBombExplodeEffect::kShards; i++) {
        SDorranBombShard& shard = blast->m_shards[i];
        const float at[3] = {-100.0f, 100.0f, 0.0f};
        std::copy(at, at + 3, shard.position);
        std::fill(shard.velocity, shard.velocity + 4, 0.0f);
        for (float* q : {shard.orientation, shard.spin}) {
            std::fill(q, q + 3, 0.0f);
            q[3] = 1.0f;
        }
        shard.size = 40.0f;
        shard.alpha = i == 0 ? 95.0f : 0.0f;
    }
    for (int i = 0; i < CDorranBombExplodeEffect::kPuffs; i++) {
        SDorranBombPuff& puff = blast->m_puffs[i];
        const float at[3] = {100.0f, 100.0f, 0.0f};
        std::copy(at, at + 3, puff.position);
        std::fill(puff.velocity, puff.velocity + 4, 0.0f);
        puff.life = puff.startingLife = i == 0 ? 1.0f : 0.0f;
        puff.alphaScale = 40.0f;
        puff.size = 30.0f;
        puff.angle = puff.spinSpeed = puff.growth = 0.0f;
    }
    blast->m_shockCountdown = 0.125f;
    blast->Update();
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    bomb->Render_Foreground(nullptr);
    blast->Render_Foreground(nullptr);
    CheckPixels("effects/bomb_and_blast.png", {{165, 224, {0, 117, 73}},
                                               {155, 235, {0, 235, 146}},
                                               {174, 213, {125, 243, 199}},
                                               {135, 224, {0, 0, 0}},
                                               {286, 224, {0, 85, 56}},
                                               {408, 224, {0, 36, 20}},
                                               {347, 295, {0, 56, 36}},
                                               {347, 270, {0, 0, 0}}});
}

// The muzzle at (-150, 0, 600), mid-flash at full scale: both flash quads
// (half 50, 30.5 pixels), unturned and half a turn round, in red and green
// at alpha 64 (each 100 x 128 / 255 = 50, kept as 48), and the core sprite
// (half 15) in blue: (48, 48, 48) at the centre (165, 224), (48, 48, 0)
// 20 pixels right, black 32 pixels right (53 units: past the quads, inside
// the cones' ring, which are flat rings from 90 out with chords no nearer
// than 56).
// The bullet at (150, 0, 600) turned to run along x, at full length 100: the
// wide streak (half 10 to 8) and the narrow one (8 to 4) meet its tail
// 100 along x; half-way the alpha is (127 + 16) / 2 = 71.5: the wide
// streak (4, 118, 76) x 143 / 255 adds (2, 66, 42), kept as (0, 65, 40),
// and the narrow one 71 more: (69, 138, 109) on the axis; 4.5 pixels off it
// (7.4 units: past the narrow streak's half of 6, inside the wide one's 9)
// only the wide one's (0, 65, 40); 8 pixels off, black.
// Half-way through its flash, unturned.
void MidFlash(CDorranGunMuzzleEffect* muzzle)
{
    muzzle->m_timer = 0.1f;
    muzzle->m_scale = 1.0f;
    muzzle->m_spin1 = 0.0f;
    muzzle->m_spin2 = 3.1415927f;
}

TEST_F(WeaponPictures, TheMuzzleFlashAndABullet)
{
    const float bulletAt[3] = {150.0f, 0.0f, 600.0f};
    LoadLevel({PictureMuzzle(), Record("Bullet", "CDorranGunBulletEffect", "DorranGunBulletEffect", {}, bulletAt)});
    auto* muzzle = dynamic_cast<CDorranGunMuzzleEffect*>(Find("Muzzle"));
    auto* bullet = dynamic_cast<CDorranGunBulletEffect*>(Find("Bullet"));
    ASSERT_NE(muzzle, nullptr);
    ASSERT_NE(bullet, nullptr);
    MidFlash(muzzle);
    for (CFTransform* transform : {bullet->fTransform, bullet->fNextTransform}) {
        transform->fOrientation[1] = 0.70710677f;
        transform->fOrientation[3] = 0.70710677f;
    }
    bullet->m_length = 100.0f;
    bullet->Update();
    ASSERT_NEAR(std::fabs(bullet->m_tail[0] - 150.0f), 100.0f, 1e-3f);
    const int middle = Column((bullet->m_tail[0] + 150.0f) / 2.0f, 600.0f);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    muzzle->Render_Foreground(nullptr);
    bullet->Render_Foreground(nullptr);
    CheckPixels("effects/muzzle_and_bullet.png", {{165, 224, {48, 48, 48}},
                                                  {185, 224, {48, 48, 0}},
                                                  {196, 224, {0, 0, 0}},
                                                  {middle, 224, {69, 138, 109}},
                                                  {middle, 228, {0, 65, 40}},
                                                  {middle, 232, {0, 0, 0}}});
}

// A muzzle whose buffer could not be made (no display to make it for, as it
// loads) leaves its flash quads and cones out and still draws its core: at
// its centre (165, 224) only the core's blue 48, and 20 pixels right, where
// the picture above has the quads' (48, 48, 0), black.
TEST_F(WeaponPictures, AMuzzleWithoutItsBufferDrawsOnlyItsCore)
{
    const int32_t started = bDisplayInfo.started;
    bDisplayInfo.started = 0;
    LoadLevel({PictureMuzzle()});
    bDisplayInfo.started = started;
    auto* muzzle = dynamic_cast<CDorranGunMuzzleEffect*>(Find("Muzzle"));
    ASSERT_NE(muzzle, nullptr);
    EXPECT_EQ(muzzle->m_pVertexBuffer, nullptr);
    MidFlash(muzzle);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    muzzle->Render_Foreground(nullptr);
    ExpectPixels("the core alone", {{165, 224, {0, 0, 48}}, {185, 224, {0, 0, 0}}});
}

// The laser from (-100, 0, 1000) 200 along x, half-width 20, in
// (200, 100, 50), over a cleared alpha. The body writes only alpha (127,
// twice over: full); the core adds its colour through it: (203, 101, 48) in
// 6 bits on the beam at (256, 224). The ground 100 below: the glow strip at
// y -99, alpha (int)(127 x 2/3) = 84 and half-width 92 under the beam, adds
// 127 x 168 / 255 = 83, (81, 81, 81) in 6 bits, at (256, 266) (depths 908 to
// 1092 show at rows 263 to 270). Between them, at (256, 240), black.
TEST_F(WeaponPictures, TheLasersPassesOverAClearedAlpha)
{
    const float at[3] = {-100.0f, 0.0f, 1000.0f};
    auto* laser = LoadNodes<CLaserEffect>({Record(
        "Laser", "CLaserEffect", "LaserEffect", {{"fLaserWidth", 20.0}, {"fLaserColour", {200, 100, 50, 127}}}, at)});
    ASSERT_NE(laser, nullptr);
    for (CFTransform* transform : {laser->fTransform, laser->fNextTransform}) {
        transform->fOrientation[1] = 0.70710677f;
        transform->fOrientation[3] = 0.70710677f;
    }
    laser->m_length = 200.0f;
    laser->m_groundHeight = -100.0f;
    ASSERT_EQ(laser->TestVisibility(nullptr, nullptr), 1);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    laser->Render_Foreground(nullptr);
    CheckPixels("effects/laser_passes.png",
                {{256, 224, {203, 101, 48}}, {256, 266, {81, 81, 81}}, {256, 240, {0, 0, 0}}});
}

}   // namespace
