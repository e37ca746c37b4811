// A platform that a player character breaks by touching it: after a delay
// (rumbling, when asked) it plays its crumble animation, stops colliding
// part-way through it, hides, and after a further delay reassembles where it
// stood, but only once no player character stands in its space.
//
// A checkpoint keeps only whether it is crumbled for good: a platform saved
// while rumbling, crumbling or waiting to reassemble comes back whole. The
// restored look is the crumble animation's first or last frame, set when the
// actor arrives if it has not yet.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CECCrumblingObject;
class CFResourceClient;
enum EFResourceClientReason : int;

// The crumbling platform's states.
enum ECrumblingPlatformStates : int32_t {
    CRUMBLING_WHOLE = 0,
    CRUMBLING_TOUCHED = 1,
    CRUMBLING_CRUMBLING = 2,
    CRUMBLING_CRUMBLED = 3,
    CRUMBLING_REASSEMBLING = 4,
};

// A reassembly delay that never runs out.
constexpr float CRUMBLING_NEVER = -1.0f;

class CPropCrumblingPlatform : public CPropObjectBase {
public:
    // Reports collisions.
    CPropCrumblingPlatform();
    // The base fix-up; on the first pass the body's collision groups and the actor's callback.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then the state's step.
    void Update() override;
    // The saved state alone (no base record): 3 crumbled for good, else 0.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;
    // A touch by a player character of the class's kind starts the delay; always 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;

    // The actor arrived: a restored platform takes its frame.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);
    // Whether a player character's body stands in the platform's space.
    bool SpaceOccupied() const;

    const CECCrumblingObject* Class() const;

    float m_crumbleTimer = 0.0f;
    float m_collisionOffTimer = 0.0f;
    float m_reassembleTimer = 0.0f;
    int32_t m_state = CRUMBLING_WHOLE;
    int32_t m_framePending = 0;
    CSoundUser m_soundUser;

private:
    // Plays the named animation once or looping; false when the actor cannot or has no such segment.
    bool Play(uint32_t crc, bool loop);
    // The body stops or starts colliding.
    void SetColliding(bool colliding);
    // The actor on the crumble animation's first (whole) or last (crumbled) frame; false without an instance.
    bool ShowCrumbleFrame(bool crumbled);
};
