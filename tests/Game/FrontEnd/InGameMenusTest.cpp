// The pause screen, the shop and the power-pill quick menu over the fixture
// world "tests\menusfixture" (see its header): pages, answers and baskets
// worked by the pad, by hand-counted dots.
#include "FrontEndFixtureEnv.h"
#include "RecordingSounds.h"

#include <string>

#include "Props/PromptProps.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_QuickMenu.h"
#include "FrontEnd/CComponent_Shop.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "feCore/CFAnimationResource.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/heap/bHeap.h"

namespace {

struct Menus : FrontEndFixture {
    Menus() { worldName = "menusfixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
        Frame();
        pause = dynamic_cast<CComponent_Zovudezorez*>(Screen(FRONTEND_STATUS));
        shop = dynamic_cast<CComponent_Shop*>(Screen(FRONTEND_SHOP));
        quick = dynamic_cast<CComponent_QuickMenu*>(Screen(FRONTEND_QUICKMENU));
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(quick, nullptr);
        kept = world->fSoundContext;
        world->fSoundContext = &sounds;
    }
    void TearDown() override
    {
        world->fSoundContext = kept;
        FrontEndFixture::TearDown();
    }
    static bool Shown(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_SHOWN); }
    // Frames until the pause screen leaves the state, at most the limit; the frames run.
    int FramesWhile(int state, int limit)
    {
        int frames = 0;
        while (pause->GetState() == state && frames < limit) {
            Frame();
            frames++;
        }
        return frames;
    }
    // "Start" pressed and the device's "close" played out.
    void ClosePause()
    {
        Press("START");
        FramesWhile(ZOVUDEZOREZ_CLOSING, 40);
    }
    // The pause screen opened and past its opening: the device's "open" plays out.
    void OpenPause()
    {
        manager->StartPanel(FRONTEND_STATUS);
        feModeStack->fRunActionQueue();
        Frame();
        FramesWhile(ZOVUDEZOREZ_OPENING, 40);
        ASSERT_EQ(pause->GetState(), ZOVUDEZOREZ_ACTIVE);
        Frames(2);   // its first page's frames free the pad's channels
    }
    // Opened by the save point, the screen saves at once; the save fails and entry 248 asks.
    void FailASaveAt(CPropSavePoint& point)
    {
        ASSERT_NE(game->m_pMemoryCard, nullptr);
        pause->StartInSaveGameMode(&point);
        manager->StartPanel(FRONTEND_STATUS);
        feModeStack->fRunActionQueue();
        Frame();
        FramesWhile(ZOVUDEZOREZ_OPENING, 40);
        EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_SAVING);
        EXPECT_FALSE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
        EXPECT_EQ(Text("Title"), u"Save game") << "entry 93";
        game->m_pMemoryCard->m_lastResult = 2;
        pause->PostChildUpdate(FRONTEND_LOADSAVE);
        EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_REPEATSAVE);
        EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
        EXPECT_EQ(Text("Confirm Text"), u"The save failed. Go on without saving?") << "entry 248";
        Frames(2);
    }
    // The shop with a hero's record and the game's collectibles manager holding the dots.
    void OpenShop(int dots)
    {
        collectibles = game->m_pCollectiblesManager;
        collectibles->m_collected[COLLECTIBLETYPE_DOT] = dots;
        manager->StartPanel(FRONTEND_SHOP);
        feModeStack->fRunActionQueue();
        shop->m_pCollectibles = collectibles;
        shop->m_pPlayer = &game->m_player;
        shop->Open();
        Frames(3);
    }

    CComponent_Zovudezorez* pause = nullptr;
    CComponent_Shop* shop = nullptr;
    CComponent_QuickMenu* quick = nullptr;
    CCollectiblesManager* collectibles = nullptr;
    RecordingSounds sounds;
    CFSoundContext* kept = nullptr;
};

