// Rumble.
#include "Framework/Player/Rumble.h"

#include "Framework/Modes/CMode_Game.h"
#include "frRuntime/frSchemaFields.h"

namespace {

// Turns a strength and a duration in seconds into a motor effect on pad 0, provided a game mode
// exists and its rumble option is on.
constexpr int RUMBLE_PAD = 0;
constexpr int RUMBLE_MOTOR = 0;
constexpr float RUMBLE_FULL = 32767.0f;
constexpr float RUMBLE_MILLISECONDS = 1000.0f;
constexpr int RUMBLE_ATTACK = -1;
constexpr int RUMBLE_SUSTAIN = 50;
constexpr int RUMBLE_DELAY = 0;

}   // namespace

void AddRumble(int, float strength, float durationSeconds, EBRumbleStyle style)
{
    const CMode_Game* game = CMode_Game::m_pModeGame;
    if (!game || !game->m_options.U8(GAMEOPTION_RUMBLE))
        return;
    const float optionStrength = game->m_options.F32(GAMEOPTION_RUMBLESTRENGTH);
    // Strength 1 with an option strength of 1 gives 32767; nothing here limits a larger product.
    const int amplitude = int(fFloatToInt64(strength * RUMBLE_FULL * optionStrength));
    const int duration = int(fFloatToInt64(durationSeconds * RUMBLE_MILLISECONDS));
    biAddRumbleEffect(RUMBLE_PAD, RUMBLE_MOTOR, amplitude, duration, RUMBLE_ATTACK, RUMBLE_SUSTAIN, RUMBLE_DELAY,
                      style);
}

void StopRumble(int pad) { biStopRumble(pad); }
