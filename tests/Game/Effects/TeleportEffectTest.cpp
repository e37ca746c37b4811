// The teleport: its atlas rectangles, the fade-in cycle and the flash's end
// timed by hand, the delayed start, and the quads it lays: the column's size
// and its pull towards the camera (stopped short of the near clip), the
// flash's, and the ground glow sent clear where no ground lies below; the
// teleport sound for the default look only, and the hero hurt by a flash
// within 1.1 radius.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Effects/CTeleportEffect.h"
#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bKernel/bString.h"
#include "bDisplay/bView.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct TeleportEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CTeleportEffect", NodeFactory_CTeleportEffect);
        CTeleportEffect::GlobalInit();
    }
    CTeleportEffect* Load(const WsValues& values, float z = 1000.0f)
    {
        const float at[4] = {0.0f, 0.0f, z, 1.0f};
        return LoadNodes<CTeleportEffect>({Record("Teleport", "CTeleportEffect", "TeleportEffect", values, at)});
    }
    // Steps by sixtieths until the seconds have passed.
    static void Run(CTeleportEffect* teleport, float seconds)
    {
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); frame++)
            Step(teleport, 1.0f / 60.0f);
    }
};

TEST_F(TeleportEffect, TheAtlasRectanglesComeFromTheClassAndAFlashOfNoWidthIsSquare)
{
    CTeleportEffect* teleport = Load({{"fWindow1Extra", 1}, {"fWindow1Point", 16}});
    ASSERT_NE(teleport, nullptr);
    // The column (0, 14, 64, 50) of a 64 x 64 atlas.
    EXPECT_FLOAT_EQ(teleport->m_column.ua, 0.0f);
    EXPECT_FLOAT_EQ(teleport->m_column.ub, 1.0f);
    EXPECT_FLOAT_EQ(teleport->m_column.va, 14.0f / 64.0f);
    EXPECT_FLOAT_EQ(teleport->m_column.vb, 1.0f);
    // The flash (9, 0, 0, 14): its width is taken as its height in the node's rectangle; the class, shared
    // with every node of these settings, keeps its 0.
    EXPECT_FLOAT_EQ(teleport->m_flash.ua, 9.0f / 64.0f);
    EXPECT_FLOAT_EQ(teleport->m_flash.ub, 23.0f / 64.0f);
    EXPECT_FLOAT_EQ(teleport->m_flash.vb, 14.0f / 64.0f);
    EXPECT_EQ(static_cast<CECTeleportEffect*>(teleport->fCurrentClass)->fWindow2Length1, 0);
    // Worked out again from the class, the rectangle is the same.
    teleport->ProcessProperties();
    EXPECT_FLOAT_EQ(teleport->m_flash.ub, 23.0f / 64.0f);
    // The glow square of 9 texels.
    EXPECT_FLOAT_EQ(teleport->m_glow.ub, 9.0f / 64.0f);
    EXPECT_FLOAT_EQ(teleport->m_glow.vb, 9.0f / 64.0f);
    // Anchored at texel 16 of a column 64 wide from 0: (16 - 0) / 32.
    EXPECT_FLOAT_EQ(teleport->m_anchorOffset, 0.5f);
    EXPECT_EQ(teleport->m_colour, 0x7F7F7F7Fu);
    EXPECT_EQ(teleport->m_startDelay, 0.0f);
}

TEST_F(TeleportEffect, AHalfWidthFlashTakesHalfItsRectangleAndAnAtlasOfNoWidthMapsNothingAcross)
{
    CTeleportEffect* half = Load({{"fHalfWindow", 1}, {"fTimeline1", 0}});
    ASSERT_NE(half, nullptr);
    // An atlas of no width maps nothing across, rather than dividing by zero.
    EXPECT_EQ(half->m_flash.ua, 0.0f);
    EXPECT_EQ(half->m_flash.ub, 0.0f);
    EXPECT_FLOAT_EQ(half->m_flash.vb, 14.0f / 64.0f);
}

