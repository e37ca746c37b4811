// A plain key: a carried glow and particles that go when it is taken. The
// fifth key of its type taken in a level makes the hero celebrate (only the
// hero: another current character does not) and switches the level's
// "hint key" node off.
#pragma once
#include "Props/CHealthCollectible.h"

// The keys of a type that complete a level's set.
constexpr int KEYS_FOR_CELEBRATION = 5;

class CKeyCollectible : public CCarryingCollectible {
public:
    // The base fix-up; the last pass starts the glow and particles.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the carried effects go; the fifth key celebrates.
    void Collected(int reason) override;
};