// The device rises through its "open" (21 frames at 60 a second) before the
// menu shows, and sinks through its "close" before the screen goes; each
// with its sound.
TEST_F(Menus, TheDeviceOpensAndClosesWithItsAnimationsAndSounds)
{
    manager->StartPanel(FRONTEND_STATUS);
    feModeStack->fRunActionQueue();
    Frame();
    ASSERT_NE(pause->m_pDevice, nullptr);
    ASSERT_NE(pause->m_pDevice->fActor, nullptr);
    EXPECT_EQ(sounds.Count("s_ui_open_munmeter.wav"), 1);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_OPENING);
    EXPECT_TRUE(pause->m_pDevice->fActor->IsAnimPlaying()) << "open";
    EXPECT_FALSE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU)) << "no menu while it opens";
    const int opening = FramesWhile(ZOVUDEZOREZ_OPENING, 60);
    EXPECT_GE(opening, 15);
    EXPECT_LE(opening, 25);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_ACTIVE);
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
    EXPECT_EQ(sounds.Count("s_ui_close_munmeter.wav"), 0);
    Frames(2);
    Pads("0 0 buttons=START\n2 0 buttons=\n");
    FramesWhile(ZOVUDEZOREZ_ACTIVE, 10);
    ASSERT_EQ(pause->GetState(), ZOVUDEZOREZ_CLOSING);
    EXPECT_EQ(sounds.Count("s_ui_close_munmeter.wav"), 1);
    EXPECT_TRUE(pause->m_pDevice->fActor->IsAnimPlaying()) << "close";
    EXPECT_TRUE(manager->IsActive(FRONTEND_STATUS)) << "open until the device has sunk";
    const int closing = FramesWhile(ZOVUDEZOREZ_CLOSING, 60);
    EXPECT_GE(closing, 15);
    EXPECT_LE(closing, 25);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_IDLE);
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
}

// A high-score maze restarted while the pause screen is open (a level asked
// for meanwhile) shuts the screen down as its own close does: the device
// sinks through its "close" before the screen goes.
TEST_F(Menus, AMazeRestartShutsThePauseScreenDownThroughItsClose)
{
    OpenPause();
    ASSERT_NE(game->m_pMazeManager, nullptr);
    game->m_pMazeManager->RestartMazeLevel(0);
    EXPECT_EQ(game->m_pMazeManager->m_state, MAZESTATE_RESTART);
    ASSERT_EQ(pause->GetState(), ZOVUDEZOREZ_CLOSING);
    EXPECT_TRUE(manager->IsActive(FRONTEND_STATUS)) << "open until the device has sunk";
    Frame();
    EXPECT_TRUE(pause->m_pDevice->fActor->IsAnimPlaying()) << "close";
    const int closing = FramesWhile(ZOVUDEZOREZ_CLOSING, 60);
    EXPECT_GE(closing, 14);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_IDLE);
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
}

// The main page, the items page with its empty-ring message, "Circle" down
// going back without closing, and "Start" closing the device.
TEST_F(Menus, ThePauseScreenOpensItsPagesAndCloses)
{
    OpenPause();
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_MAIN);
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_DEVICE));
    EXPECT_EQ(Text("Title"), u"Paused") << "entry 5";
    // "Cross" on the first item: the items page, the ring empty.
    Press("A");
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_ITEMS);
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_ITEMS));
    EXPECT_FALSE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
    EXPECT_EQ(Text("Title"), u"Items") << "entry 58";
    EXPECT_EQ(Text("ItemDescription"), u"You carry no items") << "entry 104";
    // "Circle" goes back on its press and its release closes nothing.
    Press("B");
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_MAIN);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_ACTIVE);
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
    // "Start" closes it.
    ClosePause();
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_IDLE);
    EXPECT_FALSE(PanelShown(pause, ZOVUDEZOREZPANEL_DEVICE));
}

