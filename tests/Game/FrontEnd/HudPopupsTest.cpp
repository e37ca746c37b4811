// The HUD's pop-ups over the fixture world "tests\hudfixture": the score
// strings, the combo and chain, the flying pick-up meshes, the fruit icons,
// the letterbox, the subtitle and chat lines with their boxes; and how they
// look.
#include "HudFixtureEnv.h"
#include "HudPopUps.h"

#include <string>

#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CPanel.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"

namespace {

// A string table of one entry, "HUD_COMBO", made in memory and made the overlays' table.
struct ComboTable {
    explicit ComboTable(const std::u16string& combo) : text(combo)
    {
        entry = {nullptr, text.c_str(), uint32_t(text.size()), nullptr, bkStringCRC("HUD_COMBO", 0), nullptr, nullptr, 0};
        hash[entry.keyCrc % 2] = &entry;
        table.strings = &entry;
        table.stringCount = 1;
        table.hash = hash;
        resource = new ("File", 0, BALLOC_GAME) CFStringTableResource(0, "combo");
        resource->fTable = &table;
        CMode_Overlays::m_pStringTable = resource;
    }
    ~ComboTable()
    {
        CMode_Overlays::m_pStringTable = nullptr;
        resource->fTable = nullptr;
        delete resource;
    }
    std::u16string text;
    _TBStringTableString entry = {};
    _TBStringTableString* hash[2] = {};
    _TBStringTable table = {};
    CFStringTableResource* resource = nullptr;
};

struct HudPopups : Hud {
    void SetUp() override
    {
        Hud::SetUp();
        // A level whose current character the chain's end talks to.
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "PopupLevel");
        own = level->m_pCharacterManager;
        level->m_pCharacterManager = characters;
        game->m_pLevelWorld = level;
        Frame();
    }
    void TearDown() override
    {
        game->m_pLevelWorld = nullptr;
        level->m_pCharacterManager = own;
        delete level;
        Hud::TearDown();
    }
    void String(const char16_t* text)
    {
        const float from[2] = {0.0f, 0.0f}, to[2] = {0.0f, 60.0f};
        const uint8_t colour[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
        hud->CreateMovingString(text, from, to, colour, faded, 1.0f);
    }
    int Collected(int type) const { return game->m_pCollectiblesManager->m_collected[type]; }

    CGameMode_World* level = nullptr;
    CCharacterManager* own = nullptr;   // the level's own manager, put back before it goes
};

// Ten strings fly at once, from panel 31; an eleventh is dropped; each goes after its time.
TEST_F(HudPopups, TenScoreStringsFlyAtOnce)
{
    CPanel* always = hud->GetPanel(HUDPANEL_ALWAYS);
    for (const SHudMovingString& record : hud->m_movingStrings) {
        ASSERT_NE(record.node, nullptr);
        EXPECT_EQ(record.node->fParent, always) << "copied under panel 31";
        EXPECT_FALSE(record.node->fFlags & FWORLDNODE_SHOWN);
    }
    for (int i = 0; i < 10; i++)
        String(std::u16string(u"1" + std::u16string(size_t(i), u'0')).c_str());
    String(u"eleventh");
    EXPECT_EQ(HudStringsInFlight(hud), 10);
    EXPECT_FALSE(HudStringInFlight(hud, u"eleventh"));
    Frames(30);
    const CFWorldNodeStringOverlay* first = hud->m_movingStrings[0].node;
    EXPECT_TRUE(first->fFlags & FWORLDNODE_SHOWN);
    EXPECT_NEAR(first->fProperties[FOVERLAYPROP_Y].value, 30.0f, 2.0f) << "halfway up";
    EXPECT_NEAR(first->fProperties[FOVERLAYPROP_SCALEX].value, 1.75f, 0.05f) << "halfway to 2.5";
    Frames(31);
    EXPECT_EQ(HudStringsInFlight(hud), 0);
    EXPECT_FALSE(first->fFlags & FWORLDNODE_SHOWN);
    String(u"again");
    EXPECT_TRUE(HudStringInFlight(hud, u"again")) << "a freed record is taken again";
}

// The entry's first seven characters and the count; longer entries are cut,
// shorter ones padded; the text fades three seconds after it was shown.
TEST_F(HudPopups, TheComboShowsTheEntrysFirstSevenCharactersAndTheCount)
{
    const struct {
        const char16_t* entry;
        const char16_t* shown;
    } cases[] = {
        {u"Combo x", u"Combo x12 "},
        {u"Combo mix", u"Combo m12 "},
        {u"Cmb", u"Cmb    12 "},
        {u"A very long combo text", u"A very 12 "},
    };
    for (const auto& c : cases) {
        const ComboTable table(c.entry);
        hud->ChangeComboValue(12);
        EXPECT_EQ(HudTextOf(hud->m_pComboNode), c.shown);
    }
    const ComboTable table(u"Combo x");
    hud->ChangeComboValue(255);
    EXPECT_EQ(HudTextOf(hud->m_pComboNode), u"Combo x255 ") << "fills the twelve exactly";
    EXPECT_EQ(hud->m_comboTimer, 3.0f);
    EXPECT_EQ(hud->m_pComboNode->fProperties[FOVERLAYPROP_X].value, -202.0f);
    EXPECT_EQ(hud->m_pComboNode->fProperties[FOVERLAYPROP_Y].value, 106.0f);
    Frames(181);
    EXPECT_EQ(hud->m_comboTimer, 0.0f);
    Frames(90);
    EXPECT_NEAR(hud->m_pComboNode->fProperties[FOVERLAYPROP_ALPHA].value * 128.0f, 63.5f, 2.0f) << "fading";
    hud->ResetCombo();
    EXPECT_EQ(hud->m_pComboNode->fProperties[FOVERLAYPROP_ALPHA].value, 0.0f);
}

// A chain runs five seconds and is not extended; at its end the current
// character's combo starts again, except in the maze game.
TEST_F(HudPopups, AChainRunsFiveSecondsAndEndsTheCharactersCombo)
{
    for (bool maze : {false, true}) {
        SCOPED_TRACE(maze);
        game->m_gameFlags = maze ? game->m_gameFlags | GAMEFLAG_MAZE3D : game->m_gameFlags & ~GAMEFLAG_MAZE3D;
        hero->m_comboCount = 4;
        hud->StartChain();
        EXPECT_EQ(hud->m_chainTimer, 5.0f);
        Frames(60);
        hud->StartChain();
        EXPECT_NEAR(hud->m_chainTimer, 4.0f, 0.01f) << "not extended";
        Frames(239);
        EXPECT_EQ(hero->m_comboCount, 4);
        Frames(2);
        EXPECT_EQ(hud->m_chainTimer, 0.0f);
        EXPECT_EQ(hero->m_comboCount, maze ? 4 : 0);
    }
    game->m_gameFlags &= ~GAMEFLAG_MAZE3D;
}

// Copies of the bank's meshes queue (at most 19), leave one every queue
// spacing in order, land halfway through their flight and are counted there,
// a treasure uncounted; flights go on after the queue has emptied.
TEST_F(HudPopups, PickUpMeshesQueueFlyAndLandHalfway)
{
    ASSERT_NE(manager->GetMeshFromObjectBank(COLLECTIBLETYPE_CHROMEPILL), nullptr);
    float from[4] = {0.0f, 0.0f, 0.0f, 1.0f}, to[2] = {200.0f, 100.0f};
    const int before = Collected(COLLECTIBLETYPE_CHROMEPILL);
    hud->CreateMovingMesh(9, from, to, 1.0f, 1.0f, 1);
    EXPECT_EQ(hud->m_queue.count, 0) << "no bank mesh for fruit";
    for (int i = 0; i < 20; i++)
        hud->CreateMovingMesh(i == 1 ? 20 : COLLECTIBLETYPE_CHROMEPILL, from, to, 1.0f, 1.0f, 1);
    EXPECT_EQ(hud->m_queue.count, 19) << "the twentieth dropped";
    EXPECT_EQ(hud->m_queueTimer, 0.0f) << "the first leaves at the next update";
    EXPECT_EQ(hud->m_queue.first->type, COLLECTIBLETYPE_CHROMEPILL);
    CFrontEnd_Mesh* first = hud->m_queue.first->node;
    EXPECT_EQ(first->fWidth, 128.0f);
    EXPECT_EQ(first->fCameraPlacedByOwner, 1);
    EXPECT_FALSE(first->m_visible);
    Frame();
    EXPECT_EQ(hud->m_queue.count, 18);
    EXPECT_EQ(hud->m_flights.count, 1);
    EXPECT_TRUE(first->m_visible);
    EXPECT_FLOAT_EQ(hud->m_flights.first->duration, 0.5f - 1.0f / 60.0f) << "half its flight, less this frame";
    EXPECT_EQ(hud->m_queueTimer, 0.5f);
    // The second, a treasure, leaves half a second later, as the first lands.
    Frames(30);
    EXPECT_EQ(hud->m_flights.count, 1);
    EXPECT_EQ(hud->m_flights.last->type, 20);
    EXPECT_EQ(Collected(COLLECTIBLETYPE_CHROMEPILL), before + 1) << "the first landed as the second left";
    Frames(31);
    EXPECT_EQ(Collected(20), 0) << "a treasure is not counted";
    EXPECT_EQ(Collected(COLLECTIBLETYPE_CHROMEPILL), before + 1);
    // The rest leave and land; the last ones land after the queue has emptied.
    hud->ExpireMovingMeshes();
    Frames(17 * 30 + 2);
    EXPECT_EQ(hud->m_queue.count, 0);
    EXPECT_EQ(hud->m_flights.count, 0);
    EXPECT_EQ(Collected(COLLECTIBLETYPE_CHROMEPILL), before + 18) << "the queued pills but the treasure";
    for (const SHudMovingMesh& slot : hud->m_flightSlots)
        EXPECT_EQ(slot.node, nullptr);
    // A power pill shows on the pill item with its count.
    auto* pills = static_cast<CHud_PowerPill*>(Item(HUDITEM_POWERPILL).controller);
    EXPECT_EQ(pills->m_currentPill, POWERPILL_CHROME);
}

// A mesh leaving the queue while twenty fly waits first in the queue until one lands.
TEST_F(HudPopups, AQueuedMeshWaitsForAFreeFlight)
{
    float from[4] = {0.0f, 0.0f, 0.0f, 1.0f}, to[2] = {200.0f, 100.0f};
    for (int i = 0; i < 19; i++)
        hud->CreateMovingMesh(COLLECTIBLETYPE_ELECTRICPILL, from, to, 10.0f, 1.0f, 0);
    hud->SetMovingQueueSpeed(0.0f);
    Frames(19);
    ASSERT_EQ(hud->m_flights.count, 19);
    hud->CreateMovingMesh(COLLECTIBLETYPE_ELECTRICPILL, from, to, 10.0f, 1.0f, 0);
    hud->CreateMovingMesh(COLLECTIBLETYPE_STOMPPILL, from, to, 10.0f, 1.0f, 0);
    Frames(3);
    EXPECT_EQ(hud->m_flights.count, 20);
    EXPECT_EQ(hud->m_queue.count, 1) << "waiting";
    EXPECT_EQ(hud->m_queue.first->type, COLLECTIBLETYPE_STOMPPILL);
    hud->m_flights.first->running = 1;
    hud->m_flights.first->duration = 0.0f;
    Frames(2);
    EXPECT_EQ(hud->m_queue.count, 0) << "gone once a flight landed";
    EXPECT_EQ(hud->m_flights.count, 20);
}

// A fruit flies its icon to its row for half a second and slides the row in;
// a kind outside 0 to 6 flies nothing; fifteen icons at most.
TEST_F(HudPopups, FruitIconsFlyToTheirRows)
{
    float from[2] = {0.0f, 0.0f};
    auto* rows = static_cast<CHud_Fruit*>(Item(HUDITEM_FRUIT).controller);
    ASSERT_NE(rows, nullptr);
    hud->AddFruitToHUD(9, from, 1.0f);
    EXPECT_EQ(hud->m_movingTextureCount, 0);
    hud->AddFruitToHUD(2, from, 1.0f);
    EXPECT_EQ(hud->m_movingTextureCount, 1);
    EXPECT_EQ(rows->m_rows[2].state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(Item(HUDITEM_FRUIT).shownTime, 5.0f);
    const SHudMovingTexture& icon = hud->m_movingTextures[0];
    EXPECT_EQ(icon.to[0], 216.0f);
    EXPECT_EQ(icon.to[1], 56.0f * 2 - 96.0f);
    EXPECT_EQ(icon.node->fTexture, hud->m_fruitTextures[2]);
    EXPECT_TRUE(icon.node->fFlags & FWORLDNODE_SHOWN);
    Frames(31);
    EXPECT_EQ(hud->m_movingTextureCount, 0);
    EXPECT_FALSE(icon.node->fFlags & FWORLDNODE_SHOWN);
    for (int i = 0; i < 16; i++)
        hud->CreateMovingTexture(i % 7, from, from, 1.0f, 0.0f);
    EXPECT_EQ(hud->m_movingTextureCount, HUD_MOVING_TEXTURES);
    // The left rows' target.
    hud->AddFruitToHUD(6, from, 1.0f);
    EXPECT_EQ(hud->m_movingTextureCount, HUD_MOVING_TEXTURES) << "full";
}

// The game's shutdown ends the HUD before the menus' world: the fruit icons'
// copies, still in the world, no longer point back into the HUD gone.
TEST_F(HudPopups, TheIconsCopiesForgetTheHudThatWentBeforeTheWorld)
{
    CFWorldNode* copies[HUD_MOVING_TEXTURES] = {};
    for (int i = 0; i < HUD_MOVING_TEXTURES; i++) {
        copies[i] = hud->m_movingTextures[i].node;
        ASSERT_NE(copies[i], nullptr);
        ASSERT_NE(copies[i]->fWatcher, nullptr);
    }
    manager->UnloadPanels();
    feModeStack->fRunActionQueue();
    hud = nullptr;
    for (CFWorldNode* copy : copies)
        EXPECT_EQ(copy->fWatcher, nullptr);
}

// The bars: in over a second (the state moves on at the next update, not as
// they arrive), out again; busy until out and still. Out from state 2 leaves 3.
TEST_F(HudPopups, TheLetterboxBarsComeInAndGoOut)
{
    ASSERT_NE(hud->m_pBarTop, nullptr);
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_OUT);
    EXPECT_EQ(hud->m_mainPanelLatch, 1) << "set from the first update on";
    hud->EnableWidescreenBars(true);
    hud->EnableWidescreenBars(true);
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_COMINGIN);
    Frame();
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_IN);
    Frames(60);
    EXPECT_FLOAT_EQ(hud->m_pBarTop->fProperties[FOVERLAYPROP_Y].value, 220.0f);
    EXPECT_FLOAT_EQ(hud->m_pBarBottom->fProperties[FOVERLAYPROP_Y].value, -220.0f);
    EXPECT_NEAR(hud->m_pBarTop->fProperties[FOVERLAYPROP_ALPHA].value * 128.0f, 127.0f, 0.1f);
    EXPECT_EQ(hud->m_barsBusy, 1);
    hud->EnableWidescreenBars(false);
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_GOINGOUT);
    Frame();
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_OUT);
    EXPECT_EQ(hud->m_barsBusy, 1) << "still moving";
    Frames(61);
    EXPECT_EQ(hud->m_barsBusy, 0);
    EXPECT_FLOAT_EQ(hud->m_pBarTop->fProperties[FOVERLAYPROP_Y].value, 284.0f);
    hud->EnableWidescreenBars(false);
    Frames(2);
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_GOINGOUT) << "the state moves only while busy";
    // In the museum the bars never move.
    game->m_gameFlags |= GAMEFLAG_MUSEUM;
    hud->EnableWidescreenBars(true);
    EXPECT_EQ(hud->GetCurrentWidescreenState(), HUDBARS_GOINGOUT);
    float from[2] = {0.0f, 0.0f};
    hud->CreateMovingTexture(0, from, from, 1.0f, 0.0f);
    EXPECT_EQ(hud->m_movingTextureCount, 0) << "no fruit icons in the museum";
    game->m_gameFlags &= ~GAMEFLAG_MUSEUM;
}

