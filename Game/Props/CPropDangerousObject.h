// A static prop that hurts the player characters touching it: every kind, or
// only the kind its class names. The damage points from the object towards
// the point of contact, pushing the character away from it.
#pragma once
#include "Framework/Props/CPropObjectBase.h"

class CPropDangerousObject : public CPropObjectBase {
public:
    // Hears of contacts and collisions.
    CPropDangerousObject();
    // The base fix-up; the body stops being dynamic.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A player character touching it is hurt; always 1.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // A player character in contact is hurt.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // Hurts the other (dangerous-object damage) unless the class names another character kind.
    void HitSomething(CPropObjectBase* other, float* point);
};
