// The glow disc: a soft glow drawn as one camera-facing square on which a
// stack of textured discs turn, grow and fade. Each disc is the whole square
// drawn again with its texture coordinates turned and zoomed, so the glow
// swirls and pulses. Two rings of discs are kept: alpha discs, drawn into
// the destination alpha as a mask, and colour discs drawn through it (with
// no alpha discs the colour discs are simply added).
//
// A growing disc ages from 0 to 1 while its zoom runs from 1 / zoomEnd to
// zoomEnd; once the youngest has zoomed below the ring's size less one a new
// disc is emitted, and a disc reaching age 1 takes every older one out of
// the ring with it (or, for a one-shot, ends the effect). The glow follows
// its node, optionally with lag, fades in on a start and out on a stop, and
// fades away as it shrinks on screen towards its smallest size.
//
// The discs draw as quads through the level world's shared vertex buffer.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECNewGlowEffect;
class CLoopArray;
struct _TBPrimVertex;

// One disc of a ring; colour discs point at the packed colour they wear.
struct SGlowDisc {
    float age;         // 0 to 1
    float spin;        // radians
    float orbit;       // radians
    float spinSpeed;   // radians per second
    float zoom;
    uint32_t* colour;   // null for alpha discs
};

class CNewGlowEffect : public CFWorldNodeEffect {
public:
    // The effect's; polled 0x08000000; no rings; sizes of -1; fades on.
    CNewGlowEffect();
    // Frees both rings.
    ~CNewGlowEffect() override;
    // The effect's; on the first pass the orbit, both rings, the callback and the class settings.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Orbit, discs and fades, then the effect's Update (only the latter once finished).
    void Update() override;
    // The effect's; each ring emptied and given one disc; not fading in; no screen size.
    void Reset() override;
    // Half-extents and bounding radius of 0.7 times the base size; 1.
    int CalculateBounds() override;
    // The mask of alpha discs, then the colour discs through it.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The screen size from the depth; 0 below the smallest, else the sphere test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // (Re)applies the class settings: spins, mask reference, sizes, colours,
    // lingering, bounds, and one fresh disc in each ring.
    void ReceiveZizidedoUpdate();
    // Gives every slot of the ring a random spin and an orbit angle (random
    // when asked, else the one given) and no colour.
    void InitDiscs(CLoopArray* ring, float orbitAngle, int randomOrbit);
    // A new youngest disc: age 0, zoomed in when timed, the ring's spin
    // speed, and for colour discs the current colour.
    void EmitDisc(CLoopArray* ring, int timed, float zoomEnd);
    // Spins, orbits and ages the ring's discs, youngest first.
    void UpdateDiscs(CLoopArray* ring, float spin, float growth, float zoomEnd, float orbit, int count);
    // One quad per disc, oldest first, written at the cursor (which moves on); the number written.
    int PlotDiscs(_TBPrimVertex*& cursor, CLoopArray* ring, float radius, const float corners[4][4]);

    // The effect callback: a start resets and begins the fade in, a stop the fade out.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // Builds the class's render-state block.
    static void GlobalInit();
    // Fills the class's render-state block.
    static void InitRenderStateBlocks();

    static TBRenderStateBlock ms_renderStateBlock;
    static uint32_t ms_zeroAlphaColour;   // of the mask-clearing square

    CLoopArray* m_pAlphaDiscs = nullptr;   // null when the class asks for none
    CLoopArray* m_pColourDiscs = nullptr;
    uint32_t m_colourA = 0;   // red << 24 | green << 16 | blue << 8 | 127
    uint32_t m_colourB = 0;
    uint32_t* m_pCurrentColour = &m_colourA;
    float m_screenSize = 0.0f;
    int32_t m_fade = 0;   // 16.16: 0x10000 fully shown
    float m_alphaSpinSpeed = 0.0f;
    float m_colourSpinSpeed = 0.0f;
    int32_t m_maskRef = 0;   // twice the alpha discs' test reference; non-zero clears the mask first
    float m_orbitAngle = 0.0f;
    float m_baseSize = -1.0f;
    float m_drawnSize = -1.0f;
    float m_fadeTimer = 0.0f;
    int32_t m_fadingIn = 0;
    float m_followed[4] = {};
    // Fades apply only while set; the energy fountain clears it around
    // switching its glows all at once.
    int32_t m_fadeFlag = 1;

private:
    const CECNewGlowEffect* Settings() const;
    bool Finished() const { return (fEffectFlags & FEFFECT_IDLE) != 0; }
    // The 16.16 fade of this draw, from the screen size and the fade timer; -1 to draw nothing.
    int32_t DrawFade(const CECNewGlowEffect& settings) const;
};
