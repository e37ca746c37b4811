// The hero's own states that are not built yet: each keeps its name and the
// fields the hero reads (left at zero), refuses every request to become
// current and never finishes, so no pad input can leave the hero in one of
// them. They are replaced one by one as the states are built.
#pragma once
#include <cstdint>

#include "Characters/GulpoStates.h"
#include "Framework/States/CState.h"

class CMunDotSpline;

class CGulpoStateStub : public CState {
public:
    explicit CGulpoStateStub(const char* name) : CState(name) {}
    // Refuses to become current: 0.
    int NewStateRespondToStateRequest(CState*, void*) override { return 0; }
    // Never finishes: 0.
    int Update(void*) override { return 0; }
    void LeaveState(void*) override {}
};

class CGulpoStateFollowMunChain : public CGulpoStateStub {
public:
    CGulpoStateFollowMunChain() : CGulpoStateStub("CGulpoStateFollowMunChain") {}
    CMunDotSpline* m_pSpline = nullptr;
};