// The open device with its menu, and the shop's list with its row texts.
TEST_F(Menus, TheDeviceAndTheShopLookAsStored)
{
    OpenPause();
    Frames(2);
    std::vector<uint8_t> shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    // The device (a ball scaled 0.3, 80 before its camera and 30 below it)
    // rises from the bottom edge in the middle; the menu stands above it.
    EXPECT_FALSE(Dark(Pixel(shown, 256, 400)));
    EXPECT_TRUE(Dark(Pixel(shown, 256, 300))) << "the ball's top lies below this";
    ExpectAsStored(shown, "pause_device_menu.png");
    ClosePause();
    OpenShop(200);
    Frames(2);
    shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    // The first row's mesh at the list's left (box x -240 + 64), its texts to the right.
    EXPECT_FALSE(Dark(Pixel(shown, 112, 125))) << "the health's mesh";
    EXPECT_EQ(std::u16string(shop->m_pList->GetStrings()[1][0]->fText), u"An extra life");
    // The list (300 high from y 170) ends 224 + 130 x 448 / 480 = 345 down; its
    // third row starts 304 down and is cut there. Below, down to the panel's
    // lower border, across the list's width each row of pixels is the panel's
    // plain backdrop, as in its middle at x 250, where no mesh or text stands.
    int spilled = 0;
    for (int y = 350; y < 400; y++)
        for (int x = 100; x < 410; x++)
            spilled += Pixel(shown, x, y) != Pixel(shown, 250, y);
    EXPECT_EQ(spilled, 0) << "pixels of the list drawn below it";
    EXPECT_FALSE(Dark(Pixel(shown, 112, 330))) << "the third mesh's top, inside the list";
    ExpectAsStored(shown, "shop_list.png");
}

// The quit question: "no" returns to the main page; "yes" fades and quits,
// and while quitting "Start" and "Circle" do nothing.
TEST_F(Menus, TheQuitQuestionsAnswers)
{
    OpenPause();
    CMenu* menu = pause->m_pMenu;
    ASSERT_NE(menu, nullptr);
    menu->SetCurrentIndex(1);
    Press("A");
    ASSERT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(Text("Title"), u"Quit game") << "entry 10";
    EXPECT_EQ(Text("Confirm Text"), u"Are you sure?") << "entry 245";
    Press("A");   // the question's "no"
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_MAIN);
    EXPECT_TRUE(PanelShown(pause, ZOVUDEZOREZPANEL_MENU));
    EXPECT_TRUE(manager->IsActive(FRONTEND_STATUS));
}

// Opening pauses the speech and closing resumes it; the quit question's
// "yes" fades out, and while quitting "Start" closes nothing.
TEST_F(Menus, SoundPausesWhileOpenAndQuittingIgnoresStart)
{
    CSpeechManager* speech = game->m_pSpeechManager;
    ASSERT_NE(speech, nullptr);
    OpenPause();
    EXPECT_EQ(speech->m_paused, 1);
    ClosePause();
    EXPECT_EQ(speech->m_paused, 0) << "resumed as it closed";
    OpenPause();
    pause->m_pMenu->SetCurrentIndex(1);
    Press("A");
    ASSERT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
    Frames(4);
    Press("A");   // "yes"
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_QUITTING);
    EXPECT_GT(game->m_fadeState, 0) << "fading to black";
    Press("START");
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_ACTIVE) << "not closed while quitting";
}

// Opened by a save point the screen saves at once, without its menu; a
// failed save asks entry 248, whose "no" saves again; a save that works
// closes the device and disarms the save point until the hero walks away.
TEST_F(Menus, SaveModeSavesAtOnceAndDisarmsTheSavePoint)
{
    CPropSavePoint point;
    FailASaveAt(point);
    Press("A");   // "no": save again
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(pause->GetSubPanel(), ZOVUDEZOREZPAGE_SAVING);
    game->m_pMemoryCard->m_lastResult = 1;
    pause->PostChildUpdate(FRONTEND_LOADSAVE);
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_CLOSING);
    EXPECT_EQ(pause->m_saveMode, 0);
    EXPECT_EQ(point.m_available, 0);
    EXPECT_EQ(point.m_used, 1);
    FramesWhile(ZOVUDEZOREZ_CLOSING, 40);
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
}

// Giving a failed save up (entry 248's "yes") closes the screen as a save
// that works does: the save point is disarmed until the hero walks away, so
// that standing on it does not open the screen again at once.
TEST_F(Menus, GivingAFailedSaveUpDisarmsTheSavePoint)
{
    CPropSavePoint point;
    FailASaveAt(point);
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
    Frames(4);
    Press("A");   // "yes": go on without saving
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(pause->GetState(), ZOVUDEZOREZ_CLOSING);
    EXPECT_EQ(pause->m_saveMode, 0);
    EXPECT_EQ(point.m_available, 0);
    EXPECT_EQ(point.m_used, 1);
    FramesWhile(ZOVUDEZOREZ_CLOSING, 40);
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
}

