// The player's record, the game's pad input, rumble and the damage table.
//
// CPlayer holds the session's health, lives and scores within their limits;
// its health and lives setters refresh the HUD's display. CControllers is
// the game's one controller on pad 0: sixteen named channels bound to the
// console pad's controls, two sticks whose magnitude is corrected so that
// the octagonal gate reaches full deflection on the diagonals too, and
// auto-repeat for menus. The root game mode holds one of each by value.
// AddRumble and StopRumble drive pad 0's motor through the rumble option;
// SDamage::GetDamage gives the amount of each cause of damage.
#pragma once
#include <cstdint>

constexpr int32_t PLAYER_START_HEALTH = 3;
constexpr int32_t PLAYER_START_LIVES = 3;
constexpr int32_t PLAYER_MAX_HEALTH_LIMIT = 9;
constexpr int32_t PLAYER_MAX_LIVES = 99;
constexpr int32_t PLAYER_MIN_HEALTH = -1;
constexpr int32_t PLAYER_MAX_SCORE = 10000000;

class CPlayer {
public:
    CPlayer();

    // Health within -1 and the maximum; returns it. Refreshes the HUD.
    int Health(int health);
    int Health() const { return m_health; }
    void IncHealth(int amount);
    // Takes the amount off; the new health, -1 when none is left.
    int DecHealth(int amount);
    // Raises the maximum health, to at most 9.
    void IncMaxHealth(int amount);
    // Health back to the maximum.
    void SetMaxHealth();
    int MaxHealth() const { return m_maxHealth; }
    // Lives within 0 and 99; returns them. Refreshes the HUD.
    int Lives(int lives);
    int Lives() const { return m_lives; }
    void IncLives(int amount);
    void DecLives(int amount);
    // Lives from a start value: 99 above 99, unchanged for 0 or less; no HUD refresh. Returns the lives.
    int SetInitialStartLives(int lives);
    // The level score, at most 10,000,000.
    int Score(int score);
    int Score() const { return m_score; }
    int IncScore(int amount);
    // The game score, at most 10,000,000.
    int GameScore(int score);
    int GameScore() const { return m_gameScore; }
    int IncGameScore(int amount);

    int32_t m_health;
    int32_t m_lives;
    int32_t m_maxHealth;
    int32_t m_score;
    int32_t m_gameScore;
};
