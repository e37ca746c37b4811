// Placeholder until conversations and speech are built: their managers,
// registered by type and doing nothing.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CConversationManager : public CManagerBase {
public:
    CConversationManager() : CManagerBase(MANAGERTYPE_CONVERSATION) {}
};

class CSpeechManager : public CManagerBase {
public:
    CSpeechManager() : CManagerBase(MANAGERTYPE_SPEECH) {}
};