// Removing a key through the screen reaches its ring; without a ring nothing happens.
TEST_F(Menus, ItemsLeaveTheRingThroughTheScreen)
{
    ASSERT_NE(pause->m_pRing, nullptr);
    auto* stomp = Named<CCollectibleMesh>("PillStomp");
    pause->m_pRing->AddItem(stomp, nullptr, 7, 2);
    pause->RemoveItemFromInventory(COLLECTIBLETYPE_STOMPPILL, 1);
    EXPECT_EQ(pause->m_pRing->GetItem(0)->m_count, 1);
    pause->RemoveItemFromInventory(COLLECTIBLETYPE_STOMPPILL, 1);
    EXPECT_EQ(pause->m_pRing->GetTotalNumberOfItems(), 0);
    EXPECT_EQ(pause->GetBriefingTaskState(3), 0);
}

// The shop lists only the types the bank has meshes for; buying one pays 50
// dots; cancelling refunds; "Circle" with a basket asks first; a second
// visit finds a bought item out of stock.
TEST_F(Menus, TheShopSellsFromItsBankAndRefundsACancelledBasket)
{
    OpenShop(200);
    CShopScrollBox* list = shop->m_pList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumberOfIcons(), 3) << "health, extra life and stomp pill: the bank's three";
    EXPECT_EQ(list->GetMeshes()[0].mesh->GetCollectibleType(), COLLECTIBLETYPE_HEALTH);
    EXPECT_EQ(std::u16string(list->GetStrings()[0][1]->fText), u"Cost 50 In stock 1");
    EXPECT_EQ(std::u16string(list->GetStrings()[0][0]->fText), u"More health");
    EXPECT_EQ(std::u16string(shop->m_pMoney->fText), u" 200");
    EXPECT_TRUE(Shown(Named<CFWorldNode>("BuyString")));
    // Buy the health: 150 dots left, the basket holds it.
    Press("A");
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 150);
    EXPECT_EQ(shop->m_items[COLLECTIBLETYPE_HEALTH].basket, 1);
    EXPECT_EQ(shop->m_items[COLLECTIBLETYPE_HEALTH].stock, 0);
    EXPECT_EQ(sounds.Count("s_shop_add.wav"), 1);
    EXPECT_EQ(std::u16string(list->GetStrings()[0][3]->fText), u"1 ");
    EXPECT_EQ(Text("CancelString"), u"Cancel");
    // Bought out: "Cross" again takes nothing.
    Press("A");
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 150);
    EXPECT_EQ(sounds.Count("s_shop_add.wav"), 2) << "the add sound for a refused item too";
    // "Circle" with a basket asks; "Cross" cancels and refunds.
    Press("B");
    EXPECT_EQ(shop->m_state, SHOPSTATE_ASKCANCEL);
    EXPECT_TRUE(manager->IsActive(FRONTEND_SHOP));
    Press("A");
    EXPECT_EQ(shop->m_state, SHOPSTATE_BROWSING);
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 200);
    EXPECT_EQ(sounds.Count("s_shop_cancel.wav"), 1);
    EXPECT_EQ(sounds.Count("s_shop_purchase.wav"), 0);
    EXPECT_EQ(shop->m_items[COLLECTIBLETYPE_HEALTH].stock, 1);
    EXPECT_EQ(shop->m_basketTotal, 0u);
    // Three items bought then cancelled refund 150.
    for (int type : {COLLECTIBLETYPE_HEALTH, COLLECTIBLETYPE_EXTRALIFE, COLLECTIBLETYPE_STOMPPILL})
        shop->BuyItem(type, 1);
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 50);
    shop->CancelAllTransactions();
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 200);
    // Selling more than the basket holds gives back no more.
    shop->BuyItem(COLLECTIBLETYPE_EXTRALIFE, 1);
    shop->SellItem(COLLECTIBLETYPE_EXTRALIFE, 5);
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 200);
    EXPECT_EQ(shop->m_items[COLLECTIBLETYPE_EXTRALIFE].stock, 1);
}

