// The load/save screen and the card object over a host-folder card: each
// operation driven by scripted pad presses, against the files the card
// folder ends up holding, the texts the screen shows and the root mode's
// flags and blocks.
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "../../Platform/plTestFolder.h"
#include "FrontEndFixtureEnv.h"
#include "HostCardEnv.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_Museum.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "Platform/plCard.h"
#include "bKernel/bEvent.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "gamesave/bGameSave.h"
#include "gamesave/bGameSaveSession.h"

namespace {

constexpr int OPTIONS_FILE_BYTES = 16384;
constexpr int GAME_FILE_BYTES = 73728;

struct LoadSaveScreen : FrontEndFixture {
    plTestFolder card;
    CComponent_LoadSave* screen = nullptr;
    CMemoryCard* memoryCard = nullptr;

    LoadSaveScreen() { worldName = "loadsavefixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        if (HasFatalFailure())
            return;
        plCalendarSetStart(2026, 12, 13, 9, 30, 0);
        StartHostCard(game, card.path(), [this] { Frame(); });
        if (HasFatalFailure())
            return;
        screen = dynamic_cast<CComponent_LoadSave*>(Screen(FRONTEND_LOADSAVE));
        ASSERT_NE(screen, nullptr);
        memoryCard = game->m_pMemoryCard;
        ASSERT_EQ(screen->m_pMemoryCard, memoryCard);
        memoryCard->Init(screen);
        game->InitGameOptions();
        // The master strings stand in as the game's global table.
        CMode_Overlays::m_pStringTable = memoryCard->m_pStringTable;
    }
    void TearDown() override
    {
        CMode_Overlays::m_pStringTable = nullptr;
        EndHostCard(game);
        FrontEndFixture::TearDown();
    }

    // Opens the screen and starts the operation on it.
    void Open(void (CComponent_LoadSave::*operation)())
    {
        manager->StartPanel(FRONTEND_LOADSAVE);
        (screen->*operation)();
    }
    // Presses the button every fourth frame (script frames from now) for a while.
    void Press(const char* button, int presses = 400)
    {
        std::string script;
        for (int k = 0; k < presses; k++)
            script += std::to_string(4 * k + 2) + " 0 buttons=" + button + "\n" + std::to_string(4 * k + 3) +
                      " 0 buttons=\n";
        Pads(script);
    }
    // Runs frames until the operation ends; the screen's result (0 if it never does).
    int RunOperation(int frames = 1600)
    {
        for (int frame = 0; frame < frames && screen->m_operation != LOADSAVE_NONE; frame++)
            Frame();
        return screen->m_operation == LOADSAVE_NONE ? screen->m_result : 0;
    }
    // Saves the blob as a game file of "Zarvos Pit" through the screen,
    // confirming with "Cross"; the screen's result.
    int SaveZarvosPit(std::vector<uint8_t>& blob)
    {
        screen->SetData(blob.data(), unsigned(blob.size()));
        manager->StartPanel(FRONTEND_LOADSAVE);
        memoryCard->SetLevelName("Zarvos Pit");
        screen->SaveGame();
        Press("A");
        return RunOperation();
    }
    // Runs frames until the status text is the master table's text of the key.
    bool RunUntilStatus(const char* key, int frames = 600)
    {
        const std::u16string wanted = Text(key);
        for (int frame = 0; frame < frames; frame++) {
            if (StatusText() == wanted)
                return true;
            if (seen.empty() || seen.back() != StatusText())
                seen.push_back(StatusText());
            Frame();
        }
        return false;
    }
    std::vector<std::u16string> seen;   // the status texts on the way, for a failure's message
    std::string Seen() const
    {
        std::string all;
        for (const std::u16string& text : seen)
            all += std::string(text.begin(), text.end()) + " | ";
        return all;
    }
    std::u16string Text(const char* key) const
    {
        const char16_t* text = memoryCard->m_pStringTable->FindString(key, 0);
        return text ? text : u"";
    }
    static std::u16string TextOf(const CFWorldNodeStringOverlay* overlay)
    {
        return overlay && overlay->fText ? std::u16string(overlay->fText) : std::u16string();
    }
    std::u16string StatusText() const { return TextOf(screen->m_pStatusText); }
    std::string CardFile(const std::string& name) const
    {
        std::stringstream bytes;
        bytes << std::ifstream(card.path() + "/" + name, std::ios::binary).rdbuf();
        return bytes.str();
    }
    static bool Shown(const CMultiStringOverlay* text) { return text && text->m_visible; }

