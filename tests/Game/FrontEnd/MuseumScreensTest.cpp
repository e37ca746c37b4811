// The museum's pause screen and the collector cards' gallery over the demo's
// own world "MuseumMenus": the questions and their answers, the save and its
// failure, quitting and closing, and the cards' masks, pictures and views,
// worked by the pad.
#include "FrontEndFixtureEnv.h"

#include <cstdlib>
#include <string>

#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Saves/CMemoryCard.h"
#include "Framework/ScriptHandlers/fLevelFlowActions.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_Museum.h"
#include "FrontEnd/CComponent_Timeline.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/FrontEndHints.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimation.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"

namespace {

// The device's "open" and "close" each span 8 of its frames, which the
// screen steps a quarter of a frame at a time: the first step as it queues
// the clip, the 32nd reaches its last frame and the 33rd ends it, in the
// 32nd frame after.
constexpr int kOpeningFrames = 32;

struct Museum : FrontEndFixture {
    Museum()
    {
        worldName = "MuseumMenus";
        worldPath = "";
        plainScreen = false;
    }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        game->m_gameFlags |= GAMEFLAG_MUSEUM | GAMEFLAG_INGAMEMENUS;
        feModeStack->MoveMode(FMODEMOVE_TOP, world, nullptr);
        feModeStack->fRunActionQueue();
        Frame();
        museum = dynamic_cast<CComponent_Museum*>(Screen(FRONTEND_MUSEUM));
        cards = dynamic_cast<CComponent_CollectorsCards*>(Screen(FRONTEND_COLLECTORCARDS));
        ASSERT_NE(museum, nullptr);
        ASSERT_NE(cards, nullptr);
        // The card texts are the level's table, which the conversation manager holds.
        game->m_pConversationManager->SetStringTable(dynamic_cast<CFStringTableResource*>(
            world->FindResourceClient(bkStringLwrCRC("museumcards", 0), 0, FRESOURCECLIENT_ALL)));
        ASSERT_NE(game->m_pConversationManager->m_pStringTable, nullptr);
    }
    // The stick pushed right or left and let go.
    void Push(int x)
    {
        Pads("0 0 stick=" + std::to_string(x) + ",0\n2 0 stick=0,0\n");
        Frames(12);
    }
    // The confirm screen's "yes": the stick moves its answer over first.
    void Yes()
    {
        Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
        Frames(4);
        Press("A");
    }
    // The museum screen opened and past its opening.
    void OpenMuseum()
    {
        manager->StartPanel(FRONTEND_MUSEUM);
        feModeStack->fRunActionQueue();
        Frames(kOpeningFrames);
    }
    void OpenCards()
    {
        manager->StartPanel(FRONTEND_COLLECTORCARDS);
        feModeStack->fRunActionQueue();
        Frames(3);
    }
    uint32_t Block(int offset) const { return game->m_unlockables.U32(offset); }

    CComponent_Museum* museum = nullptr;
    CComponent_CollectorsCards* cards = nullptr;
};

