// A treasure chest of power pills: taken, it hands out the pill counts of
// its class, each kind as the HUD and the collectibles manager take it, and
// plays its sound. Its class is not a collectible class, so its pick-up
// settings are the collectible base's defaults, as type 5.
#pragma once
#include "Audio/CSoundUser.h"
#include "Props/CCollectible.h"

class CPropTreasureChestCollectible : public CCollectible {
public:
    // Of type 5 (a classic power pill).
    CPropTreasureChestCollectible();
    // The base's, then the pills of the class and the sound.
    void Collected(int reason) override;

    CSoundUser m_soundUser;
};
