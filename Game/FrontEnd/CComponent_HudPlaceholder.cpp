// Placeholder until the HUD is built: its calls are only counted.
#include "FrontEnd/CComponent_Hud.h"

void CComponent_Hud::UpdateHealthAndLives(bool) { m_healthAndLivesUpdates++; }

void CComponent_Hud::Activate(bool) { m_activations++; }

void CComponent_Hud::DisplaySubtitleText(const char*, float, const uint8_t*) { m_subtitlesShown++; }

void CComponent_Hud::HideSubtitle() { m_subtitlesHidden++; }

void CComponent_Hud::StopLockPuzzle() { m_lockPuzzleStops++; }

void CComponent_Hud::InitFruitDisplay() { m_fruitDisplayInits++; }