    // The lit pixels (any channel 16 or more) of a shown frame within the
    // rectangle, x0 to x1 and y0 to y1 exclusive: their bounds, the
    // commonest colour (that of the glyphs' wholly covered pixels) and
    // whether all are grey.
    struct SLit {
        int count = 0, left = 512, top = 448, right = -1, bottom = -1;
        std::vector<int> commonest{0, 0, 0};
        bool grey = true;
    };
    static SLit Lit(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1)
    {
        SLit lit;
        std::map<std::vector<int>, int> colours;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const std::vector<int> rgb = Pixel(frame, x, y);
                if (Dark(rgb))
                    continue;
                lit.count++;
                lit.left = std::min(lit.left, x);
                lit.right = std::max(lit.right, x);
                lit.top = std::min(lit.top, y);
                lit.bottom = std::max(lit.bottom, y);
                lit.grey &= rgb[0] == rgb[1] && rgb[1] == rgb[2];
                if (++colours[rgb] > colours[lit.commonest])
                    lit.commonest = rgb;
            }
        return lit;
    }
};

// With an empty card, the boot check passes; the options load then finds no
// file and says so in the options' own words over a cancel prompt, and
// "Circle" ends it with the default options in force and marked as loaded.
TEST_F(LoadSaveScreen, AnEmptyCardPassesTheBootCheckAndTheOptionsLoadFallsBackToTheDefaults)
{
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::BootCheck);
    screen->ForceBackground(LOADSAVE_BOOTCHECK);
    EXPECT_EQ(TextOf(screen->m_pTitle), Text("BOOT_CHECK_MSG"));
    EXPECT_EQ(RunOperation(), LOADSAVE_DONE);
    EXPECT_EQ(memoryCard->m_lastResult, 1);
    for (const auto& file : std::filesystem::directory_iterator(card.path()))
        if (file.path().filename().string()[0] != '.')   // the card's own format record
            ADD_FAILURE() << "the boot check wrote " << file.path();
    EXPECT_FALSE(manager->IsActive(FRONTEND_LOADSAVE));

    game->m_options.SetU8(GAMEOPTION_HIGHSCORES - 1, 0x5a);
    Open(&CComponent_LoadSave::LoadOptions);
    ASSERT_TRUE(RunUntilStatus("MCARD_OPT_LOADNOSAVE")) << Seen();
    for (int frame = 0; frame < 3; frame++)
        Frame();
    EXPECT_TRUE(Shown(screen->m_pPrompts[LOADSAVE_PROMPT_CANCEL]));
    EXPECT_EQ(TextOf(screen->m_pPrompts[LOADSAVE_PROMPT_CANCEL]), Text("MCARD_BUTTON_NOLOAD"));
    EXPECT_FALSE(Shown(screen->m_pPrompts[LOADSAVE_PROMPT_YES]));
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u) << "cleared while the load runs";
    Press("B");
    EXPECT_EQ(RunOperation(), LOADSAVE_FAILED);
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u);
    EXPECT_EQ(game->m_options.U8(GAMEOPTION_HIGHSCORES - 1), 0) << "the defaults";
    EXPECT_FALSE(manager->IsActive(FRONTEND_LOADSAVE));
}

// A mode under the screens that counts its phases, as a level played below
// a card prompt.
class PhaseCounter : public CFMode {
public:
    PhaseCounter() : CFMode("PhaseCounter") { fPollFlags = 0xD0000000; }   // input, update and render
    void Input(int) override { inputs++; }
    void Update() override { updates++; }
    void Render() override { renders++; }
    int inputs = 0, updates = 0, renders = 0;
};

