// The conditions on the state of the game: loading, the current camera,
// conversations, cutscenes, briefing tasks and the mini-games.
#include "Cameras/CCamera.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/ScriptHandlers/fScriptConditions.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CRaceManager.h"

namespace {

// Null while there is no root game mode, and otherwise whatever the mode holds, which may itself
// be null; ConversationIs tests the pointer before it reads the flags.
CConversationManager* Conversations()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pConversationManager : nullptr;
}

// Both maze conditions go through here, so without a game mode or a maze manager they answer 0 and
// not an error.
CMazeManager* Maze()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pMazeManager : nullptr;
}

// Whether the flags have the bit and the CRC is 0 or the conversation's key (kept after its stop).
unsigned int ConversationIs(uint32_t bit, uint32_t crc)
{
    const CConversationManager* manager = Conversations();
    return manager && (manager->m_flags & bit) && (crc == 0 || crc == manager->m_conversationCRC) ? 1 : 0;
}

}   // namespace

// A loaded world is not enough: while a loading screen exists and is not idle the answer stays 0,
// so a script waiting on this does not run on behind the screen. A game without a loading screen
// goes by the world alone.
unsigned int IsLevelLoaded(CFIsLevelLoaded*)
{
    CMode_Game* game = CMode_Game::Get();
    const CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    return level && level->m_loaded == 1 && (!game->m_pLoadingScreen || game->m_pLoadingScreen->IsIdle()) ? 1 : 0;
}

unsigned int IsCurrentCamFollowCam(CFIsCurrentCamFollowCam*)
{
    // The cast gives null both for no current camera and for one of another class, and either
    // answers 0.
    const auto* camera = dynamic_cast<const CCamera*>(fCurrentCamera);
    return camera && camera->m_kind == CAMERAKIND_HINT ? 1 : 0;
}

// A key of 0 in the block asks about whichever conversation is playing; any other key must match
// the manager's current one.
unsigned int IsConversationPlaying(CFIsConversationPlaying* parms)
{
    return ConversationIs(CONVERSATION_PLAYING, parms->fConversation);
}

unsigned int HasConversationJustFinished(CFHasConversationJustFinished* parms)
{
    return ConversationIs(CONVERSATION_JUSTFINISHED, parms->fConversation);
}

unsigned int IsCutsceneFinished(CFIsCutsceneFinished* parms)
{
    const CCutsceneLocator* locator = ScriptNode<CCutsceneLocator>(parms->fLocator);
    // A locator that does not resolve counts as finished, so a script waiting for its end is not
    // held up. A missing game mode or manager, below, answers 0 instead.
    if (!locator)
        return 1;
    CMode_Game* game = CMode_Game::Get();
    const CCutsceneManager* manager = game ? game->m_pCutsceneManager : nullptr;
    // Only the manager's current cutscene can be finished here: once another has taken its place,
    // the answer for this locator is 0, even if it ran to its end before.
    if (!manager || manager->GetCurrentCutsceneID() != locator->GetID())
        return 0;
    const int state = manager->GetCurrentState();
    return state == 0 || state == 9 ? 1 : 0;
}

unsigned int IsBriefingTaskInState(CFIsBriefingTaskInState* parms)
{
    // Without the pause screen every task is in state 0.
    const CMode_Game* game = CMode_Game::Get();
    const auto* status = dynamic_cast<const CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr);
    const int state = status ? status->GetBriefingTaskState(parms->fTask) : 0;
    // Since the fallback state is 0, asking for state 0 without the screen answers 1 and asking
    // for any other state answers 0.
    return state == int32_t(parms->fState) ? 1 : 0;
}

unsigned int HasSyphonMazeBeenWon(CFHasSyphonMazeBeenWon*)
{
    const CMazeManager* maze = Maze();
    return maze && maze->m_won ? 1 : 0;
}

unsigned int IsSyphonMazeRunning(CFIsSyphonMazeRunning*)
{
    const CMazeManager* maze = Maze();
    return maze && maze->m_running ? 1 : 0;
}

unsigned int HasMekkoTargetManagerBeenWon(CFHasMekkoTargetManagerBeenWon* parms)
{
    // A reference to a node of another kind reads as not won, the same as one that did not
    // resolve.
    const CMekkoTargetManager* manager = ScriptNode<CMekkoTargetManager>(parms->fTargetManager);
    return manager && manager->m_won ? 1 : 0;
}

unsigned int HasRaceManagerBeenWon(CFHasRaceManagerBeenWon* parms)
{
    // The rival's beating is the only way into the finished state; a replay leaves it.
    const CRaceManager* race = ScriptNode<CRaceManager>(parms->fRaceManager);
    return race && race->m_state == RACESTATE_FINISHED ? 1 : 0;
}
