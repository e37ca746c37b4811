// Placeholder until the status screen is built: the state it reports for a
// briefing task. The screen keeps no briefing tasks, so every task is in
// state 0.
#pragma once

class CComponent_Zovudezorez {
public:
    // The task's state (EPSEBriefingTaskState): 0 for every task.
    static int GetBriefingTaskState(unsigned int) { return 0; }
};
