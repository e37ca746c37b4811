// The props that prompt the hero: the facing test (the backward axis, an
// offset within the limit, a hero turned away, the hero on the point), the
// shop's stock records, the save point not prompting again until the hero
// has left its 120 units, and the syphon point switched off and on (and one
// without a cell array offering nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PromptProps.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFTransform.h"

namespace {

// The tests here share one routine: place a prop at the origin, move the hero around it, run the
// prop's Update by hand, then read the offer fields left on the hero. Those fields are shared by
// all the props, so a test clears them wherever an earlier offer could be mistaken for a new one.
struct PromptProps : PlatformTest {
    void SetUp() override
    {
        // This comes first because it makes the character manager that the next call writes the
        // hero into.
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        // Far outside any prompt's reach, so nothing is offered until a test moves the hero in.
        const float away[3] = {0.0f, 0.0f, 5000.0f};
        auto* at = new ("File", 0, BALLOC_GAME) CFTransform(away, FTRANSFORM_ORIENTED);
        hero->SetTransform(at);
        at->Release();
    }
    // The hero at (x, 0, z) facing the prop's forward turned by the angle about y.
    void HeroAt(float x, float z, float turn = 0.0f)
    {
        hero->fTransform->SetPosition(x, 0.0f, z);
        TBQuaternion q;
        bmQuatYRotation(q, turn);
        hero->fTransform->SetOrientation(q);
    }
    void ClearOffers()
    {
        hero->m_pShop = nullptr;
        hero->m_shopPending = hero->m_savePointPending = hero->m_mazeEntryPending = 0;
        hero->m_pSavePoint = nullptr;
        hero->m_pMazeEntry = nullptr;
    }
};

TEST_F(PromptProps, TheFacingTestNeedsTheHeroBesideTheBackwardAxisAndFacingAlong)
{
    // The prop faces +z; the hero faces -z (turned by pi), and more by the case's turn.
    const TBQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Both angle limits, 0.63 and 0.79, lie between the 0.41 that passes and the 1.05 and 1.32
    // that fail. The angles come from squared cosines: 60 degrees has cosine 0.5, squared 0.25,
    // and acos(0.25) = 1.32.
    const SPromptFacing shop = {158.11f, BM_PI / 5.0f, BM_PI / 4.0f};
    const struct {
        const char* name;
        float x, z, turn;
        bool passes;
    } cases[] = {
        {"on the backward axis: p is 0", 0.0f, -100.0f, 0.0f, false},
        {"beside it: p = acos(10000 / 10900) = 0.41", -30.0f, -100.0f, 0.0f, true},
        {"beside it beyond the limit: p = acos(10000 / 20000) = 1.05", -100.0f, -100.0f, 0.0f, false},
        {"in front of the prop: a > 0", -30.0f, 100.0f, 0.0f, false},
        {"turned 60 degrees more: q = acos(0.25) = 1.32", -30.0f, -100.0f, BM_PI / 3.0f, false},
        {"on the prop's point", 0.0f, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        // This local point hides the fixture's hero node; the facing test works on plain positions
        // and rotations.
        const float hero[3] = {c.x, 0.0f, c.z};
        TBQuaternion facing;
        bmQuatYRotation(facing, BM_PI + c.turn);
        EXPECT_EQ(PromptFacingPasses(origin, identity, hero, facing, shop), c.passes) << c.name;
    }
}

TEST_F(PromptProps, TheShopFillsSevenRecordsAndPromptsTheHeroBesideIt)
{
    auto* ec = NewClass<CECMunShop>();
    ec->fOnSale2 = 1, ec->fPrice2 = 100;
    ec->fOnSale4 = 2, ec->fPrice4 = 200;
    ec->fOnSale6 = 3, ec->fPrice6 = 300;
    ec->fOnSale7 = 4, ec->fPrice7 = 400;
    ec->fOnSale12 = 5, ec->fPrice12 = 500;
    ec->fOnSale11 = 6, ec->fPrice11 = 600;
    ec->fOnSale13 = 7, ec->fPrice13 = 700;
    auto* shop = PlaceProp<CPropMunShop>(ec);
    // A type's place in this list gives its expected values: type 11 is sixth, after 12, so its
    // stock is 6 and its cost 600.
    const int filled[7] = {2, 4, 6, 7, 12, 11, 13};
    for (int i = 0; i < SHOP_ITEMS; i++) {
        const SShopItem& item = shop->m_stock[i];
        EXPECT_EQ(item.type, uint32_t(i));
        const int* at = std::find(filled, filled + 7, i);
        // A type not in the list must still have a record carrying its own index, with stock and
        // cost zero.
        const bool named = at != filled + 7;
        EXPECT_EQ(item.stock, named ? uint8_t(at - filled + 1) : 0) << i;
        EXPECT_EQ(item.cost, named ? uint32_t((at - filled + 1) * 100) : 0u) << i;
    }
    EXPECT_NE(shop->m_pLoopSound, nullptr) << "the loop made on the last pass";
    EXPECT_EQ(shop->m_soundStarted, 0);

    const struct {
        float x, z;
        bool prompts;
    } places[] = {{-30.0f, -100.0f, true}, {0.0f, -100.0f, false}, {-30.0f, -160.0f, false}, {-30.0f, 100.0f, false}};
    // The third place is refused for distance alone: its angle, acos(25600 / 26500) = 0.26, is
    // smaller than the first place's 0.41, but it lies 162.8 units away.
    for (const auto& p : places) {
        ClearOffers();
        HeroAt(p.x, p.z, BM_PI);
        shop->Update();
        EXPECT_EQ(hero->m_shopPending, p.prompts ? 1 : 0) << p.x << " " << p.z;
        EXPECT_EQ(hero->m_pShop, p.prompts ? shop : nullptr);
    }
    ClearOffers();
    shop->PreShutdown(0);
    EXPECT_EQ(shop->m_pLoopSound, nullptr) << "let go on the first pre-shutdown pass";
}

TEST_F(PromptProps, TheSavePointPromptsAgainOnlyAfterTheHeroHasLeft)
{
    auto* reset = At<CFWorldNodeRefPoint>(0.0f, 0.0f, 0.0f);
    auto* ec = NewClass<CECSavePoint>();
    // The node has to be named before the prop is placed, since the fix-up passes look it up by
    // this CRC.
    ec->fSavePosition.crc = Name(reset);
    auto* point = PlaceProp<CPropSavePoint>(ec);
    EXPECT_EQ(point->m_pLinkedNode, reset);
    // In front of the point and facing away from it, where the shop would refuse: the save point
    // prompts regardless of facing.
    HeroAt(0.0f, 100.0f);
    point->Update();
    EXPECT_EQ(hero->m_pSavePoint, point);
    EXPECT_EQ(hero->m_savePointPending, 1);
    // The pause screen saved here.
    point->m_available = 0;
    point->m_used = 1;
    ClearOffers();
    for (float z : {100.0f, 119.0f, 60.0f}) {
        HeroAt(0.0f, z);
        point->Update();
        EXPECT_EQ(hero->m_savePointPending, 0) << "still within 120 units at " << z;
    }
    // Just past the limit, this update only arms the point again; the prompt needs another update
    // with the hero back inside.
    HeroAt(0.0f, 121.0f);
    point->Update();
    EXPECT_EQ(point->m_available, 1) << "armed again once he has left";
    EXPECT_EQ(point->m_used, 0);
    EXPECT_EQ(hero->m_savePointPending, 0);
    HeroAt(0.0f, 100.0f);
    point->Update();
    EXPECT_EQ(hero->m_savePointPending, 1);
}

TEST_F(PromptProps, ASwitchedOffSyphonPointOffersNothingUntilSwitchedOn)
{
    auto* cells = At<CFWorldNodeRefPoint>(0.0f, 0.0f, 0.0f);
    auto* ec = NewClass<CECSyphonControl>();
    ec->fNode2.crc = Name(cells);
    ec->fValue1 = 1;
    auto* point = PlaceProp<CPropSyphonControlPoint>(ec);
    EXPECT_EQ(point->MazeCells(), cells);
    EXPECT_EQ(point->MazeType(), 1);
    // Beside its backward axis, facing along it, within range.
    HeroAt(-60.0f, -100.0f, BM_PI);
    point->Update();
    // The later checks for no offer mean something only if this spot does prompt, so the test
    // stops here otherwise.
    ASSERT_EQ(hero->m_mazeEntryPending, 1);
    EXPECT_EQ(hero->m_pMazeEntry, point);
    point->SetActive(0);
    // The first offer is still pending on the hero and would hide whether the switched-off point
    // made another.
    ClearOffers();
    point->Update();
    EXPECT_EQ(hero->m_mazeEntryPending, 0);
    point->SetActive(1);
    point->Update();
    EXPECT_EQ(hero->m_mazeEntryPending, 1);
    ClearOffers();
    // Emptied after fix-up with the point still on: the next update must notice the missing cells
    // through the class.
    ec->fNode2 = {0, nullptr};
    point->Update();
    EXPECT_EQ(hero->m_mazeEntryPending, 0) << "no cell array: nothing offered";
}

}   // namespace