TEST_F(TeleportEffect, AFadeInTeleportGoesRoundItsStatesAtTheirTimes)
{
    CTeleportEffect* teleport = Load({{"fMode", 1}});
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->m_state, TELEPORT_RISING);
    // Frames of 1/64 s keep the timer exact. A state ends in the frame its
    // timer passes its length (0.2 s is passed at 13/64, 1.5 s at 97/64, the
    // 0.3 s flash at 20/64, the 0.8 s pause at 52/64), and the next starts at 0.
    struct Frame {
        int frame;
        ETeleportState state;
        float glow;   // -1: not checked
    };
    const Frame frames[] = {
        {6, TELEPORT_RISING, 0.0703125f},     // 6/64 / 0.2 x 0.15
        {12, TELEPORT_RISING, -1.0f},
        {13, TELEPORT_BUILDING, -1.0f},
        {109, TELEPORT_BUILDING, -1.0f},
        {110, TELEPORT_EBBING, -1.0f},
        {116, TELEPORT_EBBING, 0.11953125f},  // (1 - 6/64 / 0.2) x 0.225
        {123, TELEPORT_FLASH, -1.0f},
        {142, TELEPORT_FLASH, -1.0f},
        {143, TELEPORT_AFTERGLOW, 1.0f},
        {191, TELEPORT_AFTERGLOW, 0.8125f},   // f = 1 - 0.75 / 1.5: 1 - (1 - 0.25) x 0.25
        {240, TELEPORT_PAUSE, -1.0f},
        {291, TELEPORT_PAUSE, -1.0f},
        {292, TELEPORT_RISING, 0.0f},
    };
    int frame = 0;
    for (const Frame& expected : frames) {
        while (frame < expected.frame) {
            Step(teleport, 1.0f / 64.0f);
            frame++;
        }
        EXPECT_EQ(teleport->m_state, expected.state) << frame;
        if (expected.glow >= 0.0f) {
            EXPECT_NEAR(teleport->m_glowLevel, expected.glow, 1e-5f) << frame;
        }
        // Not drawn only while it pauses.
        EXPECT_EQ(bool(teleport->fPollingFlags & FNODEPOLL_FOREGROUND), expected.state != TELEPORT_PAUSE) << frame;
    }
    EXPECT_FALSE(teleport->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(TeleportEffect, AFlashTeleportFinishesWithItsFlash)
{
    CTeleportEffect* teleport = Load({});
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->m_state, TELEPORT_FLASH);
    Run(teleport, 0.25f);
    EXPECT_FALSE(teleport->fEffectFlags & FEFFECT_IDLE);
    Run(teleport, 0.1f);
    EXPECT_TRUE(teleport->fEffectFlags & FEFFECT_IDLE);
    EXPECT_FALSE(teleport->fFlags & FWORLDNODE_ENABLED);
}

TEST_F(TeleportEffect, ADelayedTeleportRunsNothingForItsFirstSeconds)
{
    CTeleportEffect* delayed = Load({{"fDelayed", 1}});
    ASSERT_NE(delayed, nullptr);
    EXPECT_FLOAT_EQ(delayed->m_startDelay, 2.1f);
    const float timer = delayed->fEffectTimer;
    Run(delayed, 2.0f);
    EXPECT_EQ(delayed->fEffectTimer, timer);   // nothing of it ran
    EXPECT_FALSE(delayed->fEffectFlags & FEFFECT_IDLE);
    Run(delayed, 0.2f);
    EXPECT_GT(delayed->fEffectTimer, timer);
}

TEST_F(TeleportEffect, TheColumnIsPulledTowardsTheCameraKeepingItsSizeOnScreen)
{
    // A flash teleport a quarter into its 0.3 s flash: the column's phase is
    // t = 0.25 and, mirrored, its size R x t; no flash before half-way.
    CTeleportEffect* teleport = Load({});
    ASSERT_NE(teleport, nullptr);
    Run(teleport, 0.075f);
    teleport->m_timer = 0.075f;
    teleport->Render_Foreground(nullptr);
    const float* right = EffectCameraAxis(0);
    const float* up = EffectCameraAxis(1);
    // Pulled 368.42102 of 1,000 towards the camera: the factor 0.63157898.
    const float distance = 1000.0f - bViewInfo.position[2];
    const float factor = -368.42102f / distance + 1.0f;
    const float size = 300.0f * 0.25f * factor;
    const float centreZ = 1000.0f - 368.42102f;
    const _TBPrimVertex& corner = teleport->m_verts[0];
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(corner.position[axis], (axis == 2 ? centreZ : 0.0f) + (up[axis] - right[axis]) * size, 0.01f)
            << axis;
    EXPECT_EQ(corner.colour[3], 127);
    EXPECT_FLOAT_EQ(corner.v, 14.0f / 64.0f);
}

TEST_F(TeleportEffect, CloseUpThePullStopsTenBeyondTheNearClip)
{
    const float* right = EffectCameraAxis(0);
    const float* up = EffectCameraAxis(1);
    CTeleportEffect* near = Load({}, 100.0f);
    ASSERT_NE(near, nullptr);
    near->m_timer = 0.075f;
    near->Render_Foreground(nullptr);
    const float nearDistance = 100.0f - bViewInfo.position[2];
    const float pull = -nearDistance + bViewInfo.nearZ + 10.0f;
    const float nearSize = 300.0f * 0.25f * (pull / nearDistance + 1.0f);
    EXPECT_NEAR(near->m_verts[0].position[2], 100.0f + pull + (up[2] - right[2]) * nearSize, 0.01f);
    EXPECT_NEAR(near->m_verts[1].position[1] - near->m_verts[2].position[1], 2.0f * nearSize * up[1], 0.01f);
}

