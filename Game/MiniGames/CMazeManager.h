// The 3D maze mini-game's controller. A maze is played inside a level world:
// the hero steps out of the level into a maze sector, becomes the maze runner
// (CPropMazeGulpo), eats the dots and pills of the tile grid (CMazeCellArray),
// is chased by four ghosts (CPropMazeGhost) and by a robot that puts eaten
// dots back (CPropMazeMunDotRobot), takes fruit and power-ups, and wins by
// clearing every dot or loses with his last life.
//
// One manager exists for the whole run, made by the root game mode, which
// calls Update every frame while its maze-running flag is set. StartLevel
// silences the level (music, sound, reverb, speech, conversations) and loads
// the maze sector; the states then run Loading, Entry (the countdown),
// Active, Complete or Lost, high-score entry and saving for the test mazes,
// and Restart (replay or leave); EndMunMaze gives the level back and
// Unloading waits for any sector that was dropped to make room.
//
// Files: CMazeManager.cpp (start, end and the states), CMazeManagerPlay.cpp
// (eating, scoring, fruit, power-ups, ghosts), CMazeManagerGrid.cpp (the
// tile questions of the maze characters and the grid's calls).
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Saves/CHighscore.h"
#include "MiniGames/MazeTypes.h"

class CCamera;
class CFStringTableResource;
class CFWorldNodeEffect;
class CFWorldSector;
class CMazeCellArray;
class CMazeFruitCollectible;
class CMazePowerUp;
class CPropGulpo;
class CPropMazeClassicPowerPellet;
class CPropMazeDashStrip;
class CPropMazeGhost;
class CPropMazeGulpo;
class CPropMazeMunDotRobot;

// The manager's states.
enum EMazeManagerState : int32_t {
    MAZESTATE_LOADING = 0,
    MAZESTATE_UNLOADING = 1,
    MAZESTATE_ENTRY = 2,
    MAZESTATE_ACTIVE = 3,
    MAZESTATE_COMPLETE = 4,
    MAZESTATE_LOST = 5,
    MAZESTATE_RESTART = 6,
    MAZESTATE_HIGHSCOREENTRY = 7,
    MAZESTATE_SAVEHIGHSCORES = 8,
    MAZESTATE_CANCELSAVE = 9,
};

constexpr int MAZE_MAX_FRUIT = 6;
constexpr int MAZE_MAX_POWERUPS = 4;
constexpr int MAZE_MAX_DASHSTRIPS = 16;
constexpr int MAZE_MAX_POWERPILLS = 4;

class CMazeManager : public CRefPoint {
public:
    CMazeManager();
    // Deletes the strips and pills it made.
    ~CMazeManager() override;
    // The current state's handler (not while the status screen shows), then the fade's end.
    void Update() override;

    // ---- start, end and per frame (CMazeManager.cpp)
    // Binds the grid and its characters; null or a node that is no maze cell array binds nothing.
    void SetMazeArray(CFWorldNode* cells);
    // Starts (or restarts) a maze of the type; nothing without a grid.
    void StartLevel(EPSEMazeType type);
    // Ends the maze and gives the level back (only while a maze runs).
    void EndMunMaze(int clearRunningNow);
    // A level was requested while a test maze runs: fade out and replay.
    void RestartMazeLevel(int);
    // Switches the camera set when the options' wide-screen setting changed.
    void UpdateScreen();
    // Writes the normal or wide-screen set into the maze camera; records the choice.
    void SetWideScreen(int on, int activate);
    // Pushes the maze camera and works out both camera sets.
    void SetCameraType(EMazeCameraType type, int instant);
    // Pause or resume the maze's two looping sounds: the runner's power-pill loop and the home portal's hum.
    void PauseMazeSound();
    void UnpauseMazeSound();
    // Deletes every dash strip and pill; zeroes the dots total and the counts.
    void CleanUp();
    // The fresh population of the grid and the fruit and power-up slots.
    void InitMazeAndPickUps();
    void CompleteMazeGame();
    void LoseMazeGame();
    // State 6; types 1 and 2 fade out to leave.
    void TransitToWinState();
    void TransitToLostState();
    // Type 0 only: the score ranks in the level's table; the name entry opened. 1 when it ranks.
    int ProcessHighscore();
    // Always 1.
    int IsServer() const { return 1; }

