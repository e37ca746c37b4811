// Placeholder until the memory-card files and high scores are built.
#pragma once

class CMemoryCard {
public:
    // The description of the next save.
    static void SetLevelName(const char*) {}
};

class CHighscore {
public:
    void InitHighScores() {}
};
