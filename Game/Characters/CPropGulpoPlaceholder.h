// Placeholder until the hero is built: the rolls the hint camera asks about.
#pragma once
#include "Characters/CPropCharacterPlaceholder.h"

class CPropGulpo : public CPropPlayableCharacter {
public:
    // Whether the hero skid-rolls or rev-rolls; never yet.
    virtual int IsSkidRolling() { return 0; }
    virtual int IsRevRolling() { return 0; }
};