    // ---- eating and scoring (CMazeManagerPlay.cpp)
    // Adds to the score, refreshing the HUD; with showPopUp the points rise from the hero.
    void AddScore(int points, int showPopUp, int);
    void UpdateScore(int);
    void EatMunDot(const float* position);
    void EatPowerPill();
    void IncreaseMunDotsEaten();
    void EatFruit(int kind);
    void EatPowerUp(int type);
    void PowerUpExpired(int type);
    void PowerPillExpired(int resetChain);
    // The maze hero's running power-up, -1 none.
    int GetGulpoPowerUp() const;
    void GhostEaten(int counts);
    void GhostReturned();
    // 1 when the catch counted.
    int GulpoCaught();
    void Caught();
    void GenerateFruit();
    void GeneratePowerUp();
    void ResetFruit();
    void ResetPowerUps();
    void ResetPowerPills();
    void ResetMunDots();
    void ResetDashStrips();
    void OpenHomePortalEffect(int on);
    void SetNextGhostForRelease();
    // Gives an eaten dot back to the room (counted towards the dots to eat when count).
    void ResetMunDot(int x, int z, int count);
    // The row of ms_timeForFruit for the play time, column 0 for the first two fruits.
    static int FruitSlotForTime(float playTime, int column);

    // ---- the grid (CMazeManagerGrid.cpp); outside the grid: no tile, and writes do nothing
    void GetMazeTilePosition(float* out, int x, int z) const;
    int GetMazeTileType(int x, int z) const;
    int GetMazeTileMunDotIdx(int x, int z) const;
    int GetMazeTileMunDotCollected(int x, int z) const;
    int GetMazeTileDashStripDisabled(int x, int z) const;
    void SetMazeTileMunDotCollected(int x, int z, int value);
    void SetMazeTileDashStripDisabled(int x, int z, int value);
    // The grid's tile size, 0 without a grid.
    float GetMazeTileSize() const;
    int GetMazeMaxTilesX() const;
    int GetMazeMaxTilesZ() const;
    const float* GetMazeFruitGenPos() const;
    // 1 when the position lies within the distance of the tile's centre, measured across the floor (x and z).
    int ReachedDistanceFromTile(const float* position, int x, int z, float distance) const;
    int MovementAllowed(int x, int z, int dir, int gateBound, int gatePass, int restrictedAllowed,
                        int avoidTunnels) const;
    static int DirectionsParallel(int a, int b);
    static int DirectionsOpposite(int a, int b);
    // The grid's calls while it populates.
    int AddMunDot(float* position);
    void AddPowerPill(float* position);
    void AddDashStrip(CPropMazeDashStrip* strip);
    void SetMazeStartPoint(const float* position, int x, int z);
    void SetGhostStartTile(int ghost, int x, int z);
    // The grid is going: forget, without deleting, the pills and strips.
    void NullPowerPills();
    void NullDashStrips();
    // The bound grid is going, and its sector's nodes with it: the grid, its
    // characters, pick-ups, effect, camera and simulation are forgotten.
    void ForgetMaze();

    // The seconds at which each fruit slot shows: first two fruits, later ones.
    static const float ms_timeForFruit[MAZE_MAX_FRUIT][2];

