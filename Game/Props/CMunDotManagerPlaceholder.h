// Placeholder until the room's dot manager is built: a manager that knows its
// room node, whose name CRC is its id.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CFWorldNode;

class CMunDotManager : public CManagerBase {
public:
    explicit CMunDotManager(CFWorldNode* room) : CManagerBase(MANAGERTYPE_MUNDOT), m_pRoom(room) {}

    CFWorldNode* m_pRoom;
};