// The device opens with the menu and pauses the speech; the quit item asks
// entry 265 under title 10, during which "Start" does nothing; "no" goes
// back to the menu (title 5), "Start" closes and resumes the speech; "yes"
// in the museum closes the screen and resumes the sound as well.
TEST_F(Museum, TheQuitQuestionWaitsAndItsAnswersCloseOrGoBack)
{
    CSpeechManager* speech = game->m_pSpeechManager;
    OpenMuseum();
    ASSERT_EQ(museum->GetState(), MUSEUM_ACTIVE);
    EXPECT_TRUE(PanelShown(museum, MUSEUMPANEL_DEVICE));
    EXPECT_TRUE(PanelShown(museum, MUSEUMPANEL_MENU));
    EXPECT_EQ(Text("Title206"), u"Museum") << "entry 5";
    EXPECT_EQ(speech->m_paused, 1);
    EXPECT_TRUE(game->m_pConversationManager->m_flags & CONVERSATION_PAUSED);

    Press("A");
    ASSERT_EQ(museum->GetState(), MUSEUM_QUITQUESTION);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(Text("Title206"), u"Quit game") << "entry 10";
    EXPECT_EQ(Text("Confirm Text"), u"Leave the arcade game?") << "entry 265";
    EXPECT_FALSE(PanelShown(museum, MUSEUMPANEL_MENU));
    Press("START");
    EXPECT_EQ(museum->GetState(), MUSEUM_QUITQUESTION) << "Start waits with the question";
    EXPECT_TRUE(manager->IsActive(FRONTEND_MUSEUM));
    Press("A");   // "no"
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(museum->GetState(), MUSEUM_ACTIVE);
    EXPECT_TRUE(PanelShown(museum, MUSEUMPANEL_MENU));
    EXPECT_EQ(Text("Title206"), u"Museum");

    Press("START");
    EXPECT_EQ(museum->GetState(), MUSEUM_CLOSING);
    Frames(kOpeningFrames);
    EXPECT_FALSE(manager->IsActive(FRONTEND_MUSEUM));
    EXPECT_EQ(museum->GetState(), MUSEUM_IDLE);
    EXPECT_EQ(speech->m_paused, 0) << "resumed as it closed";
    EXPECT_FALSE(game->m_pConversationManager->m_flags & CONVERSATION_PAUSED);
    EXPECT_FALSE(PanelShown(museum, MUSEUMPANEL_DEVICE));

    OpenMuseum();
    Press("A");
    Yes();
    EXPECT_EQ(museum->GetState(), MUSEUM_IDLE);
    EXPECT_FALSE(manager->IsActive(FRONTEND_MUSEUM));
    EXPECT_EQ(speech->m_paused, 0) << "back in the museum its sound plays";
    EXPECT_EQ(game->m_gameState, 0) << "the game goes on";
}

// Opened by the museum's exit after a card was newly collected in a
// memory-card game, the screen asks entry 264 under title 237 at once; "no"
// quits the game without saving.
TEST_F(Museum, TheExitAsksToSaveAndNoQuits)
{
    game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
    game->m_currentLevelInfo.m_levelId = LEVEL_MUSEUM;
    cards->m_newlyCollected = 1;
    CFLevelComplete exit;
    LevelComplete(&exit);
    ASSERT_EQ(museum->m_saveQuestion, 1);
    feModeStack->fRunActionQueue();
    Frames(kOpeningFrames + 2);
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVEQUESTION);
    EXPECT_EQ(Text("Title206"), u"Save your cards") << "entry 237";
    EXPECT_EQ(Text("Confirm Text"), u"You found new cards. Save the game?") << "entry 264";
    EXPECT_FALSE(PanelShown(museum, MUSEUMPANEL_MENU));
    Press("A");   // "no"
    EXPECT_EQ(game->m_gameState, 30) << "quit";
    EXPECT_GT(game->m_fadeState, 0) << "fading out";
    EXPECT_FALSE(manager->IsActive(FRONTEND_LOADSAVE)) << "nothing saved";
    EXPECT_EQ(museum->GetState(), MUSEUM_IDLE);

    // Without the flag or without a new card the exit quits at once.
    game->m_gameState = 0;
    cards->m_newlyCollected = 0;
    LevelComplete(&exit);
    EXPECT_EQ(game->m_gameState, 30);
    EXPECT_FALSE(manager->IsActive(FRONTEND_MUSEUM));
}

// "Yes" saves the checkpoint block through the load/save screen; a failed
// save asks "SAVE_REPEAT", whose "no" saves again; a save that works fades
// out and quits.
TEST_F(Museum, AFailedSaveIsAskedAgainAndASaveThatWorksQuits)
{
    game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
    OpenMuseum();
    manager->ClosePanel(FRONTEND_MUSEUM);
    Frames(2);
    manager->StartPanel(FRONTEND_MUSEUM);
    museum->m_saveQuestion = 1;
    feModeStack->fRunActionQueue();
    Frames(kOpeningFrames + 2);
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVEQUESTION);
    Yes();
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVING);
    EXPECT_TRUE(manager->IsActive(FRONTEND_LOADSAVE));
    EXPECT_EQ(manager->GetComponentParent(FRONTEND_LOADSAVE), FRONTEND_MUSEUM);
    EXPECT_EQ(Text("Title206"), u"Save game") << "entry 93";
    // The save fails.
    game->m_pMemoryCard->m_lastResult = 2;
    museum->PostChildUpdate(FRONTEND_LOADSAVE);
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVEAGAIN);
    EXPECT_EQ(Text("Confirm Text"), u"The save failed. Quit without saving?");
    Frames(2);
    Press("A");   // "no": save again
    EXPECT_EQ(museum->GetState(), MUSEUM_SAVING);
    game->m_pMemoryCard->m_lastResult = 1;
    museum->PostChildUpdate(FRONTEND_LOADSAVE);
    EXPECT_EQ(game->m_gameState, 30);
    EXPECT_GT(game->m_fadeState, 0);
    EXPECT_EQ(museum->GetState(), MUSEUM_IDLE);
}