// Type 2 confirmed raises the maximum health and fills it; lives and pills count up.
TEST_F(Menus, AConfirmedBasketGivesItsItems)
{
    OpenShop(500);
    CPlayer& player = game->m_player;
    const int maxHealth = player.MaxHealth(), lives = player.Lives();
    shop->BuyItem(COLLECTIBLETYPE_HEALTH, 1);
    shop->BuyItem(COLLECTIBLETYPE_EXTRALIFE, 1);
    shop->BuyItem(COLLECTIBLETYPE_STOMPPILL, 1);
    Press("X");   // "Square": asks to buy
    ASSERT_EQ(shop->m_state, SHOPSTATE_ASKBUY);
    Press("A");
    EXPECT_EQ(sounds.Count("s_shop_purchase.wav"), 1);
    EXPECT_EQ(sounds.Count("s_shop_cancel.wav"), 0);
    EXPECT_EQ(player.MaxHealth(), maxHealth + 1);
    EXPECT_EQ(player.Health(), player.MaxHealth());
    EXPECT_EQ(player.Lives(), lives + 1);
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_STOMPPILL], 1);
    EXPECT_EQ(collectibles->m_collected[COLLECTIBLETYPE_DOT], 350);
    EXPECT_EQ(shop->m_basketTotal, 0u);
    // Leaving with an empty basket closes the shop; stock stays sold on the next visit.
    Press("B");
    EXPECT_FALSE(manager->IsActive(FRONTEND_SHOP));
    OpenShop(500);
    EXPECT_EQ(shop->m_pList->GetNumberOfIcons(), 0) << "all three were bought";
}

// A shop started without a hero shows an empty panel and closes on "Circle".
TEST_F(Menus, AShopWithoutAHeroOnlyCloses)
{
    manager->StartPanel(FRONTEND_SHOP);
    feModeStack->fRunActionQueue();
    Frames(3);
    EXPECT_EQ(shop->m_pPlayer, nullptr);
    Press("A");
    Press("X");
    EXPECT_EQ(shop->m_state, SHOPSTATE_BROWSING);
    Press("B");
    EXPECT_FALSE(manager->IsActive(FRONTEND_SHOP));
}

// The quick menu over a filled ring: turning to the stomp pill and choosing
// it sets the HUD's item; "Triangle" closes unchanged; an empty ring closes
// without effect.
TEST_F(Menus, TheQuickMenuChoosesAPillFromItsRing)
{
    CItemRing* ring = quick->m_pRing;
    ASSERT_NE(ring, nullptr);
    // An empty ring: "Cross" closes with nothing chosen.
    manager->StartPanel(FRONTEND_QUICKMENU);
    feModeStack->fRunActionQueue();
    Frames(20);
    Press("A");
    EXPECT_FALSE(manager->IsActive(FRONTEND_QUICKMENU));
    EXPECT_EQ(quick->m_chosenKind, QUICKMENU_NO_KIND);
    // Filled: chrome then stomp; one turn right selects the stomp pill.
    ring->AddItem(Named<CCollectibleMesh>("PillChrome"), nullptr, 1, 1);
    ring->AddItem(Named<CCollectibleMesh>("PillStomp"), nullptr, 2, 1);
    ring->Init();
    manager->StartPanel(FRONTEND_QUICKMENU);
    feModeStack->fRunActionQueue();
    Frames(1);
    EXPECT_EQ(quick->m_state, QUICKMENU_FADINGIN);
    Frames(20);
    EXPECT_EQ(quick->m_state, QUICKMENU_IDLE) << "faded in after a quarter second";
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
    Frames(40);
    EXPECT_EQ(ring->GetSelectedID(), 2);
    EXPECT_EQ(std::u16string(quick->m_pDescription->fText), u"A stomp pill");
    Press("A");
    EXPECT_FALSE(manager->IsActive(FRONTEND_QUICKMENU));
    EXPECT_EQ(quick->m_chosenKind, 4) << "the stomp pill's kind";
    EXPECT_EQ(quick->m_appliedKind, 4);
    // "Triangle" closes without choosing again.
    quick->m_chosenKind = QUICKMENU_NO_KIND;
    manager->StartPanel(FRONTEND_QUICKMENU);
    feModeStack->fRunActionQueue();
    Frames(20);
    Press("Y");
    EXPECT_FALSE(manager->IsActive(FRONTEND_QUICKMENU));
    EXPECT_EQ(quick->m_chosenKind, QUICKMENU_NO_KIND);
}

}   // namespace
