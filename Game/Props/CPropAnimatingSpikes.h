// A spike trap whose actor animations "extend" and "retract" move its
// collision body by their root motion: on a timed cycle, or only when a
// script extends or retracts it. A player character touching it while it is
// not fully retracted is hurt (cause 18).
//
// The body sits at its retracted place minus nothing and its extended place
// plus the extent of movement (the whole root motion of "extend", measured
// once when the actor arrives). On a carrier (the attach node) the spikes
// keep an offset and orientation in the carrier body's frame, moved by the
// root motion, and are placed from them after every update.
//
// The timed cycle: retracted until the clock passes the cycle time (strictly),
// then extending, extended until the clock passes extend length + time
// active, retracting, retracted. The clock starts where the start offset puts
// it in the retracted wait.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CECAnimatingSpikes;
class CFResourceClient;
enum EFResourceClientReason : int;

enum ESpikesState : int32_t {
    SPIKES_EXTENDING = 0,
    SPIKES_EXTENDED = 1,
    SPIKES_RETRACTING = 2,
    SPIKES_RETRACTED = 3,
};

class CPropAnimatingSpikes : public CPropObjectBase {
public:
    // Drawn in the mid-ground pass; reports contacts and collisions.
    CPropAnimatingSpikes();
    // The prop's fix-up; on the first pass the carrier offsets, the actor's callback and the initial position.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The prop's update, the set-up if the actor's clips came after it, then the root motion and the state's step.
    void Update() override;
    // The prop's; on a carrier, the body placed from the carrier's body.
    void PostUpdate() override;
    // The prop's record, then clock, state and (moving) the position and progress.
    int SaveNode(char** cursor) override;
    void LoadNode(char** cursor) override;
    // Hurts a player character unless retracted; always 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // Hurts a player character unless retracted.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;

    // Script control of triggered spikes: extend when retracted, retract when extended.
    void ExtendSpikes();
    void RetractSpikes();
    // Whether the spikes are fully out.
    bool AreSpikesExtended() const { return m_state == SPIKES_EXTENDED; }

    // The set-up once the actor and its clips have loaded (reason 2): lengths, extent and the starting state;
    // nothing while the clips are still to come.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* source, void* data);
    // Starts retracted with the clock where the start offset puts it, the body moved back by the extent.
    void FindAndSetupCorrectStateByTime(float& time);
    // The whole root motion of "extend", played through on the instance.
    void FindExtentOfMovement();
    // Damages a player character of the hurting kind at the point (cause 18).
    void HarmPlayer(CPropObjectBase* other, const float* point);

    // The clock's step and the state's: the animation-playing test given.
    void Step(bool playing);

    const CECAnimatingSpikes* Class() const;

    float m_clock = 0.0f;
    int32_t m_state = SPIKES_EXTENDING;
    float m_extendLength = 0.0f;
    float m_retractLength = 0.0f;
    CPropObjectBase* m_pAttachNode = nullptr;
    int32_t m_setupDone = 0;
    TBVector m_extent = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_initialPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_extendedAttachOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_attachOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_attachOrientation = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    // Flushes the animations (when loaded) and plays the segment once from the start.
    void PlayOnce(const char* name, float start = 0.0f);
    // Plays the looping segment when the class asks for it.
    void PlayLoop(const char* name, bool wanted);
    // The body placed at the point.
    void Place(const float* point);
    // The body's position (the node's when it has no body).
    void BodyPosition(float* out) const;
    // The instance posed on the segment's last frame.
    void PoseAtEnd(const char* name);
    // The looping animation for extended or retracted spikes, the placement of that end.
    void RestoreEnd(bool extended);
};
