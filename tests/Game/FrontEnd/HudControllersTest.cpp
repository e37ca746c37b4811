// The HUD's fruit, smoothie, key, chat and ghost controllers over the fixture
// world "tests\hudfixture".
#include "HudFixtureEnv.h"
#include "HudPopUps.h"

#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CProgressBar.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"

namespace {

// Fetches the HUD items' controllers by concrete class and reads overlay positions, on top of the
// pushed and started HUD of the base fixture. The tests call the controllers directly, run frames
// where a slide or an animation needs time, then read the controllers' fields and the flags and
// properties of their nodes.
struct HudControllers : Hud {
    template <class Controller> Controller* Of(int item)
    {
        // The cast gives null when the item has no controller or one of another class, so a wrong
        // pairing shows up as a null pointer.
        return dynamic_cast<Controller*>(Item(item).controller);
    }
    // Hides the base fixture's X(int): in these tests X takes a node. The static_cast is
    // unchecked, so the node must be an overlay.
    static float X(const CFWorldNode* node) { return static_cast<const CFWorldNodeOverlay*>(node)->fProperties[FOVERLAYPROP_X].value; }
};

// Checks the wiring the other tests build on: each item has a controller of the expected class,
// and that controller holds the nodes it later moves, shows or fills.
TEST_F(HudControllers, EveryControllerFindsItsParts)
{
    auto* fruit = Of<CHud_Fruit>(HUDITEM_FRUIT);
    auto* smoothies = Of<CHud_Smoothies>(HUDITEM_SMOOTHIES);
    auto* keys = Of<CHud_KeyDoor>(HUDITEM_KEYDOOR);
    auto* chat = Of<CHud_Vudor>(HUDITEM_CHAT);
    auto* moxa = Of<CHud_Moxa>(HUDITEM_MOXA);
    auto* dorran = Of<CHud_Dorran>(HUDITEM_DORRAN);
    auto* moxaEnergy = Of<CHud_MoxaEnergy>(HUDITEM_MOXAENERGY);
    auto* dorranEnergy = Of<CHud_DorranEnergy>(HUDITEM_DORRANENERGY);
    // Fatal, because everything below dereferences these pointers.
    ASSERT_TRUE(fruit && smoothies && keys && chat && moxa && dorran && moxaEnergy && dorranEnergy);
    for (const SHudFruitRow& row : fruit->m_rows)
        EXPECT_TRUE(row.text && row.back && row.icon);
    EXPECT_EQ(fruit->m_slideTime, HUD_SLIDE_TIME);
    for (const SHudSmoothie& smoothie : smoothies->m_smoothies)
        EXPECT_TRUE(smoothie.bar && smoothie.back && smoothie.anim);
    // The first key slot is the item's own node, not a separate overlay.
    EXPECT_EQ(keys->m_slots[0], Node(HUDITEM_KEYDOOR));
    for (CFWorldNodeTextureOverlay* slot : keys->m_slots)
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(keys->m_pOpenTexture->fNameCRC, bkStringCRC("t_lock_open", 0));
    EXPECT_TRUE(chat->m_pFace && chat->m_pBox && chat->m_pText);
    EXPECT_EQ(chat->GetFaceIconCRC(), bkStringCRC("t_icon_chatface", 0));
    EXPECT_TRUE(moxa->m_pBack && moxa->m_pBar && dorran->m_pBack && dorran->m_pBar);
    for (const SHudMoxaSlot& slot : moxaEnergy->m_slots)
        EXPECT_TRUE(slot.back && slot.swirl && slot.pulse);
    for (const SHudDorranSlot& slot : dorranEnergy->m_slots)
        EXPECT_TRUE(slot.back && slot.swirl);
    // The rows of the left slide out at once; their icons stand right of their texts.
    Frames(2);
    EXPECT_EQ(fruit->m_rows[5].state, HUDSLIDE_SLIDINGOUT);
    EXPECT_EQ(fruit->m_rows[0].state, HUDSLIDE_OFF);
}

// Fruit rows: a row on screen given its fruit again slides in again (to where
// it is) and stays another five seconds; ActivateAll gives a row on screen
// 5.25 s; the counts read "collected/total".
TEST_F(HudControllers, FruitRowsSlideInStayAndSlideOut)
{
    auto* fruit = Of<CHud_Fruit>(HUDITEM_FRUIT);
    CCollectiblesManager* collectibles = game->m_pCollectiblesManager;
    // Row 2 takes its count from the fruit arrays at its own index (3/8), row 5 from the general
    // collectible arrays at 15 (1/4). The numbers must be in place before InitFruitCount writes
    // the texts.
    collectibles->m_fruitCollected[2] = 3;
    collectibles->m_fruitTotals[2] = 8;
    collectibles->m_collected[15] = 1;
    collectibles->m_totals[15] = 4;
    fruit->InitFruitCount();
    EXPECT_EQ(TextOf(fruit->m_rows[2].text), "3/8");
    EXPECT_EQ(TextOf(fruit->m_rows[5].text), "1/4");
    fruit->AddFruit(2);
    // Nothing is asserted about 7 itself; the call must only leave row 2's request standing.
    fruit->AddFruit(7);
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_INREQUESTED);
    // Seventeen frames of 1/60 s are about 0.28 s: the slide has ended and the five second stay
    // has lost about one frame.
    Frames(17);
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_ON);
    EXPECT_NEAR(fruit->m_rows[2].timer, 5.0f - 1.0f / 60.0f, 0.02f);
    // Row 2's back rests at -20 off screen and at -220 on it, a slide of 200 units; the icon keeps
    // 45 to the left of the back.
    EXPECT_FLOAT_EQ(X(fruit->m_rows[2].back), -220.0f);
    EXPECT_FLOAT_EQ(X(fruit->m_rows[2].icon), -265.0f);
    // One second later about four seconds of the stay are left, so the row is still on when its
    // fruit comes again.
    Frames(60);
    fruit->AddFruit(2);
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_INREQUESTED);
    Frames(17);
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_ON);
    EXPECT_FLOAT_EQ(X(fruit->m_rows[2].back), -220.0f) << "slid to where it was";
    fruit->ActivateAll();
    EXPECT_FLOAT_EQ(fruit->m_rows[2].timer, 5.25f);
    EXPECT_EQ(fruit->m_rows[0].state, HUDSLIDE_INREQUESTED) << "a row off screen slides in";
    // This only puts in the request; the frames that follow carry the row out, and 20 of them are
    // enough.
    fruit->DeactivateAll();
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_OUTREQUESTED);
    Frames(20);
    EXPECT_EQ(fruit->m_rows[2].state, HUDSLIDE_OFF);
    EXPECT_FLOAT_EQ(X(fruit->m_rows[2].back), -20.0f);
}