// While a card prompt is up, what lies below it goes on: it is updated and
// drawn every frame, but the pad is the prompt's alone. The mode below gets
// no input phase, and the prompt answers the press.
TEST_F(LoadSaveScreen, APromptTakesThePadButHoldsNothingBelowIt)
{
    auto* below = new ("File", 0, BALLOC_GAME) PhaseCounter;
    feModeStack->Push(below, nullptr);
    feModeStack->fRunActionQueue();
    feModeStack->MoveMode(FMODEMOVE_BOTTOM, below, nullptr);
    feModeStack->fRunActionQueue();
    Frame();
    EXPECT_EQ(below->inputs, 1) << "the pad reaches it while no screen is up";

    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::LoadOptions);
    ASSERT_TRUE(RunUntilStatus("MCARD_OPT_LOADNOSAVE")) << Seen();
    Frame();
    ASSERT_TRUE(Shown(screen->m_pPrompts[LOADSAVE_PROMPT_CANCEL]));
    const int inputs = below->inputs, updates = below->updates, renders = below->renders;
    for (int frame = 0; frame < 10; frame++)
        Frame();
    EXPECT_EQ(below->inputs, inputs) << "the pad is hidden from it";
    EXPECT_EQ(below->updates, updates + 10) << "not held";
    EXPECT_EQ(below->renders, renders + 10) << "still drawn";
    Press("B");
    EXPECT_EQ(RunOperation(), LOADSAVE_FAILED) << "the prompt took the press";
    Frames(2);
    EXPECT_GT(below->inputs, inputs) << "the pad is back once the screen has closed";
}

// The boot's card check without a card waits on its prompt, over whatever
// comes up meanwhile. A level loaded then runs the loading screen, which
// holds the pad off (the prompt sees no "Circle" however often it comes);
// once the loading screen has gone the prompt takes "Circle" ("Cancel") and
// the screen closes.
TEST_F(LoadSaveScreen, TheLoadingScreenHoldsThePadOffTheBootChecksPrompt)
{
    plCardRemove(0);
    Open(&CComponent_LoadSave::BootCheck);
    ASSERT_TRUE(RunUntilStatus("MCARD_CHECKNOCARD")) << Seen();
    CLoadingScreen* loading = game->m_pLoadingScreen;
    loading->Start();
    Press("B", 10);
    for (int frame = 0; frame < 45; frame++) {
        loading->Update();
        Frame();
    }
    EXPECT_EQ(screen->m_operation, LOADSAVE_BOOTCHECK) << "still asking";
    EXPECT_TRUE(manager->IsActive(FRONTEND_LOADSAVE));
    loading->Stop();
    for (int frame = 0; frame < 120 && !loading->IsIdle(); frame++) {
        loading->Update();
        Frame();
    }
    ASSERT_TRUE(loading->IsIdle());
    Press("B");
    EXPECT_EQ(RunOperation(), LOADSAVE_FAILED) << "answered";
    Frames(2);
    EXPECT_FALSE(manager->IsActive(FRONTEND_LOADSAVE));
}

