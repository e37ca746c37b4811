// The shockwave: a flat ring of additive light whose radius runs from its
// class's start to its end radius over the effect's duration while it fades
// (after the fade start). With the twin ring a second, subtractive copy is
// drawn a little offset. The ring lies in the node's X-Z plane; a class that
// asks it to lie flat turns the node a quarter about x at each reset. The
// ring's vertices go into the level world's shared buffer through the effect
// manager: written once, drawn under one matrix or two.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

class CEffectManager;

class CShockwaveEffect : public CFWorldNodeEffect {
public:
    // The effect node's; polled 0x88800000, not 0x01000000; white, no ring.
    CShockwaveEffect();
    ~CShockwaveEffect() override;
    // The effect's; on the first pass the class's values and the effect manager.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's; on the last pass the members go back to their first values.
    void PreShutdown(int pass) override;
    // The radius and colour from the remaining fraction, then the effect's Update.
    void Update() override;
    // The effect's; a class that lies flat turns the node a quarter about x.
    void Reset() override;
    // The ring (and its twin) from the shared buffer.
    void Render_Foreground(TFRoomViewInfo* view) override;

    uint8_t m_colour[4];
    float m_remaining;
    float m_radius;
    uint8_t m_classColour[4];
    float m_startRadius;
    float m_endRadius;
    float m_width;
    float m_twinOffsetX;
    float m_twinOffsetZ;
    int32_t m_segments;
    float m_angleStep;
    int32_t m_vertexCount;
    CEffectManager* m_pEffectManager;

private:
    // The members as the constructor leaves them.
    void Clear();
};
