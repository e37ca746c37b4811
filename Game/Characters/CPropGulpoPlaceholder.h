// Placeholder until the hero is built: what the hint camera and the
// playable-character base ask of him. Its queries answer 0 (the wall kick
// never holds a ledge grab back) and its face, trail and idle prop do
// nothing but count the face's calls.
#pragma once
#include "Characters/CPropPlayableCharacter.h"

class CPropGulpo : public CPropPlayableCharacter {
public:
    // Nothing chosen from the pad yet.
    void CheckActions() override {}
    // Whether the hero skid-rolls or rev-rolls; never yet.
    virtual int IsSkidRolling() { return 0; }
    virtual int IsRevRolling() { return 0; }
    // The rev roll's own velocity: none.
    void RevRollVelocity(float* out) { out[0] = out[1] = out[2] = 0.0f, out[3] = 1.0f; }
    // Whether the wall kick lets a ledge be grabbed; outside the wall kick it always does.
    int CanLedgeGrabInWallKickStateYet() { return 1; }
    // The face attachments: mouth and eye shapes, a blink, a morph; counted only.
    void SetMouthShape(int) { m_faceCalls++; }
    void SetEyeShapes(int) { m_faceCalls++; }
    void Blink() { m_faceCalls++; }
    void MorphWithCode(int) { m_faceCalls++; }
    // The attachment manager's blink state: 1, ready to blink.
    int BlinkState() { return 1; }
    // The trail fades off or starts.
    void TrailOff() {}
    void TrailActivate() {}
    // The idle prop is put away (hidden and disabled).
    void DropIdleProp() {}

    // The hero's chomp reaches a ghost.
    static void EventChompGhost(TActorEventData*) {}

    int32_t m_faceCalls = 0;
};
