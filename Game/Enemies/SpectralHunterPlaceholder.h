// Placeholder until the spectral creatures are built: what the spectral
// portal keeps of a hunter in its vortex (where it is and how big) and the
// call that draws it inside the tunnel, which draws nothing yet.
#pragma once

class CSpectralHunter {
public:
    // Draws the hunter inside the portal's tunnel; nothing yet.
    void RenderInsideSpectralPortal() {}

    float m_position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_size = 0.0f;
};