// The masks: card 60 and above are refused by every call; a change writes
// the four masks into bytes 0 to 15 of the unlockables block; the
// end-of-level unlocks write the level and maze masks at 20 and 16 and leave
// the cards alone.
TEST_F(Museum, TheCardMasksAreTheFirstSixteenBytesOfTheUnlockables)
{
    cards->SetCardUnlocked(2);
    cards->SetCardCollected(33);
    cards->SetCardCollected(60);
    cards->SetCardUnlocked(200);
    EXPECT_EQ(Block(0), 0u);
    EXPECT_EQ(Block(4), 1u << 1) << "card 33";
    EXPECT_EQ(Block(8), 1u << 2) << "card 2 unlocked";
    EXPECT_EQ(Block(12), 0u);
    EXPECT_FALSE(cards->IsCollected(60));
    EXPECT_FALSE(cards->IsUnlocked(60));
    EXPECT_TRUE(cards->IsCollected(33));
    EXPECT_FALSE(cards->IsCollected(2));
    EXPECT_TRUE(cards->IsUnlocked(2));

    const uint32_t levels = Block(UNLOCK_LEVELMASK), mazes = Block(UNLOCK_MAZEMASK);
    SetLevelUnlocked(3);
    SetLevelUnlocked(20);
    EXPECT_EQ(Block(UNLOCK_LEVELMASK), levels | 1u << 3);
    EXPECT_EQ(Block(UNLOCK_MAZEMASK), mazes | 1u << 4);
    const uint32_t before[4] = {Block(0), Block(4), Block(8), Block(12)};
    OpenCards();
    EXPECT_TRUE(cards->IsCollected(33));
    EXPECT_TRUE(cards->IsUnlocked(2));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Block(4 * i), before[i]) << "mask " << i;
}

// Card 30's picture is in the first set and card 31's in the second; the
// icons show the question card when locked, the new card when unlocked and
// their own picture once collected; a collected card whose picture is not
// loaded shows the question card.
TEST_F(Museum, CardPicturesComeFromTheirSets)
{
    cards->CreateCardTextures();
    CFTextureResource* const* textures = cards->m_cardTextures;
    ASSERT_NE(textures[30], nullptr);
    ASSERT_NE(textures[31], nullptr);
    EXPECT_EQ(textures[30]->fPackageCRC, bkStringLwrCRC("museummenus_collectorscardslarge1", 0));
    EXPECT_EQ(textures[31]->fPackageCRC, bkStringLwrCRC("museummenus_collectorscardslarge2", 0));
    EXPECT_EQ(textures[31]->fNameCRC, bkStringLwrCRC("cc_mun village_128", 0));
    EXPECT_TRUE(textures[31]->fIsLoaded());
    ASSERT_NE(cards->m_pNewCard, nullptr);
    ASSERT_NE(cards->m_pQuestionCard, nullptr);
    ASSERT_NE(cards->GetCard(31), nullptr);
    EXPECT_EQ(cards->GetCard(31)->fTexture, cards->m_pQuestionCard);
    cards->SetCardUnlocked(31);
    EXPECT_EQ(cards->GetCard(31)->fTexture, cards->m_pNewCard);
    cards->SetCardCollected(31);
    EXPECT_EQ(cards->GetCard(31)->fTexture, textures[31]);
    EXPECT_EQ(cards->GetCard(61), nullptr);
}

