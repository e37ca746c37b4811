// The credits roll: the end credits drawn in the game's 2D overlay layer.
//
// The root game mode makes one roll and drives it through its states 27 and
// 28. `Init` asks for the package "GameCredits" and the credits music; once
// the package has loaded the roll is ready, and `Start` reads the string
// table "gamecreditsstringtable.str": a header ("TEXTURE_HEADER", "(n)" and n
// picture names), then the credit lines. Each line's side text is a run of
// commands, a letter each with its argument in parentheses:
//
//     g(n)         pause n half-seconds before the next batch (ends the batch)
//     o(x)         the line's horizontal offset
//     c(r,g,b,a)   the line's colour
//     sc() / st()  scrolling / paged display from the next batch on
//     t(n)         the header's picture n;  ts(n) the size of the next picture
//     e()          the end of the roll
//
// Lines are processed in batches on the roll's clock. Scrolling lines and
// pictures rise from y -350 to 350 over 15 seconds and are put away at 345;
// a paged batch is laid out centred and put away when the next batch is due.
// At the end (or on "Cross") the package goes, the music fades over three
// seconds and the game quits to the front end.
#pragma once
#include <cstdint>

class CFPackage;
class CFStringTableResource;
class CFTextureResource;
class COverlay;
class COverlayManager;
class COverlaySet;
class CStringOverlay;
class CTextureOverlay;

constexpr int CREDITS_STRINGS = 30;
constexpr int CREDITS_TEXTURES = 6;

enum ECreditsState : int32_t {
    CREDITS_IDLE = 0,
    CREDITS_LOADING = 1,
    CREDITS_READY = 2,
    CREDITS_ROLLING = 3,
    CREDITS_RELEASING = 4,
    CREDITS_FADING = 5,
};

enum ECreditsMode : int32_t {
    CREDITSMODE_PAGED = 0,
    CREDITSMODE_SCROLLING = 1,
};

class CGameCredits {
public:
    // The 30 text and 6 picture overlays, waiting; idle.
    CGameCredits();
    // The overlays (with their set) and the resources still held.
    ~CGameCredits();

    // Asks for the credits package and music; the overlays go to the manager the first time.
    void Init(COverlayManager* manager);
    // One frame of the roll's state.
    void Update();
    // Reads the header and starts the clock and the music; only when ready.
    void Start();
    // Ends the roll (fade 1: the screen fades down first); the package is released.
    void Stop(int fade);

    // Processes lines from the current one until a batch ends.
    void ProcessStrings();
    // Reads one line's commands; 1 when the batch goes on, 0 when it ends.
    int ProcessCommands(const char* commands);
    // Reads the header and registers its pictures; the current line is the first credit line.
    void ProcessCreditsHeader();
    // Shows the header's picture on the next picture overlay.
    void CreateTexture(int8_t index);
    // Puts away the text overlays that have finished.
    void ResetFinishedStrings();
    // Puts away the picture overlays that have finished.
    void ResetFinishedTextures();
    // The next text overlay index after i, round the 30.
    static int8_t IncrementListIndex(int8_t i);
    // The next picture overlay index after i, round the 6.
    static int8_t IncrementTextureIndex(int8_t i);
    // The overlay layer is going: the set leaves its ring (this roll deletes it).
    void OverlayManagerClosing();

    float m_creditsTime = 0.0f;
    CFTextureResource* m_pTextureResources[CREDITS_TEXTURES] = {};
    int32_t m_textureCount = 0;
    COverlaySet* m_pCreditsOverlaySet = nullptr;
    COverlayManager* m_pManager = nullptr;
    CStringOverlay* m_pStringOverlays[CREDITS_STRINGS] = {};
    CTextureOverlay* m_pTextureOverlays[CREDITS_TEXTURES] = {};
    CFStringTableResource* m_pStringTable = nullptr;
    int32_t m_currentLine = -1;   // table index of the next line; -1: none
    float m_nextEventTime = 0.0f;
    float m_lineOffsetX = 0.0f;
    int32_t m_pendingTexture = -1;
    int32_t m_textureSizeX = -1;
    int32_t m_textureSizeY = -1;
    float m_lineColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t m_showLine = 0;
    uint8_t m_endRequested = 0;
    CFPackage* m_pCreditsPackage = nullptr;
    int32_t m_creditsState = CREDITS_IDLE;
    int32_t m_currentMode = CREDITSMODE_PAGED;
    int32_t m_requestedMode = CREDITSMODE_PAGED;
    int8_t m_stringsInFlight = 0;
    int8_t m_pageLineCount = 0;
    int8_t m_nextStringOverlay = 0;
    int8_t m_oldestStringOverlay = 0;
    int8_t m_nextTextureOverlay = 0;
    int8_t m_oldestTextureOverlay = 0;
    int8_t m_texturesInFlight = 0;
    float m_fadeTimer = 0.0f;
    uint8_t m_overlaysAdded = 0;

private:
    // Gives back the string table and the pictures; the picture overlays forget them.
    void ReleaseResources();
    // The line's 8-bit command text (empty when none), or null past the table.
    const char* LineCommands(int line) const;
};
