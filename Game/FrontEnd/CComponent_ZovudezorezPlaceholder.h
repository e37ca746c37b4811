// Placeholder until the status screen and its item ring are built: the state
// it reports for a briefing task, and the items taken from the ring. The
// screen keeps no briefing tasks, so every task is in state 0; a removed
// item is only recorded, so that its callers can be read.
#pragma once
#include <cstdint>

class CComponent_Zovudezorez {
public:
    // The task's state (EPSEBriefingTaskState): 0 for every task.
    static int GetBriefingTaskState(unsigned int) { return 0; }
    // Records one item of the collectible type taken from the ring.
    static void RemoveItemFromInventory(int type)
    {
        ms_itemsRemoved++;
        ms_lastItemRemoved = type;
    }

    static inline int32_t ms_itemsRemoved = 0;
    static inline int32_t ms_lastItemRemoved = -1;
};
