// A guide marker that bobs up and down and turns slowly, and disappears for
// good once the player comes within 400 units horizontally. Without a
// player it bobs and turns and never hides.
#pragma once

#include "Framework/Props/CPropObjectBase.h"

// The arrow hides when the player is closer than this, horizontally.
constexpr float BOBBINGARROW_HIDE_DISTANCE = 400.0f;

class CPropBobbingArrow : public CPropObjectBase {
public:
    ~CPropBobbingArrow() override;

    // Bobs, turns, the base update, then hides near the player (see the source).
    void Update() override;

    float m_phase = 0.0f;
};
