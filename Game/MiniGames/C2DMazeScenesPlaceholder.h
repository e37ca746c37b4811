// Placeholder until the 2D maze's intermission and attract screen are built:
// the attract screen shows nothing and starts a game on a Cross press; the
// intermission ends at once.
#pragma once
#include "Framework/Player/CControllers.h"
#include "bInput/bInput.h"

class C2DMazeManager;

class C2DGulpoFrontend {
public:
    explicit C2DGulpoFrontend(C2DMazeManager* manager) : m_pManager(manager) {}
    // 0 when a game starts (Cross pressed), else 1.
    int Update()
    {
        const CControllers* controllers = CControllers::ms_pControllers;
        if (!controllers || !controllers->m_controller.fChannels ||
            CONTROLLERCHANNEL_BUTTONBOTTOM >= controllers->m_controller.fChannelCount)
            return 1;
        const _TBIInputChannel* cross = controllers->m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM];
        return cross && cross->pressed ? 0 : 1;
    }

    C2DMazeManager* m_pManager;
};

class C2DGulpoCoffeeBreak {
public:
    explicit C2DGulpoCoffeeBreak(C2DMazeManager* manager) : m_pManager(manager) {}
    void InitCoffeeBreak() {}
    // 1: the intermission has ended.
    int UpdateCoffeeBreak() { return 1; }

    C2DMazeManager* m_pManager;
};
