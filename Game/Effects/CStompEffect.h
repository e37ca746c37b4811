// The shock ring of a ground stomp: a wave-shaped band that races out from
// the stomp point over the effect's duration, fast at first, its crest
// falling as it goes; drawn twice (a tinted band, then an additive glow) over
// one spiral mesh of 16 turns that every stomp ring shares and rewrites in
// place for the rows it draws. The band and glow colours are converted once
// per node from its class (the class itself is left as it is, so every copy
// of a template draws the same colours).
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECStompEffect;

constexpr int STOMPEFFECT_VERTICES = 383;
constexpr float STOMPEFFECT_INNER = 90.0f;   // the mesh's inner radius
constexpr float STOMPEFFECT_SPAN = 610.0f;   // from the inner to the outer turn

class CStompEffect : public CFWorldNodeEffect {
public:
    // Polled 0x08000000.
    CStompEffect();
    ~CStompEffect() override;
    // The effect's; on the first pass the callback, the ring matrix, the start and the colours.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Moves the ring out; finished past its duration; then the effect's Update.
    void Update() override;
    // The effect's reset, then the ring starts again.
    void Reset() override;
    // The band and its glow over the rows the ring covers.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Builds the shared spiral mesh.
    static void GlobalInit();
    // Starts the ring when the effect starts.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // The ring at its start: radius 90, the start wave, no scroll.
    void PrepareToStart();

    // The rows of the mesh the ring covers now, first and last; equal when none.
    void Rows(int* first, int* last) const;

    static _TBPrimVertex ms_verts[STOMPEFFECT_VERTICES];

    TBMatrix m_ringMatrix;
    float m_progress;
    float m_radius;
    float m_waveHeight;
    float m_scroll;
    uint8_t m_bandColour[4];   // the class's, halved
    uint8_t m_glowColour[4];   // the class's, premultiplied by its alpha, alpha 31

private:
    CECStompEffect* Settings() const;
};

// The ring's radius while it grows (its progress above 0), else 0; 0 when the
// effect is none or not a stomp ring.
float StompRingRadius(const CFWorldNodeEffect* effect);
