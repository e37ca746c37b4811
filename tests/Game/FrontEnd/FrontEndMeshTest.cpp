// Front-end meshes, the collectible mesh and the collector card over the
// fixture world "tests\meshfixture" (screen 0's panel: a turning pill, an
// extra life's collectible mesh, a card with its caption).
#include "FrontEndFixtureEnv.h"

#include <algorithm>
#include <array>

#include "FrontEnd/CFrontEnd_Mesh.h"
#include "bKernel/bDebug.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"

namespace {

struct Meshes : FrontEndFixture {
    Meshes() { worldName = "meshfixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        manager->StartPanel(FRONTEND_TEST);
        feModeStack->fRunActionQueue();
        Screen(FRONTEND_TEST)->EnablePanel(0, true);   // shown as well as active
        // The world the screen works on drawn above it, as the game's boot has it.
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
        Frame();
        pill = WidgetOf<CFrontEnd_Mesh>(FRONTEND_TEST, 0, 401);
        life = Named<CCollectibleMesh>("LifeMesh");
        card = WidgetOf<CCollectorsCard>(FRONTEND_TEST, 0, 403);
        ASSERT_NE(pill, nullptr);
        ASSERT_NE(life, nullptr);
        ASSERT_NE(card, nullptr);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    CFrontEnd_Mesh* pill = nullptr;
    CCollectibleMesh* life = nullptr;
    CCollectorsCard* card = nullptr;
};

TEST_F(Meshes, TheFixUpTakesTheRecordsValues)
{
    EXPECT_EQ(pill->GetID(), 401);
    EXPECT_FLOAT_EQ(pill->m_vector[2], 3.0f);
    EXPECT_EQ(pill->m_scale, 1.25f);
    EXPECT_FLOAT_EQ(pill->fProperties[FOVERLAYPROP_SCALEX].value, 1.25f) << "Init scaled it";
    EXPECT_EQ(pill->fCamera->fNearClip, FRONTENDMESH_NEAR);
    EXPECT_EQ(pill->fCamera->fFarClip, FRONTENDMESH_FAR);
    EXPECT_EQ(life->GetCollectibleType(), 4);
    EXPECT_EQ(life->GetDescriptionCRC(), 0x12345678u);
    EXPECT_EQ(life->GetLongDescriptionCRC(), 0x9ABCDEF0u);
    EXPECT_EQ(life->m_clear, 0);
    // The panel shows the mesh and the card; the collectible mesh is left as it is.
    EXPECT_EQ(pill->m_visible, 1);
    EXPECT_TRUE(pill->fPollingFlags & FNODEPOLL_UPDATE);
}

// Speed 90 turns a full circle in four seconds, the angle staying within 0 to
// 360; a non-zero byte turns it on.
TEST_F(Meshes, ARotatingMeshTurnsAtItsSpeedWithinAFullCircle)
{
    pill->SetRotating(7);
    EXPECT_EQ(pill->m_rotating, 1);
    pill->SetRotateSpeed(90.0f);
    for (int i = 0; i < 240; i++) {
        Frame();
        ASSERT_GE(pill->m_spinAngle, 0.0f) << i;
        ASSERT_LE(pill->m_spinAngle, 360.0f) << i;
    }
    EXPECT_LT(std::min(pill->m_spinAngle, 360.0f - pill->m_spinAngle), 0.01f) << "round once in 240 frames";
    Frame();
    EXPECT_NEAR(pill->m_spinAngle, 1.5f, 0.01f) << "past 360 it starts again";
    pill->SetRotating(0);
    const float still = pill->m_spinAngle;
    Frames(10);
    EXPECT_EQ(pill->m_spinAngle, still);
}

TEST_F(Meshes, SettingsAlphaAndTheCutToTheDisplay)
{
    // The visible flag round trip leaves the node's flags as they are.
    unsigned char block[1] = {};
    pill->SetVisible(false);
    const uint32_t flags = pill->fFlags, polls = pill->fPollingFlags;
    EXPECT_EQ(pill->GetSaveSize(), 1);
    EXPECT_EQ(pill->SaveSettings(block), 1);
    EXPECT_EQ(block[0], 0);
    block[0] = 1;
    EXPECT_EQ(pill->LoadSettings(block), 1);
    EXPECT_EQ(pill->m_visible, 1);
    EXPECT_EQ(pill->fFlags, flags);
    EXPECT_EQ(pill->fPollingFlags, polls);
    // Alpha 127 is whole, 0 none.
    ASSERT_NE(pill->fActor, nullptr);
    const struct {
        uint8_t alpha;
        float expected;
    } alphas[] = {{127, 1.0f}, {0, 0.0f}, {64, 64.0f / 127.0f}};
    for (const auto& a : alphas) {
        pill->SetAlphaValue(a.alpha);
        EXPECT_FLOAT_EQ(pill->fActor->fAlpha, a.expected);
    }
    pill->SetAlphaValue(127);
    // A box larger than the display is cut to it before it draws.
    pill->SetSize(900.0f, 700.0f);
    pill->BaseRender();
    EXPECT_EQ(pill->fWidth, 512.0f);
    EXPECT_EQ(pill->fHeight, 448.0f);
    pill->SetSize(160.0f, 160.0f);
}

TEST_F(Meshes, ACollectorCardTakesItsSizeCaptionAndTexture)
{
    auto* caption = Named<CFWorldNodeStringOverlay>("CardCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(card->m_colour[0], 127);
    EXPECT_EQ(card->m_pCaption, nullptr);
    card->InitCard(nullptr, nullptr, caption, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(card->fWidth, COLLECTORSCARD_WIDTH);
    EXPECT_EQ(card->fHeight, COLLECTORSCARD_HEIGHT);
    EXPECT_EQ(card->m_pCaption, caption);
    card->SetVisible(false);
    EXPECT_FALSE(caption->fFlags & FWORLDNODE_SHOWN);
    card->SetVisible(true);
    EXPECT_TRUE(caption->fFlags & FWORLDNODE_SHOWN);
}

// The pill turned a quarter round in its box on the left, the extra life in
// its box on the right; nothing drawn between them. Overlay space maps to the
// frame as x' = 256 + 0.8 x, y' = 224 - 0.9333 y: the pill's box (centre -160,
// 0) spans pixels 64 to 192, the life's (160, 0) 320 to 448.
TEST_F(Meshes, AMeshIsDrawnInsideItsRectangle)
{
    life->SetVisible(true);
    pill->AlterProperties(FOVERLAYPROP_ROTY, 1, std::array<float, 1>{90.0f}.data(), FPROPERTYCHANGE_TO, 0.0f, 0, 0);
    Frames(2);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_FALSE(Dark(Pixel(frame, 128, 224))) << "the pill at its box's centre";
    EXPECT_FALSE(Dark(Pixel(frame, 384, 224))) << "the extra life at its box's centre";
    EXPECT_TRUE(Dark(Pixel(frame, 256, 224))) << "nothing between the boxes";
    EXPECT_TRUE(Dark(Pixel(frame, 128, 60))) << "nothing above the pill's box";
    ExpectAsStored(frame, "meshes.png");
}

}   // namespace
