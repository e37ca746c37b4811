// The item ring over the fixture world "tests\ringfixture" (screen 0's panel:
// a ring, radius 160, turning 6 radians a second, and four collectible meshes
// with count texts that the tests put on it).
#include "FrontEndFixtureEnv.h"

#include <cmath>

#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CSelectionSet.h"
#include "Props/CCollectible.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"

namespace {

constexpr float PI = 3.14159265f;

struct Ring : FrontEndFixture {
    Ring() { worldName = "ringfixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        screen = Screen(FRONTEND_TEST);
        ASSERT_NE(screen, nullptr);
        manager->StartPanel(FRONTEND_TEST);
        feModeStack->fRunActionQueue();
        screen->EnablePanel(0, true);
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
        Frame();
        ring = WidgetOf<CItemRing>(FRONTEND_TEST, 0, 501);
        ASSERT_NE(ring, nullptr);
    }
    // Puts the first `count` fixture meshes on the ring, ids 1 up, each with `number` of it, and shows them.
    void Fill(int count, uint8_t number = 1)
    {
        for (int i = 0; i < count; i++) {
            auto* mesh = Named<CCollectibleMesh>(MESHES[i]);
            auto* text = Named<CFWorldNodeStringOverlay>(TEXTS[i]);
            ASSERT_NE(mesh, nullptr);
            mesh->Init();
            ring->AddItem(mesh, text, i + 1, number);
        }
        ring->Init();
        ring->SetVisible(true);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    static constexpr const char* MESHES[] = {"ChromeMesh", "StompMesh", "RibbonMesh", "LifeMesh"};
    static constexpr const char* TEXTS[] = {"ChromeCount", "StompCount", "RibbonCount", "LifeCount"};

    CFrontEnd_Component* screen = nullptr;
    CItemRing* ring = nullptr;
};

TEST_F(Ring, TheRecordAndInitLeaveNothingSelected)
{
    EXPECT_EQ(ring->GetID(), 501);
    EXPECT_FLOAT_EQ(ring->m_turnSpeed, 6.0f);
    EXPECT_FLOAT_EQ(ring->m_radius, 160.0f);
    EXPECT_FALSE(ring->fFlags & FWORLDNODE_SHOWN) << "the ring's own overlay is never shown";
    // Tilted 15 degrees about x, then turned half round about y: place 0
    // stands at (0, -160 sin 15, -160 cos 15) from the ring's centre, below it
    // and nearest the viewer.
    const float local[3] = {0.0f, 0.0f, 1.0f};
    float front[3] = {};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            front[r] += ring->m_tilt[r][c] * local[c];
    EXPECT_NEAR(front[0], 0.0f, 1e-5f);
    EXPECT_NEAR(front[1], -std::sin(15.0f * PI / 180.0f), 1e-5f);
    EXPECT_NEAR(front[2], -std::cos(15.0f * PI / 180.0f), 1e-5f);
    Fill(4);
    EXPECT_EQ(ring->GetTotalNumberOfItems(), 4);
    EXPECT_EQ(ring->GetSelectedID(), 0);
    EXPECT_EQ(ring->GetSelectedOverlay(), nullptr);
    EXPECT_EQ(ring->GetNumberOfSelectedItem(), 0);
}

// Four items: places a quarter turn apart; each mesh's camera at the inverse
// of its ring point, so the front item stands 400 - 160 cos 15 deep.
TEST_F(Ring, FourItemsStandAQuarterTurnApart)
{
    Fill(4);
    const float expected[] = {0.0f, PI / 2, PI, 3 * PI / 2};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(ring->GetItem(i)->m_placeAngle, expected[i], 1e-5f) << i;
    const float* eye = ring->GetItem(0)->m_pMesh->fCamera->GetTransform()->fPosition;
    EXPECT_NEAR(eye[2], -(ITEMRING_DEPTH - 160.0f * std::cos(15.0f * PI / 180.0f)), 0.01f);
    EXPECT_NEAR(eye[1], 160.0f * std::sin(15.0f * PI / 180.0f), 0.01f);
    // The item a quarter turn round stands beside the ring's centre: sin(pi/2) x 160, turned half round.
    EXPECT_NEAR(ring->GetItem(1)->m_pMesh->fCamera->GetTransform()->fPosition[0], 160.0f, 0.01f);
    // The count texts' sizes follow their places: (sin(a + pi/2) + 2) / 2.
    EXPECT_NEAR(ring->GetItem(0)->m_pCountText->fProperties[FOVERLAYPROP_SCALEX].value, 1.5f, 1e-4f);
    EXPECT_NEAR(ring->GetItem(2)->m_pCountText->fProperties[FOVERLAYPROP_SCALEX].value, 0.5f, 1e-4f);
}

// A quarter turn right: the first frame's step is the whole 6/60 radians, the
// next is eased by sin(pi x turned / amount); the turn ends on the quarter,
// bringing the second item to the front and selecting it.
TEST_F(Ring, ATurnRightEasesAndSelectsTheNextItem)
{
    Fill(4);
    ring->RotateRight(1);
    EXPECT_EQ(ring->m_turn, ITEMRING_TURNINGRIGHT);
    EXPECT_EQ(ring->GetSelectedID(), 2) << "from no selection, the item brought to the front";
    EXPECT_NEAR(ring->m_turnAmount, PI / 2, 1e-5f);
    Frame();
    EXPECT_NEAR(ring->m_turned, 0.1f, 1e-5f) << "first step unscaled";
    Frame();
    EXPECT_NEAR(ring->m_turned, 0.1f + 0.1f * std::sin(PI * 0.1f / (PI / 2)), 1e-5f);
    ring->RotateRight(1);   // ignored while a turn runs
    EXPECT_EQ(ring->GetSelectedID(), 2);
    for (int i = 0; i < 60 && ring->m_turn != ITEMRING_STILL; i++)
        Frame();
    ASSERT_EQ(ring->m_turn, ITEMRING_STILL);
    EXPECT_NEAR(ring->m_turned, PI / 2, 1e-5f);
    EXPECT_NEAR(ring->GetItem(1)->m_placeAngle, 0.0f, 1e-4f);
    EXPECT_NEAR(ring->GetItem(0)->m_placeAngle, 3 * PI / 2, 1e-4f);
    // And back left: the first item is selected again.
    ring->RotateLeft(1);
    EXPECT_EQ(ring->GetSelectedID(), 1);
    EXPECT_EQ(ring->m_selectedIndex, 0);
}

// After a removal the item at the front of the ring (place angle 0, the
// selected index's) is the one the ring reports as selected.
TEST_F(Ring, RemovalsMoveTheSelectionOffAnItemThatLeaves)
{
    struct Case {
        int turnsRight;   // from no selection: 1 selects the stomp pill (id 2), 2 the ribbon (id 3)
        bool backLeft;    // then one turn left
        int type;
        uint8_t count, amount;
        int selectedAfter;   // id
        int itemsAfter, countLeft;
    } cases[] = {
        // The selected item at count 1: the previous one is selected.
        {1, false, COLLECTIBLETYPE_STOMPPILL, 1, 1, 1, 3, 1},
        // Taking both of two: the same, not a selection left on a released entry.
        {1, false, COLLECTIBLETYPE_STOMPPILL, 2, 2, 1, 3, 2},
        // One of two: it stays, with one.
        {1, false, COLLECTIBLETYPE_STOMPPILL, 2, 1, 2, 4, 1},
        // The selected first item leaves: the last becomes the selection, now third of three.
        {1, true, COLLECTIBLETYPE_CHROMEPILL, 1, 1, 4, 3, 1},
        // An item before the selection leaves: the selection stays, one place nearer the head.
        {2, false, COLLECTIBLETYPE_CHROMEPILL, 1, 1, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turns " << c.turnsRight << (c.backLeft ? "+left" : "") << " type "
                                        << c.type << " count " << int(c.count) << " amount " << int(c.amount));
        ring->Shutdown();
        ring->m_pItems = new ("File", 0, BALLOC_GAME) CNewList;
        Fill(4, c.count);
        for (int i = 0; i < c.turnsRight; i++) {
            ring->RotateRight(1);
            Frames(40);
        }
        if (c.backLeft) {
            ring->RotateLeft(1);
            Frames(40);
        }
        ring->RemoveItemFromRing(c.type, c.amount);
        EXPECT_EQ(ring->GetTotalNumberOfItems(), c.itemsAfter);
        EXPECT_EQ(ring->GetSelectedID(), c.selectedAfter);
        EXPECT_EQ(ring->GetNumberOfSelectedItem(), c.countLeft);
        CItemRingEntry* front = ring->GetItem(ring->m_selectedIndex);
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->m_id, c.selectedAfter) << "the item at the front";
        EXPECT_NEAR(front->m_placeAngle, 0.0f, 1e-5f);
    }
    // A type not on the ring changes nothing.
    ring->RemoveItemFromRing(COLLECTIBLETYPE_KEY, 1);
    EXPECT_EQ(ring->GetTotalNumberOfItems(), 3);
}

TEST_F(Ring, AlphaIsClampedAndEmptyOrSingleRingsStayStill)
{
    // An empty ring answers 0 and null, and refuses to turn.
    EXPECT_EQ(ring->GetTotalNumberOfItems(), 0);
    ring->RotateLeft(1);
    EXPECT_EQ(ring->m_turn, ITEMRING_STILL);
    ring->RemoveItemFromRing(COLLECTIBLETYPE_CHROMEPILL, 1);
    EXPECT_EQ(ring->GetSelectedOverlay(), nullptr);
    // One item does not turn either.
    Fill(1);
    ring->RotateRight(1);
    EXPECT_EQ(ring->m_turn, ITEMRING_STILL);
    EXPECT_EQ(ring->GetSelectedID(), 0);
    // Alpha 2 is whole (127), -1 none.
    CCollectibleMesh* mesh = ring->GetItem(0)->m_pMesh;
    ring->SetRingAlpha(2.0f);
    EXPECT_FLOAT_EQ(mesh->fActor->fAlpha, 1.0f);
    ring->SetRingAlpha(-1.0f);
    EXPECT_FLOAT_EQ(mesh->fActor->fAlpha, 0.0f);
    ring->SetRingAlpha(0.5f);
    EXPECT_FLOAT_EQ(mesh->fActor->fAlpha, 63.0f / 127.0f) << "0.5 x 127 truncated";
    // Hidden with the ring: mesh and text.
    ring->SetVisible(false);
    EXPECT_FALSE(mesh->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(ring->GetItem(0)->m_pCountText->fFlags & FWORLDNODE_SHOWN);
}

// In an active panel the ring joins the selection set and the panel check
// reports it with its selected id (event kind 10).
TEST_F(Ring, ThePanelCheckReportsTheSelectedID)
{
    Fill(4);
    ASSERT_EQ(screen->m_pSelectionSet->GetCurrentWidget(), ring);
    ring->RotateRight(1);
    Frame();
    screen->CheckPanels();
    EXPECT_EQ(screen->m_eventKind, FRONTENDEVENT_ITEMRING);
    EXPECT_EQ(screen->m_eventWidget, 501);
    EXPECT_EQ(screen->m_eventValue, 2);
    // Both focus links lead back to the ring.
    EXPECT_EQ(screen->m_pSelectionSet->FocusDown(), 0);
    EXPECT_EQ(screen->m_pSelectionSet->GetCurrentWidget(), ring);
}

// A ring of four turned a quarter right, its items drawn at their ring
// points: the stomp pill at the front in the middle, the ball to the left.
TEST_F(Ring, ATurnedRingLooksAsStored)
{
    Fill(4);
    for (int i = 0; i < 4; i++)
        ring->GetItem(i)->m_pCountText->SetString(u"x1");
    ring->RotateRight(1);
    Frames(40);
    const std::vector<uint8_t> shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    // The front item stands in the middle, below the centre by the tilt; the
    // ring's far side (the ribbon pill) is above it.
    EXPECT_FALSE(Dark(Pixel(shown, 256, 260)));
    EXPECT_TRUE(Dark(Pixel(shown, 480, 430))) << "nothing below the ring's right side";
    ExpectAsStored(shown, "item_ring_turned.png");
}

}   // namespace
