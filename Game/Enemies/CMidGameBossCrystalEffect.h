// The crystal that the hero charges to zap a boss. It stands by a rev-roll
// plate: while the hero rev-rolls on the spot on that plate its strength
// grows, its colours shift toward the charged colours and a charge effect and
// loop run; at the class's base strength it activates, glowing with its "on"
// effect and loop, and the hero's rev roll ends. Off the plate the strength
// falls five times as fast. The boss reads the activated flag; its
// vulnerable state deactivates every crystal when it ends. A crystal pillar
// may drive the crystal instead, writing its strength and (de)activating it.
//
// Each crystal writes its colours into a class of its own every frame; the
// crystal effect draws from it. The crystal updates also out of view.
#pragma once
#include <cstdint>

#include "Effects/CCrystalEffect.h"

class CECMidGameBossCrystalEffect;
class CFSoundResource;
class CFWorldNodeEffect;

// The fully charged colours: red, green, blue.
extern const uint8_t g_chargedDeepColour[3];
extern const uint8_t g_chargedColour[3];
extern const uint8_t g_chargedReflectionBoostColour[3];

class CMidGameBossCrystalEffect : public CCrystalEffect {
public:
    CMidGameBossCrystalEffect();
    ~CMidGameBossCrystalEffect() override;
    // The crystal's fix-up, updating also out of view; on pass 0 the sounds, the loaded colours and the effects.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Charging or decaying, the colour blend, then the crystal's update.
    void Update() override;
    // The advanced node's test: never culled for being small.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Lit: the on effect and loop, full strength, the hero's rev roll ended; once.
    void Activate();
    // Unlit (the strength then falls by itself); a crystal pillar parent is told.
    void Deactivate();

    // The node's class as loaded (null when it is not a boss crystal's).
    const CECMidGameBossCrystalEffect* Class() const;

    int32_t m_activated = 0;
    uint8_t m_savedDeepColour[4] = {};
    uint8_t m_savedColour[4] = {};
    uint8_t m_savedReflectionBoostColour[4] = {};
    CFWorldNodeEffect* m_onEffect = nullptr;
    CFWorldNodeEffect* m_chargeEffect = nullptr;
    CFSoundResource* m_onSound = nullptr;
    CFSoundResource* m_chargeSound = nullptr;
    float m_strength = 0.0f;
};
