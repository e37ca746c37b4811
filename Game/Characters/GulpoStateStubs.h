// The form of a hero state that is not built yet: it keeps its name,
// refuses every request to become current and never finishes, so no pad
// input can leave the hero in one. Every state of the hero is built now;
// the runs that check no frame ends in a stand-in still look for it.
#pragma once
#include "Framework/States/CState.h"

class CGulpoStateStub : public CState {
public:
    explicit CGulpoStateStub(const char* name) : CState(name) {}
    // Refuses to become current: 0.
    int NewStateRespondToStateRequest(CState*, void*) override { return 0; }
    // Never finishes: 0.
    int Update(void*) override { return 0; }
    void LeaveState(void*) override {}
};
