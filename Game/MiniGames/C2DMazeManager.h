// The 2D maze arcade game, drawn with screen overlays. The manager is a
// world node whose entity class names the overlays it draws with: the maze
// picture (parent of every sprite it makes), a sprite template, the hero's,
// the four ghosts' and the fruit's sprites, the score, high-score and credit
// texts, and the ready, game-over and attract overlays.
//
// Data flow: the manager owns the hero (C2DGulpo), four ghosts (C2DGhost),
// the attract front end and the intermission. In mode 0 the attract front
// end runs; when it starts a game the manager switches to mode 1 and runs
// the game's states each frame at a fixed step: ready, playing (hero, ghost
// speeds, ghosts, siren, pauses and fright, release and the scatter and
// chase schedule, fruit, pill blink), cleared, level end, intermission and
// game over. Movers live in cell units on the fixed 28 by 31 layout
// (C2DMazeLayout.cpp) and read every rule from the manager; the manager maps
// cells to the maze picture's screen space.
//
// Files: C2DMazeManager.cpp (node life, the view, assets, levels),
// C2DMazeManagerPlay.cpp (the game's states and rules), C2DMazeLayout.cpp
// (layouts and cell geometry), C2DGhost.cpp, C2DGulpo.cpp, and the scenes
// (C2DMazeScenes.h): C2DGulpoFrontend.cpp, C2DGulpoCoffeeBreak.cpp.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Nodes/CRefPoint.h"

class C2DGhost;
class C2DGulpo;
class C2DGulpoCoffeeBreak;
class C2DGulpoFrontend;
class CFSoundResource;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CFWorldNodeTextureOverlay;

constexpr int MAZE2D_COLUMNS = 28;
constexpr int MAZE2D_ROWS = 31;
constexpr int MAZE2D_PICKUPS = 244;   // 240 dots and 4 pills
constexpr int MAZE2D_GHOSTS = 4;
constexpr int MAZE2D_LIVES_ICONS = 3;
constexpr int MAZE2D_FRUIT_ICONS = 7;
constexpr int MAZE2D_TEXT_SIZE = 16;
constexpr int MAZE2D_SPEED_ROWS = 4;
constexpr int MAZE2D_SPEED_COLUMNS = 12;

// The hero's and the pick-ups' layout, and the layout the ghosts steer by.
extern const char* const g_munMap[MAZE2D_ROWS];
extern const char* const s_GhostMunMap[MAZE2D_ROWS];

enum E2DMazeState : int32_t {
    MAZE2D_IDLE = 0,
    MAZE2D_READY = 1,
    MAZE2D_PLAYING = 2,
    MAZE2D_CLEARED = 3,
    MAZE2D_LEVELEND = 4,
    MAZE2D_INTERMISSION = 5,
    MAZE2D_GAMEOVER = 6,
};

enum E2DMazePause : int32_t {
    MAZE2DPAUSE_NONE = 0,
    MAZE2DPAUSE_GHOSTEATEN = 1,
    MAZE2DPAUSE_CAUGHT = 2,
};

// The speed table's columns the game reads.
enum : int {
    SPEEDCOL_HERO = 0,
    SPEEDCOL_HEROFRIGHT = 3,
    SPEEDCOL_GHOST = 6,
    SPEEDCOL_SPEEDUP1 = 7,
    SPEEDCOL_SPEEDUP2 = 8,
    SPEEDCOL_FRIGHTENED = 9,
    SPEEDCOL_TUNNEL = 10,
    SPEEDCOL_EYES = 11,
    SPEEDCOL_HOUSE = 12,   // the fixed 3.75 in the house or leaving it
    SPEEDCOL_ENTER = 13,   // the fixed 7.5 entering the house
};

// A cell of the manager's copy of the layout.
struct S2DMazeCell {
    char c;
    CFWorldNodeTextureOverlay* sprite;
};

// A rectangle of texels of the sprite sheet: left, top, right, bottom.
struct S2DTexelRect {
    int16_t left, top, right, bottom;
};

class C2DMazeManager : public CRefPoint {
public:
    C2DMazeManager();
    // Deletes the movers and scenes; forgets the game flag and the static pointer (when it names this one).
    ~C2DMazeManager() override;
    // The base's, then on the last pass the assets, level 0 and mode 0.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The fixed step, the node's update, then the attract screen (mode 0) or the game (mode 1).
    void Update() override;

