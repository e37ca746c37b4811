// The script's hold on destructible props and falling-object managers:
// destroying a prop outright, asking whether it is dead, and switching a
// manager on or off.
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropFallingObject.h"

void DestroyDestructableObject(CFDestroyDestructableObject* parms)
{
    if (auto* prop = ScriptNode<CPropDestructableObject>(parms->fObject)) {
        prop->m_hitPoints = 0;
        prop->DestroyObject();
    }
}

unsigned int IsDestructableObjectDead(CFIsDestructableObjectDead* parms)
{
    auto* prop = ScriptNode<CPropDestructableObject>(parms->fObject);
    return prop && prop->IsDead() ? 1u : 0u;
}

void EnableFallingObjectManager(CFEnableFallingObjectManager* parms)
{
    if (auto* manager = ScriptNode<CFallingObjectManager>(parms->fManager))
        manager->Enable(parms->fEnable != 0 ? 1u : 0u);
}