TEST_F(TeleportEffect, TheFlashSwellsAsItFadesAndTheGlowWithoutGroundIsSentClear)
{
    CTeleportEffect* teleport = Load({{"fCameraOffset", 0.0}});
    ASSERT_NE(teleport, nullptr);
    EXPECT_FALSE(teleport->m_groundFound);
    // Three quarters through: t = 0.75, p' = 0.5, e = 0.75; size 300 x 0.75 x 1.6,
    // alpha 127 - int(127 x 0.75) = 32.
    teleport->m_timer = 0.225f;
    teleport->Render_Foreground(nullptr);
    const float* up = EffectCameraAxis(1);
    const _TBPrimVertex* flash = &teleport->m_verts[8];
    EXPECT_NEAR(flash[0].position[1] - flash[2].position[1], 2.0f * 360.0f * up[1], 0.01f);
    EXPECT_EQ(flash[0].colour[3], 32);
    EXPECT_FLOAT_EQ(flash[1].u, 23.0f / 64.0f);
    for (int i = 4; i < 8; i++)
        EXPECT_EQ(teleport->m_verts[i].colour[3], 0) << i;
    // The column at phase 1 - 2 x 0.25 = 0.5: size 150.
    EXPECT_NEAR(teleport->m_verts[0].position[1] - teleport->m_verts[2].position[1], 300.0f * up[1], 0.01f);
}

// A hero that records the damage he is dealt.
class CTeleportVictim : public CPropCharacter {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> taken;
};

TEST_F(TeleportEffect, OnlyTheDefaultLookMakesTheTeleportSound)
{
    auto* sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
    level->SetSoundContext(sounds);
    game->m_pCurrentWorld = level;
    // At (0, 0, 1000): near 50, far 2000, volume 255, flags 0xC0000000.
    const std::string played = "play at " + std::to_string(bkStringCRC("s_ge_teleport.wav", 0)) + " 255 0 50 2000 " +
                               std::to_string(0xC0000000u);
    const struct {
        const char* what;
        WsValues values;
        bool sound;
    } cases[] = {
        {"default", {}, true},
        {"default, fading in", {{"fMode", 1}}, true},
        {"wider", {{"fRadius", 301.0}}, false},
        {"redder", {{"fColour", {128, 127, 127, 127}}}, false},
        {"bluer", {{"fColour", {127, 127, 126, 127}}}, false},
        {"fainter still sounds", {{"fColour", {127, 127, 127, 40}}}, true},
    };
    for (const auto& c : cases) {
        level->Free();
        sounds->calls.clear();
        ASSERT_NE(Load(c.values), nullptr) << c.what;
        int plays = 0;
        for (const std::string& call : sounds->calls)
            plays += call == played ? 1 : 0;
        EXPECT_EQ(plays, c.sound ? 1 : 0) << c.what;
    }
    game->m_pCurrentWorld = nullptr;
}

TEST_F(TeleportEffect, AFlashHurtsTheHeroOnceWithinOnePointOneRadiusWhenAskedTo)
{
    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    CTeleportVictim hero;
    hero.InitNode();
    characters->m_pMainCharacter = &hero;
    // Radius 300: the flash reaches 330 from the node at (0, 0, 1000).
    const struct {
        const char* what;
        int flag;
        float x;
        bool hurt;
    } cases[] = {
        {"close", 1, 200.0f, true},
        {"just inside", 1, 329.9f, true},
        {"at the reach", 1, 330.0f, false},
        {"far", 1, 600.0f, false},
        {"not asked", 0, 100.0f, false},
    };
    for (const auto& c : cases) {
        level->Free();
        hero.taken.clear();
        hero.fTransform->SetPosition(c.x, 0.0f, 1000.0f);
        // Loaded running, it flashes once at its start (its fix-up only sets the state).
        CTeleportEffect* teleport = Load({{"fFlashFlag", c.flag}});
        EXPECT_NE(teleport, nullptr) << c.what;
        if (!teleport)
            continue;
        EXPECT_EQ(hero.taken.size(), c.hurt ? 1u : 0u) << c.what;
        if (c.hurt && hero.taken.size() == 1) {
            const SDamage& damage = hero.taken[0];
            EXPECT_EQ(damage.m_cause, DAMAGEDBY_GAS) << c.what;
            EXPECT_EQ(damage.m_amount, SDamage::GetDamage(DAMAGEDBY_GAS)) << c.what;
            EXPECT_EQ(damage.m_position[2], 1000.0f) << c.what;
            EXPECT_FLOAT_EQ(damage.m_direction[0], 1.0f) << c.what << ": from the flash towards the hero";
            EXPECT_EQ(damage.m_pSource, nullptr) << c.what;
        }
    }
    characters->m_pMainCharacter = nullptr;
    delete characters;
}

}   // namespace
