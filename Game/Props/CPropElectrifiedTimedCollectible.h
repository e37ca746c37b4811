// An electrified switch: electric damage switches it on for its on time
// (mode 0), or charges it a hundredth a hit towards 5.0 while it loses a
// hundredth every update (mode 1), so that only more than one hit an update
// charges it; fully charged it stays on. While on it adds one to its
// counter. Its actor's texture frame shows the charge.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CCounter;
class CECElectrifiedTimedCollectible;

// The electrified switch's states.
enum EElectrifiedSwitchStates : int32_t {
    ELECSWITCH_OFF = 0,
    ELECSWITCH_HIT = 1,
    ELECSWITCH_ON = 2,
    ELECSWITCH_CHARGING = 3,
    ELECSWITCH_CHARGED = 4,
};

// The charge of a fully charged switch, and what one hit (or update) adds (or takes).
constexpr float ELECTRIFIED_FULL_CHARGE = 5.0f;
constexpr float ELECTRIFIED_CHARGE_STEP = 0.01f;

class CPropElectrifiedTimedCollectible : public CPropObjectBase {
public:
    // The base fix-up, stored with the level's manager; collision groups, then the actor's flag cleared.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then the state's step.
    void Update() override;
    // Electric damage (20 and 21) switches it on or charges it; always 0.
    int Damage(SDamage* damage) override;
    // In charge mode the charge's texture frame, then the base's draw.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Time left, state and charge, then the base record.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // The class, or null when the node's class is not an electrified switch.
    const CECElectrifiedTimedCollectible* Class() const;
    // The class's mode (0 timed, 1 charge), or -1 without the class.
    int Mode() const;

    float m_timeLeft = 0.0f;
    int32_t m_state = ELECSWITCH_OFF;
    float m_charge = 0.0f;

private:
    // The counter the class names, or null.
    CCounter* Counter() const;
    // In charge mode, the actor's texture frame is the charge's whole part.
    void ShowCharge();
    // The actor's flag that animates its textures.
    void SetTextureAnimation(bool on);
};