// Counts of 1 to 4 show that many bars; 0 and 5 change nothing.
TEST_F(HudControllers, SmoothieCountsShowTheirBars)
{
    auto* smoothies = Of<CHud_Smoothies>(HUDITEM_SMOOTHIES);
    const auto shown = [&] {
        int n = 0;
        for (const SHudSmoothie& smoothie : smoothies->m_smoothies)
            n += (smoothie.bar->fFlags & FWORLDNODE_SHOWN) != 0;
        return n;
    };
    // Starts with all five bars shown, so the first case has to hide two.
    smoothies->SetVisible(true);
    const int all = shown();
    EXPECT_EQ(all, 5);
    const struct {
        int count, shown;
    } cases[] = {{3, 3}, {1, 1}, {4, 4}, {0, 4}, {5, 4}, {2, 2}};
    for (const auto& c : cases) {
        smoothies->SetNumberOfVisibleSmoothies(uint8_t(c.count));
        EXPECT_EQ(shown(), c.shown) << c.count;
    }
    // A record set filling runs its animation to the target.
    SHudSmoothie& first = smoothies->m_smoothies[0];
    first.state = SMOOTHIE_OPENING;
    first.frame = 5;
    first.target = 0.05f;
    // The record is written field by field rather than through a controller method, so the item's
    // update flag is raised by hand too.
    Node(HUDITEM_SMOOTHIES)->m_needsUpdate = 1;
    Frames(4);
    EXPECT_EQ(first.frame, 4);
    // Two seconds are enough for the filling to end: the record goes idle with the bar at its
    // target.
    Frames(120);
    EXPECT_EQ(first.state, SMOOTHIE_IDLE);
    EXPECT_FLOAT_EQ(first.bar->GetCurrentPercentage(), 0.05f);
}

