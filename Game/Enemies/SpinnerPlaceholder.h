// Placeholder until the spinner enemy is built: what its electricity arc
// reads of it (its actor instance and the node the arc sits at, its
// transform, its poll flags). The real spinner keeps these members.
#pragma once
#include <cstdint>

class CFTransform;
struct _TBActorInstance;
struct _TBActorNodeInstance;

class CSpinner {
public:
    _TBActorInstance* m_pActorInstance = nullptr;
    _TBActorNodeInstance* m_pElectrodeNode = nullptr;
    CFTransform* fTransform = nullptr;
    uint32_t fPollingFlags = 0;
};
