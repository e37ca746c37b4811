// Placeholder until the room's dot manager is built: a manager that knows its
// room node, whose name CRC is its id.
#pragma once
#include <cstdint>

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
    // Every room's dots.
    static void RenderAllDots() {}

    // The level-wide counters, cleared when a level world is made.
    static inline int32_t ms_MunDotIndex = 0;
    static inline int32_t ms_TotalMunDotsInLevel = 0;
    static inline int32_t ms_ManagerIndex = 0;
    static inline int32_t ms_TotalMunDotsInMaze = 0;

    CFWorldNode* m_pRoom;
};
