// The script actions on cutscenes and movies: starting a cutscene at its
// locator or a light cutscene by its controller class, the cuts and the
// showing of the member whose action list runs, and a full-screen movie,
// which plays to its end before the action returns.
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Movies.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"

namespace {

CCutsceneManager* Cutscenes()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCutsceneManager : nullptr;
}

}   // namespace

void PlayCutscene(CFPlayCutscene* parms)
{
    CCutsceneManager* cutscenes = Cutscenes();
    if (auto* locator = ScriptNode<CCutsceneLocator>(parms->fLocator); cutscenes && locator)
        cutscenes->Start(locator->GetID());
}

void PlayCutsceneLite(CFPlayCutsceneLite* parms)
{
    CCutsceneManager* cutscenes = Cutscenes();
    CFWorldNode* node = parms->fController.node;
    auto* controller = node ? dynamic_cast<CECCutsceneLiteController*>(node->fEntityClass) : nullptr;
    if (cutscenes && controller)
        cutscenes->StartLite(controller);
}

void StartCutsceneCut(CFStartCutsceneCut*)
{
    if (CCutsceneManager* cutscenes = Cutscenes())
        cutscenes->StartCut();
}

void EndCutsceneCut(CFEndCutsceneCut*)
{
    if (CCutsceneManager* cutscenes = Cutscenes())
        cutscenes->EndCut();
}

void ShowCutsceneActor(CFShowCutsceneActor* parms)
{
    if (CCutsceneManager* cutscenes = Cutscenes())
        cutscenes->ShowCutsceneActor(parms->fShow);
}

// Skippable, with the world's sectors kept.
void PlayVideo(CFPlayVideo* parms) { PlayVideo(parms->fMovie, true, false, 0, 1); }
