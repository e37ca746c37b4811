// Placeholder until the checkpoint requests are built: no reset point is
// chosen and no request is served.
#include "Framework/Modes/CMode_Game.h"

void CMode_Game::SetupCheckPointData(bool) {}

void CMode_Game::UpdateCheckpoints() {}