// Saving the options writes the one 16,384-byte file with the high scores of
// the moment of the save; loading it back brings them into the high scores.
TEST_F(LoadSaveScreen, TheOptionsFileCarriesTheHighScoresOfTheMomentOfTheSave)
{
    SHighscoreQueryResult entry{};
    ASSERT_EQ(game->m_pHighscore->QueryHighscore(ELevelNames(3), &entry, 999999), 0);
    std::memcpy(entry.initials, "ZED", 3);
    game->m_pHighscore->SubmitHighscore(ELevelNames(3), &entry);
    game->m_options.SetU8(9, 200);
    // The byte after the tables is the root mode's, not the high scores' table count.
    game->m_options.SetU8(GAMEOPTION_HIGHSCORES + HIGHSCORE_SAVED_SIZE, 99);
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::SaveOptions);
    Press("A");
    EXPECT_EQ(RunOperation(), LOADSAVE_DONE);
    const std::string file = CardFile("OPTZRK5");
    ASSERT_EQ(file.size(), size_t(OPTIONS_FILE_BYTES));
    const size_t data = BGAMESAVE_DATA_OFFSET_ONE_FRAME + BGAMESAVE_INFO_SIZE;
    EXPECT_EQ(uint8_t(file[data + 9]), 200);
    EXPECT_EQ(std::memcmp(file.data() + data + GAMEOPTION_HIGHSCORES, game->m_pHighscore->m_bytes.bytes,
                          HIGHSCORE_SAVED_SIZE),
              0);

    // A default table in memory: the load brings the saved scores back.
    game->m_pHighscore->InitHighScores();
    game->InitGameOptions();
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::LoadOptions);
    Press("A");
    EXPECT_EQ(RunOperation(), LOADSAVE_DONE);
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_LOADSAVEBUSY, 0u);
    EXPECT_EQ(game->m_options.U8(9), 200);
    SLevelHighscore table{};
    ASSERT_TRUE(CHighscore::TableOf(ELevelNames(3), &table));
    EXPECT_EQ(game->m_pHighscore->Score(table, 0), 999999u);
    char initials[4];
    game->m_pHighscore->Initials(table, 0, initials);
    EXPECT_STREQ(initials, "ZED");
    EXPECT_EQ(game->m_pHighscore->m_bytes.U8(HIGHSCORE_SAVED_SIZE), HIGHSCORE_LEVEL_TABLES)
        << "the table count never comes from the file";
}

// The card finds its status lines, file comments and slot texts by their
// place in the master table: an entry added to the table must not move them.
TEST_F(LoadSaveScreen, TheCardsTextsByPlaceAreTheEntriesOfTheirNames)
{
    const std::pair<int, const char*> entries[] = {
        {MEMORYCARD_STRING_SAVEOPTIONS, "CARD_STATUS_SAVEOPTIONS"},
        {MEMORYCARD_STRING_LOADOPTIONS, "CARD_STATUS_LOADOPTIONS"},
        {MEMORYCARD_STRING_GAMECOMMENT, "CARD_COMMENT_A"},
        {MEMORYCARD_STRING_GAMECOMMENT + 1, "CARD_COMMENT_B"},
        {MEMORYCARD_STRING_GAMECOMMENT + 2, "CARD_COMMENT_C"},
        {MEMORYCARD_STRING_OPTIONSCOMMENT, "CARD_COMMENT_OPTIONS"},
        {MEMORYCARD_STRING_EMPTYSLOT, "CARD_SLOT_EMPTY"},
        {MEMORYCARD_STRING_DAMAGEDSLOT, "CARD_SLOT_DAMAGED"},
        {MEMORYCARD_STRING_LOADGAME, "CARD_STATUS_LOADGAME"},
        {MEMORYCARD_STRING_SAVEGAME, "CARD_STATUS_SAVEGAME"},
    };
    for (const auto& [index, key] : entries) {
        ASSERT_FALSE(Text(key).empty()) << key;
        EXPECT_EQ(std::u16string(memoryCard->m_pStringTable->FindStringByIndex(index)), Text(key)) << key;
    }
}

