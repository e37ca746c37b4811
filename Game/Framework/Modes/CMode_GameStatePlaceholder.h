// Placeholder until the root game mode keeps them itself: what the game
// worlds and the checkpoint blob read and write of the root mode's state (the
// game flag word, the unlockables block and its backup, the current world and
// the current level's row), kept here in one record.
#pragma once
#include <cstdint>

class CBaseWorld;
class CLoadSave;

// Bits of the game flag word.
enum : uint32_t {
    GAMEFLAG_COMPLETEDGAME = 0x10,
    GAMEFLAG_GAMECOMPLETE = 0x40,
    GAMEFLAG_MEMORYCARDGAME = 0x800,
    GAMEFLAG_LOADINGSAVEDGAME = 0x400000,
    GAMEFLAG_INGAMEMENUS = 0x800000,
};

constexpr int GAME_UNLOCKABLES_SIZE = 64;

struct SGameState {
    uint32_t flags = 0;
    uint8_t unlockables[GAME_UNLOCKABLES_SIZE] = {};
    uint8_t unlockablesBackup[GAME_UNLOCKABLES_SIZE] = {};
    CBaseWorld* currentWorld = nullptr;
    int32_t currentLevel = 0;
    CLoadSave* loadSave = nullptr;
};

// The session's one record.
inline SGameState& GameState()
{
    static SGameState state;
    return state;
}
