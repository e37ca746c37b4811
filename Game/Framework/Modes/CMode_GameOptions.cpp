// The root game mode's options and unlockables.
#include "Framework/Modes/CMode_Game.h"
#include "bSound/bSound.h"

namespace {

// Fills the options and unlockables with their starting values, sets card bits, and copies the
// unlockables to and from a backup, so that a restore drops whatever was unlocked since the last
// update.
constexpr uint8_t OPTIONS_VOLUMES[3] = {85, 127, 153};

}   // namespace

void CMode_Game::InitGameOptions()
{
    m_options.SetU32(GAMEOPTION_SCREENOFFSETX, 0);
    m_options.SetU32(GAMEOPTION_SCREENOFFSETY, 0);
    m_options.SetU8(GAMEOPTION_ASPECTRATIO, 0);
    for (int i = 0; i < 3; ++i)
        m_options.SetU8(GAMEOPTION_MUSICVOLUME + i, OPTIONS_VOLUMES[i]);
    m_options.SetU8(GAMEOPTION_SOUNDMODE, bsGetSoundMode() == 1 ? 1 : 0);
    m_options.SetU8(GAMEOPTION_BYTE13, 1);
    m_options.SetU8(GAMEOPTION_RUMBLE, 1);
    m_options.SetF32(GAMEOPTION_RUMBLESTRENGTH, 1.0f);
    m_options.SetU8(GAMEOPTION_INVERTCAMERAX, 0);
    m_options.SetU8(GAMEOPTION_INVERTCAMERAY, 0);
    m_options.SetU32(GAMEOPTION_DIFFICULTY, 1);
    // The options file keeps subtitles in one byte; the three after it are 0.
    m_options.Clear(GAMEOPTION_SUBTITLES, 4);
    m_options.SetU8(GAMEOPTION_SUBTITLES, 1);
    m_options.SetU32(GAMEOPTION_WORD3644, 0);
    m_unlockables.Clear(0, 20);
    m_unlockables.SetU32(UNLOCK_LEVELMASK, 1);
    m_unlockables.SetU32(UNLOCK_WORD24, 0);
    m_unlockables.Clear(UNLOCK_BYTES28, 5);
    m_unlockables.SetU32(UNLOCK_TOKENS, 0);
    // Comes last so that the backup holds the starting values just set, and a restore before the
    // next update gives those.
    UpdateUnlockablesBackup();
}

void CMode_Game::UnlockCard(unsigned char n)
{
    if (n >= UNLOCK_CARDCOUNT)
        return;
    // Card 38 is in the second word, 38 / 32 = 1, so 4 bytes on, and is bit 38 % 32 = 6; setting
    // it again changes nothing.
    const int word = UNLOCK_CARDS + 4 * (n / 32);
    m_unlockables.SetU32(word, m_unlockables.U32(word) | 1u << (n % 32));
}

void CMode_Game::RestoreUnlockablesBackup() { m_unlockables = m_unlockablesBackup; }

void CMode_Game::UpdateUnlockablesBackup() { m_unlockablesBackup = m_unlockables; }
