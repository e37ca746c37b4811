// Placeholder until the HUD is built: a refresh or a return is only counted.
#include "FrontEnd/CComponent_Hud.h"

void CComponent_Hud::UpdateHealthAndLives(bool) { m_healthAndLivesUpdates++; }

void CComponent_Hud::Activate(bool) { m_activations++; }
