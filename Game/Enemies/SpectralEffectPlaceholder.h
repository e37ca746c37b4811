// Placeholder until the spectral particle body is built: what a spectral
// creature calls and sets of its glowing body (its parent, its reset, its two
// colour sets and its depth test) and the world's colours node. The body
// itself draws nothing yet.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeParticleSystem.h"

class CSpectralHunter;

class CSpectralEffect : public CFWorldNodeParticleSystem {
public:
    // Follows the creature's body nodes; nothing yet.
    void SetParent(CSpectralHunter* parent) { m_pParent = parent; }

    CSpectralHunter* m_pParent = nullptr;
    int32_t m_updated = 0;
    uint8_t m_baseColours[7] = {};
    uint8_t m_currentColours[7] = {};
    int32_t m_depthTest = 3;

    // The world's "SpectralCreatureColours" node, or null.
    static inline CFWorldNode* s_pColours = nullptr;
};
