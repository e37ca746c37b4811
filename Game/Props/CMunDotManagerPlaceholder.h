// Placeholder until the room's dot manager is built: a manager that knows its
// room node, whose name CRC is its id.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CFWorldNode;

class CMunDotManager : public CManagerBase {
public:
    explicit CMunDotManager(CFWorldNode* room) : CManagerBase(MANAGERTYPE_MUNDOT), m_pRoom(room) {}
    // Makes the room's dots; 1 when it could.
    int Init() { return 1; }
    void DeInit() {}
    void Update() {}
    // The dots' opaque and translucent passes.
    void Render() {}
    void RenderAlpha() {}

    CFWorldNode* m_pRoom;
};