    int32_t m_savedReverbLevel = 0;
    CFWorldNode* m_pMazeSimulation = nullptr;
    CFWorldSector* m_pDroppedSector = nullptr;
    CFStringTableResource* m_pStringTable = nullptr;
    EPSEMazeType m_mazeType = MAZETYPE_HIGHSCORE;
    int32_t m_state = MAZESTATE_LOADING;
    float m_cameraPosition[4] = {};   // the eye
    float m_cameraPositionWide[4] = {};
    float m_cameraOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_cameraOrientationWide[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_startPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_startTile[2] = {};
    int32_t m_ghostStartTiles[MAZEGHOST_COUNT][2] = {};
    int32_t m_currentFruit = -1;
    CMazeFruitCollectible* m_pFruit[MAZE_MAX_FRUIT] = {};
    int32_t m_currentPowerUp = -1;
    CMazePowerUp* m_pPowerUps[MAZE_MAX_POWERUPS] = {};
    CPropMazeDashStrip* m_pDashStrips[MAZE_MAX_DASHSTRIPS] = {};
    CPropMazeClassicPowerPellet* m_pPowerPills[MAZE_MAX_POWERPILLS] = {};
    int32_t m_dashStripCount = 0;
    int32_t m_fruitGenerated = 0;
    float m_timer = 0.0f;
    float m_attackClock = 0.0f;
    int32_t m_fadePending = 0;
    int32_t m_leaveRequested = 0;
    int32_t m_replayRequested = 0;
    int32_t m_noExtras = 0;
    int32_t m_won = 0;       // a level maze was won; cleared only by a level world's last fix-up
    int32_t m_running = 0;   // a level maze runs; cleared by that fix-up too
    int32_t m_firstLoadingFrame = 0;
    int32_t m_wideScreen = 0;
    CFWorldSector* m_pMazeSector = nullptr;
    CMazeCellArray* m_pCells = nullptr;
    CPropMazeGulpo* m_pMazeGulpo = nullptr;
    CPropMazeGhost* m_pGhosts[MAZEGHOST_COUNT] = {};
    CFWorldNodeEffect* m_pHomePortalEffect = nullptr;
    CPropMazeMunDotRobot* m_pMunDotRobot = nullptr;
    int32_t m_ghostRandIndex = 0;
    int32_t m_returnsUntilPowerUp = 4;
    int32_t m_nextGhostToRelease = 0;
    CPropGulpo* m_pOutsideGulpo = nullptr;
    CCamera* m_pMazeCamera = nullptr;
    EMazeCameraType m_cameraType = MAZECAMERA_OVERHEAD;
    int32_t m_completed = 0;
    int32_t m_firstDotIndex = -1;
    int32_t m_collectibleSnapshot[6] = {};
    int32_t m_dotsEaten = 0;
    int32_t m_dotsTotal = 0;
    int32_t m_dotsAtStart = 0;
    int32_t m_powerPillCount = 0;
    float m_timeSinceLastDot = 0.0f;
    int32_t m_lives = 3;
    int32_t m_ghostsEatenInARow = 0;
    int32_t m_score = 0;
    uint32_t m_savedMusicStream = 0;
    uint32_t m_savedEmitterStream = 0;
    float m_savedStreamVolumes[3] = {};
    float m_savedStreamSettings[3] = {};
    SHighscoreQueryResult m_highscoreQuery = {};
    int32_t m_highscorePath = 0;

private:
    void UpdateLoading();
    void UpdateUnloading();
    void UpdateEntry();
    void UpdateActive();
    void UpdateComplete();
    void UpdateLost();
    void UpdateRestart();
    void UpdateHighscoreEntry();
    void UpdateSaveHighscores();
    void UpdateCancelSave();
    // The end of Complete or Lost: high-score entry, or the win or lose transition.
    void EndAttempt(int lost);
    // The current camera placed above the hero, and the end text shown.
    void FollowHeroFromAbove(const char* text);
    // The load/save screen started on the options block.
    void StartHighscoreSave();
    // The normal or wide-screen set written into the camera state (as a position and orientation).
    void PutCameraSet(class CCameraState* state, int wide) const;
    // Sectors of the level: the maze's shown, the others hidden (or the other way round).
    void ShowMazeSector(int inMaze);
    // Plays the saved music again, or stops it.
    void RestoreMusic();
    // A maze pick-up put into the maze sector and room, in play for 10 s.
    void PlaceMazePickUp(class CCollectible* pickUp, float* lifetime);
};