// A level's pick-up unlocks card 2 while the gallery waits; opened, the
// gallery shows it new. The focus on locked card 0 shows entry 3 and
// "Cross" opens nothing; on card 2 its description; "Cross" views it large,
// collects it (its own picture, the flag set) and "Circle" goes back;
// viewed again the flag is not set again; "Circle" leaves.
TEST_F(Museum, ViewingAnUnlockedCardCollectsItOnce)
{
    cards->CreateCardTextures();
    game->UnlockCard(2);
    OpenCards();
    ASSERT_EQ(cards->GetState(), CARDS_BROWSING);
    ASSERT_NE(cards->GetCard(59), nullptr) << "sixty cards in the box";
    EXPECT_TRUE(PanelShown(cards, CARDSPANEL_GALLERY));
    EXPECT_EQ(Text("Title244"), u"Collector cards") << "entry 2";
    EXPECT_EQ(cards->GetCard(2)->fTexture, cards->m_pNewCard) << "unlocked while the gallery waited";
    EXPECT_EQ(cards->m_selectedCard, 0);
    EXPECT_EQ(Text("CardDescription"), u"Find this card to see it") << "entry 3";
    Press("A");
    EXPECT_EQ(cards->GetState(), CARDS_BROWSING) << "a locked card does not open";

    Push(72);
    Push(72);
    ASSERT_EQ(cards->m_selectedCard, 2);
    EXPECT_EQ(Text("CardDescription"), u"Card 3: Tavo") << "entry 4 + 2";
    EXPECT_TRUE(cards->m_hintFlags & FRONTENDHINT_203) << "hint 239: it can be viewed";
    Press("A");
    ASSERT_EQ(cards->GetState(), CARDS_VIEWING);
    EXPECT_TRUE(PanelShown(cards, CARDSPANEL_LARGE));
    EXPECT_FALSE(PanelShown(cards, CARDSPANEL_GALLERY));
    EXPECT_EQ(Text("Title244"), u"Card 3: Tavo");
    EXPECT_EQ(cards->m_newlyCollected, 1);
    EXPECT_TRUE(cards->IsCollected(2));
    EXPECT_EQ(Block(0), 1u << 2);
    EXPECT_EQ(cards->GetCard(2)->fTexture, cards->m_cardTextures[2]);
    EXPECT_EQ(cards->m_pSelectedCard->fTexture, cards->m_cardTextures[2]);
    Press("B");
    EXPECT_EQ(cards->GetState(), CARDS_BROWSING);
    EXPECT_EQ(Text("Title244"), u"Collector cards");

    cards->m_newlyCollected = 0;
    Press("A");
    EXPECT_EQ(cards->GetState(), CARDS_VIEWING);
    EXPECT_EQ(cards->m_newlyCollected, 0) << "already collected";
    Press("B");
    Press("B");
    EXPECT_FALSE(manager->IsActive(FRONTEND_COLLECTORCARDS));
    EXPECT_FALSE(PanelShown(cards, CARDSPANEL_GALLERY));
}

// The gallery as a player sees it, cards 1 unlocked and 2 collected. Overlay
// space is 640 by 480 about the centre on 512 by 448 pixels (x' = 256 + 0.8 x,
// y' = 224 - 0.9333 y). The box (576 by 322 about 0, 20) lays cards of 40 by
// 54 in cells of 48 by 62 from its left edge: column c's centre at x -268 +
// 48 c, row r's at y 146 - 62 r; so card 2 stands about x' 118, y' 88 (32 by
// 50 pixels), card 1 about x' 80, card 7 (the second row's second) about
// x' 80, y' 146, and the fifth row ends about y' 344.
TEST_F(Museum, TheGalleryLooksAsStored)
{
    game->UnlockCard(1);
    game->UnlockCard(2);
    cards->CreateCardTextures();
    OpenCards();
    cards->SetCardCollected(2);
    Frames(30);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    // Each card's frame (4 of its 64 texels, about 3 pixels) in its hue:
    // card 2 (hue 60) yellow, card 1 the new card (hue 50) orange, card 7 the
    // question card (hue 220) blue.
    const std::vector<int> collected = Pixel(frame, 118 - 15, 88);
    EXPECT_GT(collected[0], 100);
    EXPECT_GT(collected[1], 100);
    EXPECT_LT(collected[2], 40);
    const std::vector<int> unlocked = Pixel(frame, 80 - 15, 88);
    EXPECT_GT(unlocked[0], unlocked[1]);
    EXPECT_GT(unlocked[1], unlocked[2]);
    const std::vector<int> locked = Pixel(frame, 80 - 15, 146);
    EXPECT_GT(locked[2], locked[0]);
    EXPECT_GT(locked[2], 60);
    // Between the last row and the description (y -160: y' 373) only the
    // gallery's backdrop, (22, 18, 30) within the frame buffer's precision.
    const std::vector<int> backdrop = Pixel(frame, 256, 355);
    EXPECT_NEAR(backdrop[0], 22, 4);
    EXPECT_NEAR(backdrop[1], 18, 4);
    EXPECT_NEAR(backdrop[2], 30, 4);
    ExpectAsStored(frame, "museum_cards.png");
}

