// A disc the hero touches to set it spinning for its on time: it spins up,
// adds one to its counter while it spins, spins down and is ready again. It
// can start hidden until a script fades it in, and a script can fade it off
// for good.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CCounter;
class CECTimedCollectible;
class CFSoundResource;
class CFWorldNodeEffect;

// The disc's states.
enum ETimedCollectibleStates : int32_t {
    TIMEDDISC_HIDDEN = 0,
    TIMEDDISC_READY = 1,
    TIMEDDISC_FADEDOFF = 2,
    TIMEDDISC_TOUCHED = 3,
    TIMEDDISC_SPINNING = 4,
    TIMEDDISC_STOPPING = 5,
    TIMEDDISC_SPINNINGDOWN = 6,
};

class CPropTimedCollectible : public CPropObjectBase {
public:
    // Reports collisions.
    CPropTimedCollectible();
    // The base fix-up; the first pass takes the groups, the orientation and the loop; a hidden start.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The glow found once, the base update, the state's step, the spin, the fade and the opacity.
    void Update() override;
    // The hero's touch sets a ready disc off; then the base's.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The base record, then state, time left, opacity and fade speed.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Fades off over the time (at once for 0).
    virtual void FadeOff(float time);
    // A hidden disc fades in over the time (at once for 0), shown and enabled.
    void FadeIn(float time);

    // The class, or null when the node's class is not a timed disc.
    const CECTimedCollectible* Class() const;

    int32_t m_state = TIMEDDISC_READY;
    float m_timeLeft = 0.0f;
    float m_spinAngle = 0.0f;
    float m_spinSpeed = 0.0f;
    float m_opacity = 1.0f;
    float m_fadeSpeed = 0.0f;
    int32_t m_firstUpdate = 1;
    TBQuaternion m_baseOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    CFSoundResource* m_pLoopSound = nullptr;
    CSoundUser m_soundUser;
    CFWorldNodeEffect* m_pGlowEffect = nullptr;

private:
    // The counter the class names, or null.
    CCounter* Counter() const;
};

// The fade speed for a fade over the time: 1 / time, 10000 for a time of 0.
float DiscFadeSpeed(float time);
