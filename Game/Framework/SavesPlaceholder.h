// Placeholder until the memory-card files and high scores are built.
#pragma once

class CMemoryCard {};

class CHighscore {
public:
    void InitHighScores() {}
};
