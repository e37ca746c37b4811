// The conversation action: a scripted conversation between the player's
// character and another, the player placed at a node.
#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"

void StartConversationWithPlayer(CFStartConversationWithPlayer* parms)
{
    CMode_Game* game = CMode_Game::Get();
    CConversationManager* conversations = game ? game->m_pConversationManager : nullptr;
    if (!conversations)
        return;
    // The place's position and orientation, copied: the conversation writes them into the player's transform.
    CFWorldNode* place = parms->fPlace.node;
    CFTransform* transform = place ? place->fTransform : nullptr;
    float position[4], orientation[4];
    if (transform)
        for (int i = 0; i < 4; i++) {
            position[i] = transform->fPosition[i];
            orientation[i] = transform->fOrientation[i];
        }
    conversations->StartConversation(parms->fConversation, ScriptNode<CPropCharacter>(parms->fCharacter),
                                     transform ? position : nullptr, 0,
                                     ScriptNode<CFWorldNodeGroup>(parms->fCameraGroup),
                                     transform ? orientation : nullptr);
}