// A game save goes to the first of three files, named by the comment line
// and the time; its description is the level name. Loading then offers the
// saved slot and not the two empty ones.
TEST_F(LoadSaveScreen, AGameSaveFillsTheFirstOfThreeFilesAndLoadingOffersOnlyIt)
{
    std::vector<uint8_t> blob(MEMORYCARD_GAME_SIZE);
    for (size_t i = 0; i < blob.size(); i++)
        blob[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(SaveZarvosPit(blob), LOADSAVE_DONE);
    EXPECT_EQ(CardFile("ZRK5A").size(), size_t(GAME_FILE_BYTES));
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/ZRK5B"));
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_MEMCARDGAME, 0u);

    std::vector<uint8_t> into(MEMORYCARD_GAME_SIZE);
    screen->SetData(into.data(), unsigned(into.size()));
    Open(&CComponent_LoadSave::LoadGame);
    // Until the card object fills the slots.
    const std::u16string comment = Text("CARD_COMMENT_A");
    for (int frame = 0; frame < 600; frame++) {
        if (TextOf(screen->m_pFileMenu->GetOverlayAtIndex(0)).starts_with(comment))
            break;
        Frame();
    }
    const std::u16string first = TextOf(screen->m_pFileMenu->GetOverlayAtIndex(0));
    EXPECT_EQ(first, Text("CARD_COMMENT_A") + u" - 12/13/2026, 09:30");
    EXPECT_EQ(TextOf(screen->m_pDescriptions[0]), u"Zarvos Pit");
    EXPECT_TRUE(screen->m_pFileMenu->GetOverlayAtIndex(0)->IsActive());
    EXPECT_FALSE(screen->m_pFileMenu->GetOverlayAtIndex(1)->IsActive()) << "an empty slot cannot be loaded";
    EXPECT_FALSE(screen->m_pFileMenu->GetOverlayAtIndex(2)->IsActive());
    Press("A");
    EXPECT_EQ(RunOperation(), LOADSAVE_DONE);
    EXPECT_EQ(into, blob);

    // A second save over it, the card pulled while it writes: the first file stays as it was.
    const std::string before = CardFile("ZRK5A");
    std::vector<uint8_t> other(MEMORYCARD_GAME_SIZE, 0x77);
    screen->SetData(other.data(), unsigned(other.size()));
    Open(&CComponent_LoadSave::SaveGame);
    Press("A");
    for (int frame = 0; frame < 1600 && bCurrentGameSaveStatus != BGAMESAVE_SAVEINPROGRESS; frame++)
        Frame();
    ASSERT_EQ(bCurrentGameSaveStatus, BGAMESAVE_SAVEINPROGRESS);
    plCardRemove(0);
    Press("B");
    EXPECT_EQ(RunOperation(), LOADSAVE_FAILED);
    EXPECT_EQ(CardFile("ZRK5A"), before);
}

// A damaged file in the slot list: choosing it shows the damaged save's
// message with its delete, do-not-load and retry prompts, and deleting takes
// the file away.
TEST_F(LoadSaveScreen, ChoosingADamagedSlotOffersToDeleteIt)
{
    std::vector<uint8_t> blob(MEMORYCARD_GAME_SIZE, 0x33);
    ASSERT_EQ(SaveZarvosPit(blob), LOADSAVE_DONE);
    std::string damaged = CardFile("ZRK5A");
    damaged[40] ^= 1;   // a byte of its header
    std::ofstream(card.path() + "/ZRK5A", std::ios::binary | std::ios::trunc) << damaged;

    screen->SetData(blob.data(), unsigned(blob.size()));
    Open(&CComponent_LoadSave::LoadGame);
    const std::u16string damagedSlot = memoryCard->m_pStringTable->FindStringByIndex(MEMORYCARD_STRING_DAMAGEDSLOT);
    const CMultiStringOverlay* slot = screen->m_pFileMenu->GetOverlayAtIndex(0);
    for (int frame = 0; frame < 600 && TextOf(slot) != damagedSlot; frame++)
        Frame();
    ASSERT_EQ(TextOf(slot), damagedSlot);
    Press("A", 1);
    ASSERT_TRUE(RunUntilStatus("MCARD_LOADCORRUPT")) << Seen();
    for (int frame = 0; frame < 3; frame++)
        Frame();
    const std::pair<int, const char*> prompts[] = {{LOADSAVE_PROMPT_OK, "MCARD_BUTTON_DELETE"},
                                                   {LOADSAVE_PROMPT_CANCEL, "MCARD_BUTTON_NOLOAD"},
                                                   {LOADSAVE_PROMPT_RETRY, "MCARD_BUTTON_RETRY"}};
    for (const auto& [prompt, key] : prompts) {
        EXPECT_TRUE(Shown(screen->m_pPrompts[prompt])) << key;
        EXPECT_EQ(TextOf(screen->m_pPrompts[prompt]), Text(key));
    }
    Press("A");
    EXPECT_TRUE(RunUntilStatus("MCARD_DELETEDAMAGEDYN")) << Seen();
    EXPECT_EQ(RunOperation(), LOADSAVE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(card.path() + "/ZRK5A"));
}

