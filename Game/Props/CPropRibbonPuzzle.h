// A dim disc that lights up when its counter reaches the required count;
// then a ribbon attack switches it on, adding one to the counter itself.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CCounter;
class CECRibbonPuzzle;
class CFSoundResource;
class CFWorldNodeEffect;

// The ribbon puzzle's states.
enum ERibbonPuzzleStates : int32_t {
    RIBBONPUZZLE_IDLE = 0,
    RIBBONPUZZLE_STRUCK = 2,
    RIBBONPUZZLE_ON = 3,
    RIBBONPUZZLE_SWITCHINGOFF = 4,
    RIBBONPUZZLE_OFF = 5,
};

// The opacity of a dim puzzle.
constexpr float RIBBONPUZZLE_DIM = 0.3f;

class CPropRibbonPuzzle : public CPropObjectBase {
public:
    // The base fix-up; the first pass makes the loop sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The glow found once, the base update, the counter watched, the state's step and the fade.
    void Update() override;
    // A ribbon hit (22) strikes a lit puzzle; 0.
    int Damage(SDamage* damage) override;
    // The base record, then state, opacity and fade speed.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;
    // Fades off over the time (at once for 0).
    virtual void FadeOff(float time);

    // The class, or null when the node's class is not a ribbon puzzle.
    const CECRibbonPuzzle* Class() const;

    int32_t m_state = RIBBONPUZZLE_IDLE;
    float m_opacity = RIBBONPUZZLE_DIM;
    float m_fadeSpeed = 0.0f;
    int32_t m_firstUpdate = 1;
    int32_t m_lastSeenCount = -1;
    CFSoundResource* m_pLoopSound = nullptr;
    CSoundUser m_soundUser;
    CFWorldNodeEffect* m_pGlowEffect = nullptr;

private:
    // The counter the class names, or null.
    CCounter* Counter() const;
    // Whether the counter stands at the required count.
    bool Lit() const;
};
