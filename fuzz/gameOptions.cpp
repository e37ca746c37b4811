// The options file's contents: the input is the options block a load hands
// the game (cut, or padded with zeros, to its 3,680 bytes), put into force as
// after a successful load: the high-score tables taken from it and read as
// their screen and the game's queries read them (every row's initials and
// score, a score submitted to every table), the options screen's update
// (volumes, sound mode, switches, subtitles, aspect, the picture's position),
// the rumble at the block's strength, the lives a new game starts with, and
// the block made ready for a save again.
#include <algorithm>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "bKernel/heap/bHeap.h"
#include "fuzzRuntime.h"
#include "fuzzSupport.h"
#include "gamesave/bGameSaveSession.h"

namespace {

struct Game {
    CMode_Game* game;
    CComponent_GameOptions* screen;

    Game()
    {
        fzStartRuntime();
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        screen = new ("File", 0, BALLOC_GAME) CComponent_GameOptions(nullptr);
        screen->Fixup();
    }
};

// Every table's rows as the high-score screen shows them, then a score
// entered into each as the end of a level enters it.
void ReadAndEnterScores(CHighscore& scores)
{
    volatile size_t sum = 0;
    for (int level = -1; level <= HIGHSCORE_GLOBAL_LEVEL + 1; level++) {
        SLevelHighscore table{};
        if (!CHighscore::TableOf(ELevelNames(level), &table))
            continue;
        for (int row = 0; row < HIGHSCORE_ENTRIES; row++) {
            char initials[4];
            scores.Initials(table, row, initials);
            sum = sum + fzTouch(initials) + scores.Score(table, row);
        }
        sum = sum + scores.Changed(table);
        SHighscoreQueryResult entry{};
        if (scores.QueryHighscore(ELevelNames(level), &entry, scores.Score(table, HIGHSCORE_ENTRIES / 2) + 1) >= 0) {
            std::memcpy(entry.initials, "FUZ", 3);
            scores.SubmitHighscore(ELevelNames(level), &entry);
        }
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    static Game fixture;
    CMode_Game& game = *fixture.game;
    fzHeapCheck heap;
    std::memset(game.m_options.bytes, 0, GAMEOPTIONS_SIZE);
    std::memcpy(game.m_options.bytes, data, std::min(size, size_t(GAMEOPTIONS_SIZE)));
    std::memcpy(game.m_pHighscore->m_bytes.bytes, game.m_options.bytes + GAMEOPTION_HIGHSCORES, HIGHSCORE_SAVED_SIZE);
    ReadAndEnterScores(*game.m_pHighscore);
    fixture.screen->UpdateGameOptions();
    AddRumble(0, 1.0f, 0.5f, BRUMBLESTYLE_STEADY);
    StopRumble(0);
    game.m_player.SetInitialStartLives(game.m_options.U32(GAMEOPTION_DIFFICULTY) == 0 ? 6 : 3);
    // A save copies the tables back into the block first.
    game.m_pMemoryCard->SetOptionSaveData(game.m_options.bytes, GAMEOPTIONS_SIZE);
    game.m_pMemoryCard->SaveGameOptions(0);
    biGameSaveEnd();
    return 0;
}