// A game save copies the current checkpoint to the level-start one, except
// while the museum's menus are loaded.
TEST_F(LoadSaveScreen, AMuseumSaveKeepsTheLevelStartCheckpoint)
{
    CLoadSave& checkpoints = *game->m_pLoadSave;
    for (const bool museum : {true, false}) {
        std::memset(checkpoints.m_pCurrent, 0x21, size_t(CLoadSave::GetCheckpointDataSize()));
        std::memset(checkpoints.m_pLevelStart, 0x42, size_t(CLoadSave::GetCheckpointDataSize()));
        game->m_gameFlags = museum ? uint32_t(GAMEFLAG_MUSEUM) : 0u;
        screen->SetData(checkpoints.m_pCurrent, unsigned(CLoadSave::GetCheckpointDataSize()));
        Open(&CComponent_LoadSave::SaveGame);
        Press("A");
        ASSERT_EQ(RunOperation(), LOADSAVE_DONE) << museum;
        EXPECT_EQ(uint8_t(checkpoints.m_pLevelStart[100]), museum ? 0x42 : 0x21) << museum;
    }
}

// During an options operation the status line never shows the game files'
// wording of a message that has options wording; the game operations do.
TEST_F(LoadSaveScreen, OptionsOperationsShowTheOptionsWording)
{
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::SaveOptions);
    EXPECT_TRUE(RunUntilStatus("MCARD_OPT_SAVENEWYN")) << Seen();
    Press("B");
    RunOperation();

    std::vector<uint8_t> blob(MEMORYCARD_GAME_SIZE);
    screen->SetData(blob.data(), unsigned(blob.size()));
    Open(&CComponent_LoadSave::LoadGame);
    EXPECT_TRUE(RunUntilStatus("MCARD_LOADNOSAVE")) << Seen();
}

// A prompt the save menu draws at every poll stays shown; one drawn in one
// poll and not in the next is hidden at the second refresh after its last
// draw (the prompts refresh every second poll): within three polls.
TEST_F(LoadSaveScreen, APromptNoLongerDrawnIsGoneWithinTwoPolls)
{
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::SaveOptions);
    ASSERT_TRUE(RunUntilStatus("MCARD_OPT_SAVENEWYN")) << Seen();
    Press("B");
    ASSERT_EQ(RunOperation(), LOADSAVE_FAILED);
    // The menu has ended and draws nothing more: the prompts are drawn by hand.
    _TBStringTableString* yes = memoryCard->m_pStringTable->FindStringTableEntry("MCARD_BUTTON_SAVE", 0);
    ASSERT_NE(yes, nullptr);
    for (int poll = 0; poll < 4; poll++) {
        CMemoryCard::DisplayTextCallback(LOADSAVE_PROMPT_YES, yes, nullptr, 0, 0, memoryCard);
        memoryCard->Update(false, false);
        EXPECT_TRUE(Shown(screen->m_pPrompts[LOADSAVE_PROMPT_YES])) << poll;
    }
    EXPECT_EQ(screen->m_pPrompts[LOADSAVE_PROMPT_YES]->fKey, yes->keyCrc);
    for (int poll = 0; poll < 3; poll++)
        memoryCard->Update(false, false);
    EXPECT_FALSE(Shown(screen->m_pPrompts[LOADSAVE_PROMPT_YES]));
}

