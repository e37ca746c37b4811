// A timed challenge over the switches placed as the node's children: once
// every switch child is pressed, the coin children appear as the reward and
// the switches stop reacting; when the challenge time (the collectibles
// manager's) runs out first, the switches are released. The node starts
// waiting and nothing starts it, so as placed it never runs its test.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Nodes/CRefPoint.h"

enum EChallengeState : int32_t {
    CHALLENGE_RUNNING = 0,
    CHALLENGE_WAITING = 1,
    CHALLENGE_COMPLETED = 2,
};

class CChallengeManager : public CRefPoint {
public:
    // Waiting; updated every frame.
    CChallengeManager();
    ~CChallengeManager() override;
    // The engine node's fix-up only.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // While running: completed once every switch is pressed, else waiting with the switches released when
    // the time is out.
    void Update() override;
    // The coins appear over 0.5 s, the switches stop reacting, the completion sound; completed.
    void ChallengeCompleted();
    // Releases every switch child.
    void ResetSwitches();

    CSoundUser m_soundUser;
    int32_t m_state = CHALLENGE_WAITING;
};
