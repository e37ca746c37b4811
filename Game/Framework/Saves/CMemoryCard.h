// The game's card files: the three game files (the checkpoint blob) and the
// options file (the root mode's options block with the high scores).
//
// The root game mode owns one object; the load/save screen initialises it
// with itself as the world whose resources it uses, starts one operation
// (load, save, boot check, delete) and polls it each frame. The object drives
// the library's save menu over one of two descriptions and turns the menu's
// text and file callbacks into the screen's status line, button prompts and
// three file slots. During an operation on the options file the four
// messages that have options wording are shown in it.
#pragma once
#include <cstdint>

#include "bDisplay/bFont.h"
#include "gamesave/bSaveMenu.h"

class CComponent_LoadSave;
class CFMode_World;
class CFStringTableResource;
class CFTextureResource;

constexpr int MEMORYCARD_GAME_SIZE = 61632;
constexpr int MEMORYCARD_OPTIONS_SIZE = 3680;
constexpr int MEMORYCARD_LINES = 6;
constexpr int MEMORYCARD_MESSAGES = 8;
constexpr int MEMORYCARD_TITLE_SIZE = 33;   // at most 32 bytes and a terminator

// The string-table entries of the operations' status lines, the file comments and the slots.
enum : int {
    MEMORYCARD_STRING_SAVEOPTIONS = 147,
    MEMORYCARD_STRING_LOADOPTIONS = 148,
    MEMORYCARD_STRING_GAMECOMMENT = 318,   // 318 to 320, one per game file
    MEMORYCARD_STRING_OPTIONSCOMMENT = 321,
    MEMORYCARD_STRING_EMPTYSLOT = 322,
    MEMORYCARD_STRING_DAMAGEDSLOT = 323,
    MEMORYCARD_STRING_LOADGAME = 324,
    MEMORYCARD_STRING_SAVEGAME = 325,
};

// The buttons the save menu drew since the last refresh.
enum : uint8_t {
    MEMORYCARD_DRAWN_STATUS = 1,
    MEMORYCARD_DRAWN_OK = 2,
    MEMORYCARD_DRAWN_CANCEL = 4,
    MEMORYCARD_DRAWN_RETRY = 8,
    MEMORYCARD_DRAWN_YES = 16,
    MEMORYCARD_DRAWN_NO = 32,
};

class CMemoryCard {
public:
    enum EMode : int32_t { MODE_NONE = -1, MODE_LOAD = 0, MODE_SAVE = 1, MODE_BOOTCHECK = 2, MODE_DELETE = 4 };

    // No operation yet (mode -1).
    CMemoryCard();
    // Gives the string table and textures back.
    ~CMemoryCard();
    CMemoryCard(const CMemoryCard&) = delete;
    CMemoryCard& operator=(const CMemoryCard&) = delete;

    // Loads the resources for the world (the load/save screen) and fills both descriptions.
    void Init(CFMode_World* world);
    // The world is going: the resources taken for it are given back.
    void ForgetWorld(CFMode_World* world);
    // Fills the options file's description.
    void InitGameOptions(CFMode_World* world);
    // The menu on the game files: load (mode 0) or save (mode 1).
    void LoadGame(int flags);
    void SaveGame(int flags);
    // The menu on the options file; a save first copies the high scores into the block.
    void LoadGameOptions(int flags);
    void SaveGameOptions(int flags);
    // The boot check (mode 2) on the options file's description.
    void Bootcheck(int flags);
    // The delete mode (4) on the game files.
    void Delete(int flags);
    // One poll with the menu's next and previous inputs; the menu's result
    // (0 running, 1 done, 2 abandoned), also kept as the last poll result.
    int Update(bool confirm, bool cancel);
    // The game files' data and size.
    void SetData(void* data, unsigned int size);
    // The options file's data and size.
    void SetOptionSaveData(void* data, unsigned int size);
    // The description shown with a game file: "END_GAME" once the game is
    // complete, else the name cut to 26 characters.
    void SetLevelName(const char* name, float = 0.0f);
    // Does nothing: the music plays on through card work.
    void SuspendMusic() {}

    // The save menu's callbacks; the context is the card object.
    static int DisplayTextCallback(int line, _TBStringTableString* text, const _TBFontFormatting* format,
                                   int highlight, int polls, void* context);
    static int FileDisplayCallback(EBSaveMenuDisplayReason reason, _TBSaveMenuFileStatus* files, int current,
                                   void* context);
    static bool StatusChangeCallback(int statusClass, void* context);

    _TBFontFormatting m_formats[MEMORYCARD_LINES];
    CFMode_World* m_pWorld = nullptr;
    CFStringTableResource* m_pStringTable = nullptr;
    CFTextureResource* m_pIcon = nullptr;
    CFTextureResource* m_pBanner = nullptr;
    _TBStringTableString* m_messages[MEMORYCARD_MESSAGES] = {};
    int32_t m_lastResult = 2;
    int32_t m_mode = MODE_NONE;

    // The descriptions of the game files and of the options file.
    _TBSaveMenuInfo m_gameInfo{};
    _TBSaveMenuInfo m_optionsInfo{};
    bool m_usingOptions = false;
    uint8_t m_lastCurrentFile = 255;
    uint8_t m_drawn = 0;
    uint8_t m_cardStatus = 0;
    uint32_t m_updates = 0;
    char16_t m_levelName[BGAMESAVE_DESCRIPTION_UNITS] = {};   // the game files' description

private:
    // Steps 1 to 3 of Init on one description: the file prefix, title and comment lines.
    void FillDescription(_TBSaveMenuInfo& info, const char* prefix, char* title, const char* titleKey,
                         int firstComment, int comments);
    // Looks the texts up again: the eight messages, the titles and comments.
    void LookUpTexts();
    // Starts the menu in the mode on a description, with the status line's entry.
    void Start(int mode, bool options, int flags, int statusEntry);
    // Shows the buttons drawn since the last refresh and hides the others.
    void RefreshButtons();
    CComponent_LoadSave* Screen() const;
    void ReleaseResources();
    const char16_t* Text(int index) const;

    char m_gameTitle[MEMORYCARD_TITLE_SIZE] = {};
    char m_optionsTitle[MEMORYCARD_TITLE_SIZE] = {};
    char m_detectID[4] = {'Z', 'R', 'K', '5'};
    int m_detectResult = 0;
};
