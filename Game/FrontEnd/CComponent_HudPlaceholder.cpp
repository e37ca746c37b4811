// Placeholder until the HUD is built: a refresh is only counted.
#include "FrontEnd/CComponent_Hud.h"

void CComponent_Hud::UpdateHealthAndLives(bool) { m_healthAndLivesUpdates++; }