// In the museum the file's name is the level the existing save records (its
// world name read within the header's 64 bytes), or the next level's when
// that level was completed; a world no row has gives no name.
TEST_F(LoadSaveScreen, TheMuseumNamesTheSaveAfterTheHeadersLevel)
{
    int museum = -1, named = -1;
    for (int row = 0; row < LEVEL_TABLE_ROWS; row++) {
        if (g_levelInfo[row].m_levelId == 43)
            museum = row;
        if (named < 0 && g_levelInfo[row].m_worldName[0] && g_levelInfo[row + 1].m_worldName[0] &&
            g_levelInfo[row].m_levelId != 43)
            named = row;
    }
    ASSERT_GE(museum, 0);
    ASSERT_GE(named, 0);
    game->m_currentLevelInfo = g_levelInfo[museum];
    char* header = const_cast<char*>(game->m_pLoadSave->GetDataHeader());
    struct Case {
        const char* world;
        char completed;
        std::u16string name;
    };
    auto wide = [](const char* text) {
        char cut[6 + 26 + 1];
        std::snprintf(cut, sizeof cut, "%5.26s", text);
        return std::u16string(cut, cut + std::strlen(cut));
    };
    const Case cases[] = {
        {g_levelInfo[named].m_worldName, 0, wide(g_levelInfo[named].m_shortName)},
        {g_levelInfo[named].m_worldName, 1, wide(g_levelInfo[named + 1].m_shortName)},
        {"NoSuchWorld", 0, u"unchanged"},
    };
    for (const Case& c : cases) {
        memoryCard->SetLevelName("unchanged");
        std::memset(header + CHECKPOINT_LEVELNAME, 'x', CHECKPOINT_LEVELNAME_SIZE);
        std::memcpy(header + CHECKPOINT_LEVELNAME, c.world, std::strlen(c.world) + 1);
        header[CHECKPOINT_ENDOFLEVEL] = c.completed;
        screen->Start();
        EXPECT_EQ(std::u16string(memoryCard->m_levelName), c.name == u"unchanged" ? wide("unchanged") : c.name)
            << c.world << " " << int(c.completed);
    }
    // A header whose name fills all 64 bytes is read within them.
    std::memset(header + CHECKPOINT_LEVELNAME, 'x', CHECKPOINT_LEVELNAME_SIZE);
    memoryCard->SetLevelName("unchanged");
    screen->Start();
    EXPECT_EQ(std::u16string(memoryCard->m_levelName), wide("unchanged"));
}

// The boot check on the screen: the title over the status line's checking
// text, the rest of the screen dark. Overlay space is 640 by 480 about the
// centre, y up, on 512 by 448 pixels: x' = 256 + 0.8 x, y' = 224 - 0.9333 y,
// a text's position its top left. So the title (400 by 30 at -200, 210)
// spans x' 96 to 416 and y' 28 to 56, the status line (440 by 80 at -220,
// 40) x' 80 to 432 and y' 187 to 262; their colour 128 is full white, so
// every lit pixel is grey.
TEST_F(LoadSaveScreen, TheBootCheckLooksAsStored)
{
    screen->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
    Open(&CComponent_LoadSave::BootCheck);
    screen->ForceBackground(LOADSAVE_BOOTCHECK);
    ASSERT_TRUE(RunUntilStatus("MCARD_CHECKING")) << Seen();
    Frame();
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const SLit all = Lit(frame, 0, 0, 512, 448), title = Lit(frame, 96, 28, 416, 56),
               status = Lit(frame, 80, 187, 432, 262);
    EXPECT_GT(title.count, 100);
    EXPECT_GT(status.count, 100);
    EXPECT_EQ(all.count, title.count + status.count) << "nothing lit outside the two texts";
    EXPECT_TRUE(all.grey);
    EXPECT_LE(title.left, 98) << "the title's first letter starts at its left edge";
    EXPECT_LE(status.left, 82);
    EXPECT_LE(status.top, 192) << "and the status line's first row at its top";
    ExpectAsStored(frame, "bootcheck.png");
    RunOperation();
}

