// Placeholder until the spectral creatures are built: what the spectral
// portal keeps of a hunter in its vortex (where it is and how big) and the
// call that draws it inside the tunnel, which draws nothing yet; and what the
// hero's power pill and bite read and write of a creature: its chompable
// flag and its blue state's eaten flag and step; and what its particle body
// follows: the world positions of its 25 body nodes and its angry flag.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

class CSpectralHunter {
public:
    virtual ~CSpectralHunter() = default;
    // Draws the hunter inside the portal's tunnel; nothing yet.
    void RenderInsideSpectralPortal() {}
    // Edible (1) or not; the blue state is not built yet, so only the flag is kept.
    void SetChompable(int chompable) { m_chompable = chompable; }

    float m_position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_size = 0.0f;
    int32_t m_chompable = 0;
    int32_t m_blueEaten = 0;   // the blue state's eaten flag
    int32_t m_blueStep = 0;    // the blue state's step
    int32_t m_angry = 0;       // the angry eyes are shown
    TBVector m_nodePositions[25] = {};   // the body nodes' world positions, refreshed each update
};
