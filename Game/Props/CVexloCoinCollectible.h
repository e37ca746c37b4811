// The coin: a pick-up carrying a glow and rising particles; taken by the
// hero it makes him celebrate (every coin does). Coins count in the fruit
// totals as kind 6.
#pragma once

#include "Props/CHealthCollectible.h"

class CVexloCoinCollectible : public CCarryingCollectible {
public:
    // The last pass: the glow and the particles start; counted as fruit of kind 6.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Counted and shown on the HUD; the hero celebrates and the effects go.
    void Collected(int reason) override;
    // The particles stop and the glow goes.
    void ShowUncollectible(float opacity) override;
    // The particles start again and the glow comes back.
    void FadeBackIn() override;
};