// The open device with its menu: the device (a ball scaled 0.3, 80 before
// its camera and 30 below it) rises from the bottom edge in the middle, as
// the pause screen's; the quit item (the menu's first, 200 wide from x -100,
// its 26-high line 30 below the menu's top at y 120, so about y 80) spans
// x' 176 to 336 about y' 150, and the title (400 wide, centred, from y 205)
// about y' 33; the hints 202 and 203 stand at x' 88 and 200, y' 415.
TEST_F(Museum, TheDeviceAndItsMenuLookAsStored)
{
    OpenMuseum();
    Frames(2);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_FALSE(Dark(Pixel(frame, 256, 400))) << "the device";
    EXPECT_TRUE(Dark(Pixel(frame, 256, 300))) << "the ball's top lies below this";
    int lit = 0;
    for (int x = 176; x < 336; x++)
        for (int y = 140; y < 162; y++)
            lit += !Dark(Pixel(frame, x, y));
    EXPECT_GT(lit, 50) << "the quit item's letters";
    EXPECT_FALSE(Dark(Pixel(frame, 88, 415))) << "hint 202";
    EXPECT_FALSE(Dark(Pixel(frame, 200, 415))) << "hint 203";
    EXPECT_TRUE(Dark(Pixel(frame, 144, 415))) << "hint 201 is off";
    lit = 0;
    for (int x = 200; x < 312; x++)
        for (int y = 25; y < 50; y++)
            lit += !Dark(Pixel(frame, x, y));
    EXPECT_GT(lit, 30) << "the title";
    ExpectAsStored(frame, "museum_device.png");
}

// The device plays its own clips by hand: Start queues "open" once on the
// actor's instance and steps it a quarter of a frame (256 of its 1/1024),
// and each frame another quarter, so it has played its 8 frames in the
// 31st frame after and ends in the 32nd, when the menu shows; nothing else
// steps it. Its ball rises from 120 below its place, 15 a frame of the clip
// (3.75 a step). "Start" queues "close" the same way, which sinks the ball
// back to 120 below, and the screen closes in the 32nd frame after.
TEST_F(Museum, TheDeviceStepsItsOwnOpenAndCloseAQuarterFrameAFrame)
{
    manager->StartPanel(FRONTEND_MUSEUM);
    feModeStack->fRunActionQueue();
    ASSERT_EQ(museum->GetState(), MUSEUM_OPENING);
    ASSERT_TRUE(museum->m_pDevice && museum->m_pDevice->fActor);
    _TBActorInstance* instance = museum->m_pDevice->fActor->fInstance;
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* ball = baFindNode(instance->nodes, "ball");
    ASSERT_NE(ball, nullptr);
    const auto playing = [&](const char* clip) {
        _TBActorAnimSegment* segment = nullptr;
        return baIsActorAnimPlaying(instance, &segment) && segment && segment->crc == bkStringCRC(clip, 0);
    };
    const auto stepped = [&] {
        const _TBQueuedAnim& entry = instance->queue[instance->head];
        return entry.frame - entry.segment->firstFrame;
    };
    EXPECT_TRUE(playing("open"));
    EXPECT_EQ(stepped(), 256) << "one step as it is queued";
    EXPECT_NEAR(ball->position[1], -116.25f, 0.01f);
    Frames(4);
    EXPECT_EQ(stepped(), 5 * 256);
    EXPECT_NEAR(ball->position[1], -101.25f, 0.01f);
    Frames(kOpeningFrames - 5);
    EXPECT_EQ(museum->GetState(), MUSEUM_OPENING) << "a step still to go";
    EXPECT_FALSE(PanelShown(museum, MUSEUMPANEL_MENU));
    Frame();
    EXPECT_EQ(museum->GetState(), MUSEUM_ACTIVE);
    EXPECT_TRUE(PanelShown(museum, MUSEUMPANEL_MENU));
    EXPECT_FALSE(baIsActorAnimPlaying(instance, nullptr));
    EXPECT_NEAR(ball->position[1], 0.0f, 0.01f) << "in its place";
    // In its place the ball's top stands about y' 352 (as stored below);
    // 60 lower, half-way through "close", it is 18 lower at its scale 0.3,
    // about 160 pixels at 8.9 a unit (448 over the 2 x 80 x tan 17.5 the
    // camera sees at its distance): below the frame.
    std::vector<uint8_t> shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(Dark(Pixel(shown, 256, 400))) << "the ball in its place";

    Frame();   // "Start" free again: the opening blocked it until let go
    Pads("0 0 buttons=START\n2 0 buttons=\n");
    for (int frame = 0; frame < 10 && museum->GetState() == MUSEUM_ACTIVE; frame++)
        Frame();
    ASSERT_EQ(museum->GetState(), MUSEUM_CLOSING);
    EXPECT_TRUE(playing("close"));
    EXPECT_EQ(stepped(), 256);
    Frames(15);
    EXPECT_EQ(stepped(), 16 * 256);
    EXPECT_NEAR(ball->position[1], -60.0f, 0.01f);
    shown = ShownFrame();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(Dark(Pixel(shown, 256, 400))) << "half-way down: out of view";
    EXPECT_TRUE(Dark(Pixel(shown, 256, 440)));
    Frames(kOpeningFrames - 16);
    EXPECT_TRUE(manager->IsActive(FRONTEND_MUSEUM)) << "a step still to go";
    Frame();
    EXPECT_FALSE(manager->IsActive(FRONTEND_MUSEUM));
    EXPECT_EQ(museum->GetState(), MUSEUM_IDLE);
    EXPECT_NEAR(ball->position[1], -120.0f, 0.01f) << "sunk out of view";
}

