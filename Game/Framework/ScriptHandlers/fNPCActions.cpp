// The non-player character actions: a task completed, and a character's
// conversation with the player started by a script.
#include "Dialogue/CPropNPC.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"

void SetNPCTaskCompleted(CFSetNPCTaskCompleted* parms)
{
    if (auto* task = ScriptNode<CNPCTask>(parms->fTask))
        task->SetTaskCompleted(parms->fCompleted, parms->fMoveOn);
}

void StartNPCConversationWithPlayer(CFStartNPCConversationWithPlayer* parms)
{
    if (auto* npc = ScriptNode<CPropNPC>(parms->fCharacter))
        npc->StartConversationWithPlayer();
}
