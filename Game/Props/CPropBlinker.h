// A solid prop that a playable character makes vanish by touching it: it
// blinks faster and faster, disappears, and after a while fades back in,
// but only once nobody stands in its space. Scripts activate it, deactivate
// it and ask whether it is solid.
//
// States: 0 gone, 1 waiting to appear, 2 fading in, 3 solid, 4 blinking out,
// 5 gone until it may return. With a negative time gone, 4 ends in 0 and
// only ActivateBlinker brings it back.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CECBlinker;

enum EBlinkerState : int32_t {
    BLINKER_GONE = 0,
    BLINKER_WAITING = 1,
    BLINKER_FADINGIN = 2,
    BLINKER_SOLID = 3,
    BLINKER_BLINKINGOUT = 4,
    BLINKER_GONEFORNOW = 5,
};

enum EBlinkerPhase : int32_t {
    BLINKPHASE_PAUSE = 0,   // before the first blink
    BLINKPHASE_BLINKING = 1,
};

// Tunables: the pause before the first blink, the first blink's length,
// each blink's share of the one before, the shortest blink, and the blinks
// before it vanishes (half-way through the last).
extern float g_blinkPause;
extern float g_firstBlinkLength;
extern float g_percentBlinkDec;
extern float g_minBlinkLength;
extern int32_t g_noOfBlinkerBlinks;

// How often a blinker whose space is taken looks again, seconds.
constexpr float BLINKER_RETRY = 0.1f;

class CPropBlinker : public CPropObjectBase {
public:
    // Reports collisions.
    CPropBlinker();
    ~CPropBlinker() override;
    // First pass, after the base: solid, or gone, hidden, not colliding and see-through.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base, then the state's step.
    void Update() override;
    // A touch deactivates it; 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // Culled, through the ghost-object proxy when due, else the prop's own pass.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The base record, then the state, timer, opacity and, blinking out, the phase and the blink.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Brings the blinker back (see the header).
    void ActivateBlinker();
    // Starts it blinking out from states 2 and 3; by, when given, must be a playable character of the
    // class's kind.
    void DeactivateBlinker(CPropObjectBase* by);
    // Whether it is solid.
    bool IsBlinkerOpaque() const { return m_blinkState == BLINKER_SOLID; }
    // Fading in for the class's time, colliding again, with its sound.
    void StartFadeIn();
    // 1 when a playable character's body occupies the blinker's space, else 0.
    int CheckSpaceForCollisions();

    // The actor's opacity, its render passes refreshed; nothing without an actor.
    void SetOpacity(float opacity);
    // The actor's opacity; 1 without an actor.
    float Opacity() const;
    // The class when it is a blinker, else null.
    const CECBlinker* Class() const;

    int32_t m_blinkState = BLINKER_GONE;
    float m_blinkTimer = 0.0f;
    int32_t m_blinkPhase = BLINKPHASE_PAUSE;
    int32_t m_blinkCount = 0;
    float m_blinkLength = 0.0f;
    CSoundUser m_soundUser;

private:
    // Hidden with collisions off.
    void Vanish();
    void PlaySound(uint32_t nameCrc);
};