// The timeline over its drawn entries: its first page (entries 1 to 4, 256
// by 224 pixels each from the top left, their 128 by 112 texels doubled)
// fills the frame. Each entry's frame, 3 texels wide, is in its hue along
// the timeline: red (230, 0, 0) for the first, hue 300 / 28 (230, 41, 0)
// for the second, round a dark face. The first's date "AGE 1" starts 8
// texels in, 6 down: the bar of its "A", texel rows 12 and 13 from 8 to 17,
// is lit at pixel (25, 25), the texel rows above its middle not (25, 20).
// Its sky at texel (30, 30); the second's crystal at texel (64, 50); the
// third's temple at texel (40, 66). The stick right moves it 5 a frame, and
// every tile it draws is loaded.
TEST_F(Museum, TheTimelineShowsItsTilesAndScrolls)
{
    auto* timeline = dynamic_cast<CComponent_Timeline*>(Screen(FRONTEND_TIMELINE));
    ASSERT_NE(timeline, nullptr);
    manager->StartPanel(FRONTEND_TIMELINE);
    feModeStack->fRunActionQueue();
    Frames(3);
    for (const CFTextureResource* tile : timeline->m_pTiles)
        ASSERT_TRUE(tile && tile->fIsLoaded());
    std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const auto near = [&](int x, int y, std::vector<int> rgb) {
        const std::vector<int> p = Pixel(frame, x, y);
        for (int i = 0; i < 3; i++)
            if (std::abs(p[i] - rgb[i]) > 12)
                return false;
        return true;
    };
    EXPECT_TRUE(near(2, 100, {230, 0, 0})) << "the first entry's frame";
    EXPECT_TRUE(near(259, 100, {230, 41, 0})) << "the second entry's frame";
    EXPECT_TRUE(near(9, 100, {77, 0, 0})) << "the first entry's face";
    EXPECT_TRUE(near(25, 25, {255, 255, 255})) << "the bar of the date's \"A\"";
    EXPECT_TRUE(near(25, 20, {77, 0, 0})) << "above the bar";
    EXPECT_TRUE(near(60, 60, {150, 190, 230})) << "the first entry's sky";
    EXPECT_TRUE(near(384, 100, {80, 220, 240})) << "the second entry's crystal";
    EXPECT_TRUE(near(80, 356, {170, 150, 110})) << "the third entry's temple";
    ExpectAsStored(frame, "museum_timeline.png");
    Pads("0 0 stick=72,0\n30 0 stick=0,0\n");
    Frames(40);
    EXPECT_LT(timeline->m_position, -100.0f);
    EXPECT_GT(timeline->m_position, -160.0f) << "5 a frame while held";
}

}   // namespace
