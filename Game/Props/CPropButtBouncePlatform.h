// A block that the hero drives down (or up) in steps by landing on it in a
// butt bounce: each bounce from above moves it one stage along its travel,
// a stomp sends it straight to the last stage (or back to the first). The
// blocks that name one level counter share their stage through it, so a
// bounce on any of them moves them all. A block slides to its new stage in
// a set time; while it rests it is not dynamic, and a block attached to a
// parent moves under it through its attachment offset.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"

class CECButtBouncePlatform;
class CCounter;

// How steep a bounce must come down on the block.
extern float g_buttBouncePlatformNormalYLimit;

class CPropButtBouncePlatform : public CPropObjectBase {
public:
    // The class's collision reporting before the base; after the first pass the body made a heavy,
    // still platform, its start and the sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update; then the shared stage taken, a slide begun or run.
    void Update() override;
    // A bounce by the hero from above moves the stage; 1 keeps the collision response.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;

    const CECButtBouncePlatform* Class() const;
    // The level counter the class names, or null.
    CCounter* StageCounter() const;

    TBVector m_startPos = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_stage = 0;
    int32_t m_targetStage = 0;
    TBVector m_fromPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_toPos = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_slide = 0.0f;
    int32_t m_sliding = 0;
    SPlatformSounds m_sounds;
    TBVector m_attachOffset = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    // The position of the stage along the travel from the start.
    void StagePosition(int stage, float* position) const;
    bool Attached() const;
};