    // ---- the view (C2DMazeManager.cpp)
    // Puts the manager's camera in the level's view and narrows the viewport to 90 %.
    void StartMazeGame();
    // The full-screen view and the level's camera again; mode 0, state 0.
    void ReturnToMuseum();
    // Whether the game mode may pause into the museum screen: true without a manager or above ready.
    static bool ShouldAllowZovudezorez();

    // ---- assets and levels (C2DMazeManager.cpp)
    void CreateAssets();
    void InitialiseGame(int level);
    void InitialiseMaze();
    void ResetLevel(int afterDeath);
    void NextRound();
    void GameOver();
    void PrepareDemo();

    // ---- the game (C2DMazeManagerPlay.cpp)
    void UpdateGame();
    // Eats what lies under the hero; the pick-up kind eaten (0 none).
    int CollectPickup(float x, float y);
    void EatenPill();
    // Shows the fruit-score (kind 0) or ghost-score (kind 1) sprite of the table entry at a maze position.
    void SetScoreText(float x, float y, int kind, int index);
    // Sets the shown flag of every sprite under the maze picture; shows the side blanks.
    void ShowMaze(int show);
    void GhostReturned();
    void UpdateFruit();
    void UpdatePowerPills();
    void ControlMonster();
    void ControlMonster2();
    void MonsterSpeedControl();
    // The siren's offset from its sample's rate for the dots remaining.
    static int SirenOffset(int remaining);
    // The ghost-mode flip time of the schedule row at the phase (-1 ends the row; -1 outside the table).
    static float AttackTiming(int speedRow, int phase);
    // Speed of the manager's speed row in the column (columns 12 and 13 the fixed house speeds).
    float Speed(int column) const;

    // ---- cell geometry (C2DMazeLayout.cpp)
    // Cell size and origin from the maze picture's size and centre.
    void SetCellGeometry(float width, float height, float x, float y);
    void MazeToScreen(float x, float y, float* sx, float* sy) const;
    void SetPosition(CFWorldNodeOverlay* overlay, float x, float y) const;
    static int AtCellCentre(const float* position, const float* previous);
    int CanMoveTo(float x, float y, int dx, int dy) const;
    int CollideWithMaze(float* x, float* y, int dx, int dy) const;
    // The hero layout's character at a cell; '/' outside the layout.
    static char MapAt(int column, int row);
    static char GhostMapAt(int column, int row);
    // The cell of a position: (x + 0.5, y + 0.5) truncated toward zero.
    static int CellOf(float v) { return int(v + 0.5f); }
    // Unit steps of the directions 0 up, 1 left, 2 down, 3 right; (0, 0) for others.
    static int DirX(int direction);
    static int DirY(int direction);
    // The sprite cell (u, v) of the 16 by 16 grid on the overlay.
    static void SetSpriteCell(CFWorldNodeTextureOverlay* overlay, int u, int v);

    static C2DMazeManager* ms_pMazeManager;

    static const int s_FruitNum[19];
    static const int s_PickupPoints[11];
    static const int8_t s_PickupUVs[11][2];
    static const S2DTexelRect s_PickupScoreUVs[11];
    static const S2DTexelRect s_GhostScoreUVs[4];
    static const float ms_SpeedTable[MAZE2D_SPEED_ROWS][MAZE2D_SPEED_COLUMNS];
    static const int s_PowerUpTimes[20];
    static const int s_SPartTimes[19][2];
    static const float s_GhostAttackTiming[MAZE2D_SPEED_ROWS][8];
    static const int s_GhostAppearTimes[3][3];

