// The hero made ready for the fixtures that build him in code: the body as
// his own, his states and the generic ones with their records, and a state
// manager of four slots.
#pragma once
#include "Characters/CPropGulpo.h"
#include "Framework/States/CStateManager.h"
#include "bKernel/heap/bHeap.h"

inline void ReadyHero(CPropGulpo* gulpo, _TBBody* body)
{
    gulpo->fKind = FSIMOBJKIND_BODY;
    gulpo->fBody = body;
    gulpo->fMainBody = reinterpret_cast<_TBBody**>(&gulpo->fBody);
    gulpo->CreateStates();
    gulpo->CreateGenericStates();
    gulpo->InitPhysicsPropertiesForStates();
    gulpo->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(gulpo, "Hero", 4);
}
