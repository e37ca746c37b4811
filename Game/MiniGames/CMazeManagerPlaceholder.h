// Placeholder until the mazes are built: the 3D maze levels' controller,
// counting what it is asked, with its won and running words, and the 2D maze
// game, which never holds the museum back.
#pragma once
#include <cstdint>

// The kind of the running maze level; a level request restarts one of kind 0.
using EPSEMazeType = int32_t;

class CMazeManager {
public:
    void Update() {}
    // Restarts the maze level.
    void RestartMazeLevel(int) { m_restarts++; }
    // Ends the maze: the 3D maze flag of the game clears.
    void EndMunMaze(int);
    // Installs the maze cells of an entry point; starts a maze level of the type.
    void SetMazeArray(void* cells) { m_pCells = cells; }
    void StartLevel(int type) { m_startedType = type; }
    // A dot eaten in the maze at the position: counted.
    void EatMunDot(const float*) { m_dotsEaten++; }
    // A fruit or a power-up of the kind eaten by the maze hero: counted.
    void EatFruit(int kind) { m_fruitEaten++, m_lastEatenKind = kind; }
    void EatPowerUp(int kind) { m_powerUpsEaten++, m_lastEatenKind = kind; }
    // The side of a maze tile, as a test sets it.
    float GetMazeTileSize() const { return m_tileSize; }

    int32_t m_mazeCompleted = 0;   // cleared on a level world's last fix-up pass, as is the next
    int32_t m_mazeType1 = 0;
    EPSEMazeType m_mazeType = 0;
    int32_t m_restarts = 0;
    int32_t m_ends = 0;
    int32_t m_won = 0;
    int32_t m_running = 0;
    void* m_pCells = nullptr;
    int32_t m_startedType = -1;
    int32_t m_dotsEaten = 0;
    int32_t m_score = 0;   // the maze score the HUD's maze counter shows
    int32_t m_lives = 3;   // the maze lives the HUD shows
    float m_tileSize = 0.0f;
    int32_t m_fruitEaten = 0;
    int32_t m_powerUpsEaten = 0;
    int32_t m_lastEatenKind = -1;
};

class C2DMazeManager {
public:
    static bool ShouldAllowZovudezorez() { return true; }
};
