// An aurora in the sky background: a few wavy curtains of light in a ring
// about the viewer, each a strip whose top edge rides on gradient noise and
// a slow swell and whose ends fade, drawn in two passes: a noise-shaped
// alpha mask, then a scrolling colour texture through it. The ring turns
// slowly and follows the camera. All curtains share one vertex array sized
// once from the class's budget; neighbouring visible curtains are joined by
// degenerate triangles and drawn with one strip call per pass.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

struct _TBPrimVertex;

// The aurora's tuning, in units of the sky's scale where they are lengths.
struct SAuroraSettings {
    float skyScale;         // 500
    float timeScale;        // of the frame time
    float driftSpeed;       // of the ring's turn, radians per adjusted second
    float colourUSpeed, colourVSpeed, maskUSpeed;
    float swellSpeed, noiseSpeed;
    float radius;           // of the ring, a fraction of the scale; the curtains' base sits at 1 - this
    float height;           // of a curtain
    float slope;            // the rise of the radius and fall of the base over a curtain
    float swell;            // the swell's amplitude
    float noiseStep;        // the noise and swell travel per curtain, divided by it
    float stretch;          // how much a curtain's bottom follows the noise
    float envelope;         // the curtain's full alpha
    float envelopeEdge;     // the share at each end over which it fades
    float maskSpan;         // curtains per mask texture repeat
    float colourSpan;       // of the colour texture across a curtain, with the slope
    float colourFall;       // of the colour texture's v over a curtain
    float colourDepth;      // the colour texture's v between top and bottom
    float lookDownLimit;    // below this forward y the aurora is hidden
    float sideOffset;       // of a curtain's share of the circle, where its visibility window is centred
    float sideShare;        // of a curtain's share of the circle, its visibility window
    int32_t followCamera;
};

class CAuroraEffect : public CFWorldNodeEffect {
public:
    // One curtain of the ring.
    struct SCurtain {
        int32_t firstVertex;
        float azimuth;
        float noisePosition;
        float swellPhase;
        int32_t visible;
        float colourU, colourV, maskU;
    };

    // Finishes by itself; polled 0x20000000.
    CAuroraEffect();
    // The vertex array and the curtains.
    ~CAuroraEffect() override;
    // First pass: the curtains' shares of the class's vertex budget.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Turns the ring, then scrolls and swells the visible curtains.
    void Update() override;
    // Hidden when the camera looks steeply down; else marks the curtains near its heading.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The mask pass, then the colour pass, run by run of visible curtains.
    void Render_Background(TFRoomViewInfo* view) override;

    // The render-state block, built once a session.
    static void GlobalInit();
    static void InitRenderStateBlocks();

    // The curtain's alpha envelope at t, 0 to 1 along it.
    static float Envelope(float t);

    _TBPrimVertex* m_pVertices = nullptr;
    SCurtain* m_pCurtains = nullptr;
    int32_t m_curtainCount = 0;
    int32_t m_stitchCount = 0;
    int32_t m_verticesPerCurtain = 0;
    int32_t m_vertexTotal = 0;
    float m_drift = 0.0f;
    TBMatrix m_ringMatrix = {};

    static const SAuroraSettings ms_globalSettings;
    static float ms_adjustedDeltaTSeconds;
    static TBRenderStateBlock ms_renderStateBlock;

private:
    // Writes the curtain's columns into its slots for the mask pass.
    void PlotMask(const SCurtain& curtain) const;
    // Rewrites the curtain's texture coordinates and colours for the colour pass.
    void PlotColour(const SCurtain& curtain) const;
    // Draws every run of visible curtains, joining neighbours in a run.
    void DrawRuns() const;
};