    int32_t m_mode = 0;
    int32_t m_scene = 0;
    CSoundUser m_soundUser;
    C2DGulpoFrontend* m_pFrontend = nullptr;
    C2DGulpoCoffeeBreak* m_pCoffeeBreak = nullptr;
    CFWorldNode* m_pTrigger = nullptr;
    CFWorldNodeOverlay* m_pBackdrop = nullptr;           // node 13
    CFWorldNodeTextureOverlay* m_pMaze = nullptr;        // node 1
    CFWorldNodeStringOverlay* m_pScoreText = nullptr;    // node 9
    CFWorldNodeStringOverlay* m_pHighText = nullptr;     // node 10
    CFWorldNodeOverlay* m_pReady = nullptr;              // node 11
    CFWorldNodeOverlay* m_pGameOverOverlay = nullptr;    // node 12
    CFWorldNodeTextureOverlay* m_pFruit = nullptr;       // node 8
    CFWorldNodeStringOverlay* m_pCreditText = nullptr;   // node 14
    CFWorldNodeTextureOverlay* m_pGhostScore = nullptr;
    CFWorldNodeTextureOverlay* m_pFruitScore = nullptr;
    C2DGulpo* m_pGulpo = nullptr;
    C2DGhost* m_pGhosts[MAZE2D_GHOSTS] = {};
    CFWorldNodeTextureOverlay* m_pLivesIcons[MAZE2D_LIVES_ICONS] = {};
    CFWorldNodeTextureOverlay* m_pFruitIcons[MAZE2D_FRUIT_ICONS] = {};
    CFWorldNode* m_pSideBlanks[2] = {};
    S2DMazeCell* m_pPillCells[4] = {};
    int32_t m_pillCellCount = 0;
    float m_pillBlinkTimer = 0.0f;
    float m_labelBlinkTimer = 0.0f;
    float m_cellWidth = 0.0f, m_cellHeight = 0.0f, m_originX = 0.0f, m_originY = 0.0f;
    int32_t m_fruitShown = 0;
    float m_fruitTimer = 0.0f;
    int32_t m_fruitsThisLevel = 0;
    char16_t m_scoreText[MAZE2D_TEXT_SIZE] = {};
    char16_t m_highText[MAZE2D_TEXT_SIZE] = {};
    int32_t m_shownScore = -1;
    int32_t m_highScore = 0;
    int32_t m_shownLives = -1;
    int32_t m_credits = 1;
    int32_t m_level = 0;
    int32_t m_score = 0;
    int32_t m_lives = 0;
    int32_t m_dotsEaten = 0;
    int32_t m_fruitKind = 0;
    int32_t m_speedRow = 0;
    int32_t m_highestGhostOut = 0;
    float m_releaseLimit = 4.0f;
    float m_frightTime = 0.0f;
    int32_t m_modePhase = 0;
    int32_t m_speedUp1 = 0, m_speedUp2 = 0;
    S2DMazeCell m_cells[MAZE2D_ROWS][MAZE2D_COLUMNS] = {};
    float m_readyTimer = 0.0f;
    float m_levelEndTimer = 0.0f;
    int32_t m_state = MAZE2D_IDLE;
    CFSoundResource* m_pSiren = nullptr;
    CFSoundResource* m_pPelletLoop = nullptr;
    CFSoundResource* m_pEyesLoop = nullptr;
    float m_frameTime = 0.0f;
    int32_t m_ghostMode = 1;
    int32_t m_pauseReason = MAZE2DPAUSE_NONE;
    int32_t m_paused = 0;
    int32_t m_speedUpActive = 0;
    int32_t m_decisionKeys[MAZE2D_GHOSTS] = {};
    float m_releaseTimer = 0.0f, m_modeTimer = 0.0f;
    float m_frightTimer = 0.0f, m_eatPauseTimer = 0.0f, m_fruitScoreTimer = 0.0f, m_deathTimer = 0.0f,
          m_gameOverTimer = 0.0f;
    int32_t m_frightLook = -1;
    int32_t m_randomIndex = 0;
    int32_t m_ghostScores[4] = {200, 400, 800, 1600};
    int32_t m_ghostsEaten = 0;
    int32_t m_demo = 0;
    CFWorldNode* m_pSavedCamera = nullptr;
    bool m_cameraSaved = false;   // a camera was put aside by StartMazeGame
    bool m_assetsMade = false;    // every asset was made: the front end and the game may run

private:
    // Silence outside scenes and the demo.
    bool Audible() const { return !m_scene && !m_demo; }
    // Plays (restarts) or stops a loop; nothing without one.
    static void StartLoop(CFSoundResource* loop);
    static void StopLoop(CFSoundResource* loop);
    void StopLoops();
    // Every pad channel waits for its release.
    static void DebouncePads();
    void ShowLabel(CFWorldNodeOverlay* text, int show);
    void UpdateTexts();
    void SetSirenPitch();
};
