// The static props the hero's pole states use: a bar he swings round
// (CPropPole, class Pole, whose centre-grab byte the swing reads) and a
// fireman pole he slides down (CPropFiremanPole). All they do themselves is
// put their collision into the pole groups; the hero's collisions hand them
// to his states, which read the pole's transform and its length, the size of
// its body's collision primitive.
#pragma once

#include "Framework/Props/CPropObjectBase.h"

// The collision groups of every pole.
constexpr uint32_t POLE_COLLISION_GROUPS = 0x1010000;

class CPropPole : public CPropObjectBase {
public:
    // Drawn in the mid-ground pass.
    CPropPole();
    // The prop's fix-up, then the body's collision in the pole groups.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Whether the hero hangs at the bar's middle wherever he grabs it.
    bool CentreGrab() const;
    // The length of the bar in hundreds of units: its collision primitive's size / 100.
    float Length() const;
};

class CPropFiremanPole : public CPropPole {};
