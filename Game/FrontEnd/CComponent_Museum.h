// The museum's pause screen: the pause device of the level's pause screen
// opened over the museum (whose arcade game and card and timeline galleries
// are played there), with a one-item menu whose quit leaves the arcade game
// back to the museum.
//
// Opening plays the device's "open" (state opening) and pauses the game's
// sound; once played, the menu shows (active). "Start" or "Circle" plays
// "close" (closing) and, once played, the screen closes and sound resumes.
// The screen queues the device's clips on its actor itself and advances
// them by a quarter of a sixtieth of a second each frame.
// The quit item asks the confirm screen (quit question); yes returns the
// arcade game to the museum. Opened by the museum's exit after a card was
// newly collected in a memory-card game (the save-question flag, set after
// the opening's StartPanel), the screen asks whether to save instead (save
// question): the load/save screen saves the checkpoint block (saving) and a
// failed save asks again (save-again question); every end quits the game.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_LoadSave;
class CFrontEnd_Mesh;
class CMenu;

enum EMuseumState : int32_t {
    MUSEUM_IDLE = 0,
    MUSEUM_OPENING = 1,
    MUSEUM_ACTIVE = 3,
    MUSEUM_SAVING = 4,
    MUSEUM_SAVEQUESTION = 5,
    MUSEUM_SAVEAGAIN = 6,
    MUSEUM_QUITQUESTION = 7,
    MUSEUM_CLOSING = 9,
};

// The screen's panels and widgets.
enum : int {
    MUSEUMPANEL_MENU = 2,
    MUSEUMPANEL_DEVICE = 32,
    MUSEUMPANEL_HINTS = 36,
    MUSEUMWIDGET_MENU = 11,
    MUSEUMWIDGET_QUIT = 17,
    MUSEUMWIDGET_DEVICE = 185,
};

// The entries of the title's string table the screen shows.
enum : int {
    MUSEUMENTRY_TITLE = 5,
    MUSEUMENTRY_QUIT = 10,
    MUSEUMENTRY_SAVING = 93,
    MUSEUMENTRY_SAVETITLE = 237,
    MUSEUMENTRY_SAVEQUESTION = 264,
    MUSEUMENTRY_QUITQUESTION = 265,
};

class CComponent_Museum : public CFrontEnd_Component {
public:
    // Screen 3 ("Museum", 1,000 vertices) with the front-end world's sound context.
    explicit CComponent_Museum(CFWorldNode* rootNode = nullptr);
    // Drops the sound context and leaves the manager's table.
    ~CComponent_Museum() override;

    // Binds the widgets and the hint panel, takes the load/save screen and the sounds, hides the panels.
    void Pushed(void* parameter) override;
    // Clears the root game mode's museum flag.
    void PostPop(void*) override;
    // The base update, then the state's step (see the .cpp).
    void Update() override;
    void Render() override;
    // Opens the device over the museum and pauses the game's sound.
    void Start() override;
    // Hides the panels; the level's camera flag back.
    void Stop() override;
    // The load/save screen's end (child 10) or the disc error's (child 15).
    void PostChildUpdate(int child) override;

    int32_t GetState() const { return m_state; }

    CFrontEnd_Mesh* m_pDevice = nullptr;
    CMenu* m_pMenu = nullptr;
    CComponent_LoadSave* m_pLoadSave = nullptr;
    uint32_t m_soundOpen = 0;
    uint32_t m_soundClose = 0;
    uint8_t m_saveQuestion = 0;   // the opening asks whether to save, then quits
    int32_t m_state = MUSEUM_IDLE;

private:
    // The menu back: shown, at its first item and visibly active, hints 202, 203 and the title on.
    void ShowMenu();
    // Shows or hides the screen's panel.
    void ShowPanel(int panel, bool on);
    // The confirm screen opened with the entry's question; the title's entry shown, the menu hidden.
    void Ask(int titleEntry, const char16_t* question, int32_t state);
    // The load/save screen opened as the child, saving the checkpoint block.
    void Save();
    // The game left: faded out and quit.
    void Quit();
    // The confirm screen's answer once it has closed; -1 while it is open.
    static int Answer();
    // Queues the device's clip of that name once, then advances and poses it.
    void QueueDevice(const char* clip);
    // Advances the device's clip by the screen's step and poses it; whether it still plays.
    bool AdvanceDevice();
};
