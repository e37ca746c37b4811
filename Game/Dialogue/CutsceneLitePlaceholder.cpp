// Placeholder until the light cutscene is built: it keeps its controller
// and ends at its first frame.
#include "Dialogue/CCutsceneManager.h"

void CCutsceneManager::StartLite(CECCutsceneLiteController* controller) { m_pLiteController = controller; }

void CCutsceneManager::UpdateLite(float) { m_pLiteController = nullptr; }
