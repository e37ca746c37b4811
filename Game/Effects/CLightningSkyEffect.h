// Distant lightning round the camera: textured flashes appear one at a time
// at random directions on a sphere of radius 500 about the camera, flicker
// through precomputed brightness patterns and morph between two ragged key
// shapes; the background pass draws them grey and sums how brightly they
// flash near the middle of the view, the foreground pass draws them in the
// bolt colour and, for a bright middle, washes the screen with the flash
// colour. The flicker patterns and the full-screen buffers are shared by
// every sky: made by the first and freed with the last.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

struct _TBPrimVertex;
struct _TBVertexBuffer;

// The number of flicker patterns, and the most frames one holds.
constexpr int LIGHTNINGSKY_PATTERNS = 10;
constexpr int LIGHTNINGSKY_PATTERN_FRAMES = 79;

// A flash's brightness, one level (0 to 255) a sixtieth of a second.
struct SFlickerPattern {
    int32_t length;
    uint8_t levels[80];
};

// One stroke of a flash: its start in seconds and its height, 0 to 1.
struct SFlickerStroke {
    float start;
    float height;
};

class CLightningSkyEffect : public CFWorldNodeEffect {
public:
    // One flash slot.
    struct SFlash {
        int32_t frame;
        const SFlickerPattern* pattern;
        int32_t visible;
        int32_t done;     // 1: the slot is free
        int32_t centre;   // visible and near the middle of the view
        int32_t side;     // not visible, but near the view's heading
        float direction[4];
        float shapes[2][4][4];   // the quad's corners at the start and at the end
    };

    // Finishes by itself; polled 0x2c000000; names itself the sole instance.
    CLightningSkyEffect();
    // The flash slots; the shared patterns and buffers go with the last sky.
    ~CLightningSkyEffect() override;
    // First pass: the slots, the angles, the first delay, the shared data.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Fills the full-screen buffers when due, ages the flashes and spawns a new one every 0.21 s.
    void Update() override;
    // The flashes in grey, summing the middle's and the sides' brightness.
    void Render_Background(TFRoomViewInfo* view) override;
    // The flashes in the bolt colour, then the screen's wash.
    void Render_Foreground(TFRoomViewInfo* view) override;
    void Render_Extra(TFRoomViewInfo* view) override;
    // Sorts the flashes into visible (and central) and side ones; the advanced node's answer.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Draws the visible flashes: pass 0 the background's grey, pass 1 the bolt colour.
    void Render(int flashPass);

    // The render-state block, built once a session.
    static void GlobalInit();
    static void InitRenderStateBlocks();

    // The full-screen wash's colour channel for a centre sum (capped at 768), in 16.16 fixed point.
    static uint8_t WashChannel(uint8_t channel, int sum);

    float m_minPolar = 0.0f;
    float m_polarRange = 0.0f;
    SFlash* m_pFlashes = nullptr;
    int32_t m_flashCount = 0;
    TBMatrix m_skyMatrix = {};
    int32_t m_centreSum = 0;
    int32_t m_sideSum = 0;
    float m_spawnTimer = 0.0f;
    int32_t m_updated = 0;
    TBMatrix m_screenMatrix = {};

    static CLightningSkyEffect* ms_pSoleInstance;
    static SFlickerPattern* s_pFlickerPatterns;
    static _TBVertexBuffer* s_pFullScreenVertexBuffers[3];
    static int s_initFullScreenVertexBuffers;
    static TBRenderStateBlock ms_renderStateBlock;

private:
    // Sets a free slot going: a pattern, a direction in the sky and two ragged shapes.
    void SpawnFlash(SFlash& flash) const;

    static int s_instances;   // skies alive, for the shared data
};

// Fills the ten shared patterns from the shared generator.
void LightningSkyEffect_PrecalculateFlickerPatterns();
// One pattern from its strokes: their rises and decays summed per sixtieth
// (frames past the buffer dropped), from the first lit frame on, clamped to
// 1 and stored as levels, trailing darkness dropped.
void LightningSkyEffect_PatternFromStrokes(const SFlickerStroke* strokes, int count, SFlickerPattern* pattern);
