// The arcade token: taking it starts the bonus maze its class names, marks
// the level in the token mask (collector card 54 once every level's token is
// taken) and unlocks the level's arcade maze (card 48 once all are), then
// flies to the HUD as fruit kind 5, which counts the level's tokens.
#pragma once
#include <cstdint>

#include "Props/CCollectible.h"

// The arcade maze each level id unlocks (-1 for none).
extern const int8_t g_levelNumToStarwispUnlock[18];

class CPropStarwispCollectible : public CCollectible {
public:
    // The base fix-up; the first pass counts a fruit of kind 5.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The maze started, the use sound, the base's, the level's token and arcade bits, the flight to the HUD.
    void Collected(int reason) override;
};

// The arcade maze the level id unlocks, or -1 (also for an id outside the table).
int StarwispUnlockOfLevel(int levelId);
