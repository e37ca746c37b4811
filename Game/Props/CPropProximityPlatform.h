// A platform that fades into view while the current player character is
// within a radius of it and fades out again when the character leaves.
// Only its look changes, through its actor's opacity: its body and
// collision stay as the prop base made them. A fade takes a second either
// way, and a reversal midway starts from the opacity reached.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CECProximityPlatform;

// The fade states.
enum EProximityPlatformStates : int32_t {
    PROXIMITY_FADING_OUT = 0,
    PROXIMITY_FADED_OUT = 1,   // for one frame
    PROXIMITY_HIDDEN = 2,
    PROXIMITY_FADING_IN = 3,
    PROXIMITY_SHOWN = 4,
};

// The polling bits the prop drawing reads for a shown proximity platform's lighting.
constexpr uint32_t PROPPOLL_PROXIMITY_SHOWN = 0x18000000;

class CPropProximityPlatform : public CPropObjectBase {
public:
    // The base fix-up; on the first pass the radius squared and the body's collision groups.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then a step of the fade by whether the character is near.
    void Update() override;
    // The state (and, mid-fade, the opacity) alone, without the base record.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    const CECProximityPlatform* Class() const;
    // The actor's opacity, 0 without an actor.
    float Opacity() const;
    // Sets the actor's opacity and the render passes that go with it.
    void SetOpacity(float opacity);

    int32_t m_state = PROXIMITY_FADED_OUT;
    float m_radiusSquared = 0.0f;
    CSoundUser m_soundUser;

private:
    // Whether the current character stands strictly within the radius.
    bool CharacterNear() const;
    // The named one-shot sound at the node (none for a CRC of 0).
    void PlayAt(uint32_t soundCrc);
};