// The slots below the count show locked; a slot at or past the count is not
// opened; a slot opened before the puzzle keeps its state but shows locked
// until the next refresh; a key type's pictures, or the lock's for a type out
// of range.
TEST_F(HudControllers, KeySlotsShowTheKeyTypesPictures)
{
    auto* keys = Of<CHud_KeyDoor>(HUDITEM_KEYDOOR);
    keys->SetKeyTextureByKeyType(2);
    ASSERT_NE(keys->m_pOpenTexture, nullptr);
    EXPECT_EQ(keys->m_pOpenTexture->fNameCRC, bkStringCRC("t_icon_mount_key", 0));
    EXPECT_NE(keys->m_pOpenTexture->fTexture, nullptr) << "loaded from the world's package";
    EXPECT_EQ(keys->m_pLockedTexture->fNameCRC, bkStringCRC("t_icon_mount_key_locked", 0));
    // A count of 5 puts slot 1 within range for SetKeyActive; StartKeyPuzzle then cuts the count
    // to 3.
    keys->m_slotCount = 5;
    keys->SetKeyActive(1, true);
    keys->StartKeyPuzzle(3);
    EXPECT_EQ(keys->m_slotCount, 3);
    EXPECT_EQ(keys->m_slotState[1], KEYSLOT_JUSTOPENED) << "kept";
    EXPECT_EQ(keys->m_slots[1]->fTexture, keys->m_pLockedTexture) << "shown locked until refreshed";
    EXPECT_TRUE(keys->m_slots[2]->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(keys->m_slots[3]->fFlags & FWORLDNODE_SHOWN);
    // Pictures are painted from the slot states here, so the state kept through StartKeyPuzzle
    // becomes visible.
    keys->UpdateKeyTextures();
    EXPECT_EQ(keys->m_slots[1]->fTexture, keys->m_pOpenTexture);
    // With a count of 3 the valid slots are 0 to 2, so index 3 is refused.
    keys->SetKeyActive(3, true);
    EXPECT_EQ(keys->m_slotState[3], KEYSLOT_LOCKED) << "past the count";
    keys->SetKeyActive(0, true);
    // A newly activated slot is KEYSLOT_JUSTOPENED; the HUD update moves it on to KEYSLOT_OPEN.
    keys->UpdateHud();
    EXPECT_EQ(keys->m_slotState[0], KEYSLOT_OPEN);
    keys->SetKeyTextureByKeyType(9);
    EXPECT_EQ(keys->m_pOpenTexture->fNameCRC, bkStringCRC("t_lock_open", 0));
    // Slot 0 is already open and takes the new picture without a call to UpdateKeyTextures.
    EXPECT_EQ(keys->m_slots[0]->fTexture, keys->m_pOpenTexture);
    keys->StopKeyPuzzle();
    // Runs over all the slots, not just the three of the puzzle: stopping clears states and hides
    // nodes past the count as well.
    for (int i = 0; i < HUD_KEY_SLOTS; i++) {
        EXPECT_EQ(keys->m_slotState[i], KEYSLOT_LOCKED);
        EXPECT_FALSE(keys->m_slots[i]->fFlags & FWORLDNODE_SHOWN);
    }
}

// A face texture that is not loaded leaves the face as it was; a line sizes the box 480 wide.
TEST_F(HudControllers, TheChatLinesFaceAndBox)
{
    auto* chat = Of<CHud_Vudor>(HUDITEM_CHAT);
    const unsigned int face = chat->GetFaceIconCRC();
    chat->SetFaceIcon(bkStringCRC("t_no_such_face", 0));
    EXPECT_EQ(chat->GetFaceIconCRC(), face);
    // Zero is treated like a texture that is not loaded.
    chat->SetFaceIcon(0);
    EXPECT_EQ(chat->GetFaceIconCRC(), face);
    chat->SetFaceIcon(bkStringCRC("t_cherry_icon", 0));
    EXPECT_EQ(chat->GetFaceIconCRC(), bkStringCRC("t_cherry_icon", 0));
    // No frame runs before the checks, so the size they see is the one SetString itself gives the
    // box.
    chat->SetString(chat->m_pText->fStringTable, bkStringCRC("menu_options", 0));
    EXPECT_EQ(chat->m_pBox->fWidth, HUD_VUDOR_BOX_WIDTH);
    EXPECT_GE(chat->m_pBox->fHeight, 30.0f);
}

// Dorran's energy is one fraction spread over three bars, filled in order: 0.5 is 1.5 bars, so 1,
// 0.5 and 0. Above 1 all stay full. Moxa's energy is set slot by slot, each with its own state.
TEST_F(HudControllers, GhostBarsAndEnergy)
{
    auto* dorran = Of<CHud_DorranEnergy>(HUDITEM_DORRANENERGY);
    const struct {
        float energy;
        float bars[3];
    } cases[] = {
        {0.5f, {1.0f, 0.5f, 0.0f}},
        {1.0f, {1.0f, 1.0f, 0.9999998f}},
        {1.5f, {1.0f, 1.0f, 1.0f}},
        {0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 3; i++) {
            dorran->SetEnergy(c.energy);
            EXPECT_FLOAT_EQ(dorran->m_slots[i].swirl->GetCurrentPercentage(), c.bars[i]) << c.energy << " bar " << i;
        }
    // Set again because the table ends with energy 0. EXPECT_FLOAT_EQ allows four units in the
    // last place, so 0.9999998 would also pass for 1; only the exact comparison tells them apart.
    dorran->SetEnergy(1.0f);
    EXPECT_NE(dorran->m_slots[2].swirl->GetCurrentPercentage(), 1.0f) << "single precision falls short";
    auto* moxa = Of<CHud_MoxaEnergy>(HUDITEM_MOXAENERGY);
    moxa->SetEnergy(1, MOXAENERGY_PULSING);
    moxa->SetEnergy(2, MOXAENERGY_SWIRLING);
    // Comes last, so the checks below also show that index 7 did not disturb what slots 1 and 2
    // were given.
    moxa->SetEnergy(7, MOXAENERGY_SWIRLING);
    EXPECT_TRUE(moxa->m_slots[1].pulse->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(moxa->m_slots[1].swirl->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(moxa->m_slots[2].swirl->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(moxa->m_slots[0].pulse->fFlags & FWORLDNODE_SHOWN);
    // A task on the time property means that an animation is driving it.
    EXPECT_NE(moxa->m_slots[1].pulse->fProperties[FOVERLAYPROP_TIME].task, FPROPERTY_NOTASK) << "the pulse plays";
    moxa->SetVisible(false);
    EXPECT_FALSE(moxa->m_slots[0].back->fFlags & FWORLDNODE_SHOWN);
    hud->SetGhostMode(1);
    // In ghost mode 1 the health goes to the HUDITEM_MOXA bar as a fraction: 0.25 is a quarter
    // full.
    hud->SetDisplayGhostHealth(0.25f);
    EXPECT_FLOAT_EQ(Of<CHud_Moxa>(HUDITEM_MOXA)->m_pBar->GetCurrentPercentage(), 0.25f);
}

}   // namespace
