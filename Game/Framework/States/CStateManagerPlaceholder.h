// Placeholder until the queued state machine is built: a state manager that
// knows its name (its owner's), whose case-sensitive CRC is its id.
#pragma once
#include "Framework/Managers/CManagerBase.h"
#include "bKernel/bString.h"

constexpr int STATEMANAGER_NAME_SIZE = 32;

class CStateManager : public CManagerBase {
public:
    explicit CStateManager(const char* name) : CManagerBase(MANAGERTYPE_STATE), m_name()
    {
        bkStringNPrintf(m_name, sizeof m_name, "%s", name);
    }

    char m_name[STATEMANAGER_NAME_SIZE];
};