// A subtitle while the chat line is up does nothing, not even hiding the
// health item; otherwise it shows for its time with its spacing.
TEST_F(HudPopups, SubtitlesAndTheChatLine)
{
    const TFColour white = {127, 127, 127, 127};
    auto* subtitle = static_cast<CHud_Subtitle*>(Item(HUDITEM_SUBTITLE).controller);
    auto* chat = static_cast<CHud_Vudor*>(Item(HUDITEM_CHAT).controller);
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->m_pText, nullptr);
    const uint32_t key = bkStringCRC("menu_options", 0);
    hud->UpdateHealthAndLives(false);
    ASSERT_EQ(Item(HUDITEM_HEALTHLIVES).state, HUDSLIDE_INREQUESTED);
    Item(HUDITEM_CHAT).state = HUDSLIDE_ON;
    hud->DisplaySubtitleText(subtitle->m_pText->fStringTable, key, white, 2.0f, 1, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(Item(HUDITEM_HEALTHLIVES).state, HUDSLIDE_INREQUESTED) << "not hidden";
    EXPECT_EQ(Item(HUDITEM_SUBTITLE).state, HUDSLIDE_OFF);
    Item(HUDITEM_CHAT).state = HUDSLIDE_OFF;
    hud->DisplaySubtitleText(subtitle->m_pText->fStringTable, key, white, 2.0f, 1, 0.5f, 1.5f, 0.0f);
    EXPECT_EQ(Item(HUDITEM_HEALTHLIVES).state, HUDSLIDE_OUTREQUESTED);
    EXPECT_EQ(Item(HUDITEM_SUBTITLE).state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(Item(HUDITEM_SUBTITLE).stayTime, 2.0f);
    EXPECT_EQ(subtitle->m_pText->fKey, key);
    EXPECT_EQ(subtitle->m_pText->fGlyphScale, hud->m_defaultTextSpacing) << "spacing 0: the default";
    hud->DisplaySubtitleText(subtitle->m_pText->fStringTable, key, white, 2.0f, 1, 0.0f, 1.0f, 1.25f);
    EXPECT_EQ(subtitle->m_pText->fGlyphScale, 1.25f);
    // Unless forced, nothing over a spoken line.
    _TBAudioStream spoken = {};   // never played: only its presence is looked at
    game->m_pSpeechManager->m_pStream = &spoken;
    hud->DisplayVudorText(chat->m_pText->fStringTable, key, white, 3.0f, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(Item(HUDITEM_CHAT).state, HUDSLIDE_OFF);
    game->m_pSpeechManager->m_pStream = nullptr;
    // Subtitles off: no chat line either.
    game->m_subtitlesEnabled = 0;
    hud->DisplayVudorText(chat->m_pText->fStringTable, key, white, 3.0f, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(Item(HUDITEM_CHAT).state, HUDSLIDE_OFF);
    game->m_subtitlesEnabled = 1;
    hud->DisplayVudorText(chat->m_pText->fStringTable, key, white, 3.0f, 0, bkStringCRC("t_icon_chatface", 0), 0.0f,
                          1.0f);
    EXPECT_EQ(Item(HUDITEM_CHAT).state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(Item(HUDITEM_CHAT).stayTime, 3.0f);
    EXPECT_EQ(chat->GetFaceIconCRC(), bkStringCRC("t_icon_chatface", 0));
    Frames(20);
    // The boxes fit their texts: at least 100 by 30, else the text's size and margins.
    const float width = std::max(chat->m_pText->fTextWidth + 30.0f, 100.0f);
    EXPECT_GT(chat->m_pText->fTextWidth, 0.0f) << "laid out";
    EXPECT_FLOAT_EQ(chat->m_pBox->fWidth, width);
    EXPECT_FLOAT_EQ(chat->m_pBox->fHeight, std::max(chat->m_pText->fTextHeight + 16.0f, 30.0f));
    EXPECT_FLOAT_EQ(chat->m_pFace->fProperties[FOVERLAYPROP_X].value, 8.0f - width / 2) << "at the box's left";
    EXPECT_FLOAT_EQ(subtitle->m_pBackground->fWidth, std::max(subtitle->m_pText->fTextWidth + 30.0f, 100.0f));
}

// Score strings rising, the combo, a pill flying in, a fruit icon, the bars
// and the chat box with its face, as drawn. Overlay space maps to the frame
// as x' = 256 + 0.8 x, y' = 224 - 0.9333 y.
TEST_F(HudPopups, ThePopUpsLookAsStored)
{
    const ComboTable table(u"Combo x");
    const TFColour white = {127, 127, 127, 127};
    // A grey backdrop, for the black bars to show on.
    backdrop[0] = backdrop[1] = backdrop[2] = 64;
    hud->EnableWidescreenBars(true);
    Frames(50);   // the bars almost in
    const float at[2] = {-100.0f, -40.0f}, up[2] = {-100.0f, 60.0f};
    const uint8_t colour[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
    hud->CreateMovingString(u"500", at, up, colour, faded, 2.0f);
    hud->ChangeComboValue(3);
    float from[4] = {100.0f, -40.0f, 0.0f, 1.0f};
    hud->AddPowerPillToHUD(COLLECTIBLETYPE_CHROMEPILL, from, 1.0f);
    float fruitFrom[2] = {0.0f, -40.0f};
    hud->AddFruitToHUD(0, fruitFrom, 1.0f);
    auto* chat = static_cast<CHud_Vudor*>(Item(HUDITEM_CHAT).controller);
    hud->DisplayVudorText(chat->m_pText->fStringTable, bkStringCRC("menu_options", 0), white, 5.0f, 1, 0, 0.0f, 1.0f);
    Frames(15);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    // The bars in: the top one's lower edge at y 220 - 44 = 176 (pixel 60), the bottom one's upper at pixel 388.
    EXPECT_TRUE(Dark(Pixel(frame, 256, 4))) << "the top bar";
    EXPECT_TRUE(Dark(Pixel(frame, 256, 444))) << "the bottom bar";
    EXPECT_FALSE(Dark(Pixel(frame, 256, 70))) << "the backdrop below the top bar";
    EXPECT_TRUE(Dark(Pixel(frame, 100, 420))) << "the bottom bar";
    ExpectAsStored(frame, "hudpopups.png");
}

}   // namespace
