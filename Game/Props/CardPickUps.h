// The pick-ups that unlock collector cards: the collector card itself, and
// the silver statue, whose last in a level unlocks that level's card (and,
// once the thirteen statue cards and card 35 are unlocked, cards 36 and 53).
// A statue is also worth 2,500 points and flies to the HUD as fruit kind 6.
#pragma once
#include <cstdint>

#include "Props/CCollectible.h"

class CBaseWorld;

// The points a statue is worth.
constexpr int STATUE_POINTS = 2500;

class CPropCardCollectible : public CCollectible {
public:
    // Finds the glow template.
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    // The base fix-up; the first pass takes the card number.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The card unlocked (a number of 60 or more unlocks none), the base's, the glow.
    void Collected(int reason) override;

    uint8_t m_cardNumber = 0;
    static CFWorldNode* ms_pCollectionEffect;
};

class CPropGulpoTrophy : public CCollectible {
public:
    // Finds the glow template.
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);
    // The base fix-up; the last pass counts a fruit of kind 6.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the level's card when it was the last; glow, points, pop-up and the flight to the HUD.
    void Collected(int reason) override;

    static CFWorldNode* ms_pCollectionEffect;
};

// The card the level's statues unlock, or -1.
int StatueCardOfLevel(int levelId);
// Whether collector card n is unlocked (false past 59).
bool CardUnlocked(int n);