// The three-file choice of a game save, with the first slot used and
// chosen, the other two empty. The file menu (at -260, 150) starts at x' 48,
// its items 30 apart, 28 pixels; the chosen item takes the menu's colour
// 255, 255, 0, the others 200 grey, which the text colour's scale (128 is
// full) saturates to white. The used slot's description (at 60, 150: x'
// 304, y' 84) is cyan, 0, 204, 255 at 127 full: saturated to 0, 255, 255,
// times the font's fullest texel, 251 of 255, on its glyphs' inner pixels.
// The status line and the prompts are hidden: nothing is lit below the
// third item.
TEST_F(LoadSaveScreen, TheThreeFileChoiceLooksAsStored)
{
    std::vector<uint8_t> blob(MEMORYCARD_GAME_SIZE, 0x33);
    ASSERT_EQ(SaveZarvosPit(blob), LOADSAVE_DONE);
    Pads("0 0 buttons=\n");
    Open(&CComponent_LoadSave::SaveGame);
    screen->ForceBackground(LOADSAVE_SAVEGAME);
    const std::u16string comment = Text("CARD_COMMENT_A");
    for (int frame = 0; frame < 600; frame++) {
        if (TextOf(screen->m_pFileMenu->GetOverlayAtIndex(0)).starts_with(comment))
            break;
        Frame();
    }
    for (int frame = 0; frame < 30; frame++)
        Frame();
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const SLit chosen = Lit(frame, 0, 110, 300, 138), second = Lit(frame, 0, 138, 300, 166),
               third = Lit(frame, 0, 166, 300, 194), description = Lit(frame, 300, 84, 512, 110);
    for (const SLit* item : {&chosen, &second, &third})
        EXPECT_NEAR(item->left, 48, 1);
    EXPECT_EQ(second.top - chosen.top, 28);
    EXPECT_EQ(third.top - second.top, 28);
    const auto near = [](const std::vector<int>& rgb, int r, int g, int b) {
        return std::abs(rgb[0] - r) <= 2 && std::abs(rgb[1] - g) <= 2 && std::abs(rgb[2] - b) <= 2;
    };
    EXPECT_TRUE(near(chosen.commonest, 255, 255, 0));
    EXPECT_TRUE(second.grey && third.grey);
    EXPECT_TRUE(near(second.commonest, 255, 255, 255));
    EXPECT_NEAR(description.left, 304, 2);
    EXPECT_TRUE(near(description.commonest, 0, 251, 251));
    EXPECT_EQ(Lit(frame, 0, 200, 512, 448).count, 0);
    ExpectAsStored(frame, "filechoice.png");
}

// The museum's menus over the card: the screens of "MuseumMenus".
struct MuseumSave : LoadSaveScreen {
    MuseumSave()
    {
        worldName = "MuseumMenus";
        worldPath = "";
        plainScreen = false;
    }
};

// With a saved game loaded (the game-loaded-or-saved flag) and a card newly
// collected, the museum's exit opens the device and asks to save; "yes"
// saves the checkpoint block into the card folder through the load/save
// screen, and the game quits.
TEST_F(MuseumSave, TheExitAsksSavesIntoTheCardAndQuits)
{
    auto* museum = dynamic_cast<CComponent_Museum*>(Screen(FRONTEND_MUSEUM));
    auto* cards = dynamic_cast<CComponent_CollectorsCards*>(Screen(FRONTEND_COLLECTORCARDS));
    ASSERT_TRUE(museum && cards);
    game->m_gameFlags |= GAMEFLAG_MUSEUM | GAMEFLAG_INGAMEMENUS | GAMEFLAG_MEMCARDGAME;
    game->m_currentLevelInfo.m_levelId = LEVEL_MUSEUM;
    cards->m_newlyCollected = 1;
    memoryCard->SetLevelName("Museum");
    CFLevelComplete exit;
    LevelComplete(&exit);
    feModeStack->fRunActionQueue();
    for (int frame = 0; frame < 40 && museum->GetState() == MUSEUM_OPENING; frame++)
        Frame();   // the device rises first
    for (int frame = 0; frame < 2; frame++)
        Frame();
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVEQUESTION);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n4 0 buttons=A\n6 0 buttons=\n");   // "yes"
    for (int frame = 0; frame < 10; frame++)
        Frame();
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVING);
    ASSERT_TRUE(manager->IsActive(FRONTEND_LOADSAVE));
    Press("A");
    for (int frame = 0; frame < 1600 && museum->GetState() == MUSEUM_SAVING; frame++)
        Frame();
    EXPECT_EQ(screen->m_result, LOADSAVE_DONE);
    EXPECT_EQ(memoryCard->m_lastResult, 1);
    EXPECT_EQ(game->m_gameState, 30) << "quit";
    EXPECT_GT(game->m_fadeState, 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(card.path()))
        files += entry.is_regular_file() && entry.file_size() == GAME_FILE_BYTES;
    EXPECT_EQ(files, 1u) << "one game file in the card folder";
}

}   // namespace
