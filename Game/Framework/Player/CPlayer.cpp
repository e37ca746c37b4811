// The player's record.
#include "Framework/Player/CPlayer.h"

#include <algorithm>

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CMode_Game.h"

namespace {

// Keeps health, lives and two scores within their limits. The increments and decrements add
// through ClampedSum, and those for health and lives then pass the sum to the Health or Lives
// setter, which applies the real limits. RefreshHud shows the result and does nothing while there
// is no game mode or HUD.
void RefreshHud()
{
    if (CMode_Game::m_pModeGame && CMode_Game::m_pModeGame->m_pHud)
        CMode_Game::m_pModeGame->m_pHud->UpdateHealthAndLives(false);
}

// The sum within [low, high], without overflow on the way.
int32_t ClampedSum(int32_t value, int64_t amount, int32_t low, int32_t high)
{
    return int32_t(std::clamp(int64_t(value) + amount, int64_t(low), int64_t(high)));
}

}   // namespace

CPlayer::CPlayer()
    : m_health(PLAYER_START_HEALTH), m_lives(PLAYER_START_LIVES), m_maxHealth(PLAYER_START_HEALTH), m_score(0),
      m_gameScore(0)
{
}

int CPlayer::Health(int health)
{
    // The lower limit is applied last, so it wins even over a maximum below -1.
    m_health = std::max(std::min(health, m_maxHealth), PLAYER_MIN_HEALTH);
    RefreshHud();
    return m_health;
}

void CPlayer::IncHealth(int amount)
{
    Health(ClampedSum(m_health, amount, INT32_MIN, INT32_MAX));
    RefreshHud();
}

int CPlayer::DecHealth(int amount)
{
    // Widened before negating, because the negative of INT32_MIN does not fit in 32 bits.
    Health(ClampedSum(m_health, -int64_t(amount), INT32_MIN, INT32_MAX));
    RefreshHud();
    return m_health;
}

void CPlayer::IncMaxHealth(int amount)
{
    // Current health stays as it is; SetMaxHealth fills it up.
    m_maxHealth = ClampedSum(m_maxHealth, amount, INT32_MIN, PLAYER_MAX_HEALTH_LIMIT);
    RefreshHud();
}

void CPlayer::SetMaxHealth()
{
    m_health = m_maxHealth;
    RefreshHud();
}

int CPlayer::Lives(int lives)
{
    m_lives = std::clamp(lives, 0, PLAYER_MAX_LIVES);
    RefreshHud();
    return m_lives;
}

void CPlayer::IncLives(int amount)
{
    Lives(ClampedSum(m_lives, amount, INT32_MIN, INT32_MAX));
    RefreshHud();
}

void CPlayer::DecLives(int amount)
{
    Lives(ClampedSum(m_lives, -int64_t(amount), INT32_MIN, INT32_MAX));
    RefreshHud();
}

int CPlayer::SetInitialStartLives(int lives)
{
    if (lives > PLAYER_MAX_LIVES)
        m_lives = PLAYER_MAX_LIVES;
    else if (lives > 0)
        m_lives = lives;
    return m_lives;
}

// Limited only from above, so a negative score is stored unchanged.
int CPlayer::Score(int score) { return m_score = std::min(score, PLAYER_MAX_SCORE); }

int CPlayer::IncScore(int amount) { return m_score = ClampedSum(m_score, amount, INT32_MIN, PLAYER_MAX_SCORE); }

int CPlayer::GameScore(int score) { return m_gameScore = std::min(score, PLAYER_MAX_SCORE); }

int CPlayer::IncGameScore(int amount)
{
    return m_gameScore = ClampedSum(m_gameScore, amount, INT32_MIN, PLAYER_MAX_SCORE);
}
