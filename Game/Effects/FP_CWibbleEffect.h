// The full-screen wibble: a wave distortion of the whole picture that
// characters ask for in spectral or stunned states.
//
// Callers fill a parameter record (two waves across the screen, four
// strengths and a falloff towards the edges) and start it in one of three
// slots with a hold, a fade-in and a fade-out time, in sixtieths of a
// second. Each frame the newest slot blends the current record from where
// the picture was towards its target, holds, then fades back; a finished
// slot hands over to the older wibble beneath it, or lets the overall
// strength die away. The waves' phases run on and the 16 x 21 warp grid is
// rebuilt from the current record.
//
// The root game mode holds the wibble by a pointer that is null from its
// construction and never set, so no wibble object exists in the game: every
// caller tests the pointer, nothing is drawn, and Render draws nothing even
// for an object made by hand. What is here is the object's contract and its
// timing.
#pragma once
#include <cstdint>

struct _TBVertexBuffer;

// Interpolation flags of a wibble start.
enum : uint32_t {
    WIBBLE_JUMPOVERALL = 0x80000000,      // the fourth strength jumps instead of blending
    WIBBLE_JUMPFREQUENCY = 0x40000000,    // both waves' frequencies jump
    WIBBLE_FULLFREQUENCY = 0x20000000,    // from nothing running, the frequencies jump
    WIBBLE_KEEPSTRENGTHS = 0x10000000,    // the first three strengths stay as they are
    WIBBLE_TAKEFROM = 0x00000002,         // a value that jumps takes its from value
};

constexpr int WIBBLE_SLOTS = 3;
constexpr int WIBBLE_GRID_ROWS = 16;
constexpr int WIBBLE_GRID_COLUMNS = 21;

// One wave.
struct FP_CWibbleCoordData {
    float m_frequency = 0.0f;    // waves across the screen
    float m_phaseSpeed = 0.0f;   // per sixtieth of a second
    float m_amplitude = 0.0f;
    float m_phase = 0.0f;
};

// One wibble's parameters, sixteen words.
struct FP_CWibbleEffectData {
    FP_CWibbleCoordData m_coords[2];   // 0 the horizontal wave, 1 the vertical one
    float m_strength[4] = {127.0f, 127.0f, 127.0f, 127.0f};   // the fourth: overall, faded out at the end
    float m_edgeWidth = 0.25f;
    float m_innerMargin = 0.0f;
    uint32_t m_unused[2] = {0, 0};

    // This record between two others at t, by the flags (see above).
    void Interpolate(const FP_CWibbleEffectData* from, const FP_CWibbleEffectData* to, float t, uint32_t flags);
    // from (1 - t) + to t; when jumping, from (take-from set) or to.
    static float InterpolateValue(float from, float to, float t, int jump, int takeFrom);
};

// The data of no wibble at all.
extern const FP_CWibbleEffectData s_noWibbleData;

class FP_CWibbleEffect {
public:
    // No wibble running, enabled, no vertex buffer.
    FP_CWibbleEffect();
    // Destroys the vertex buffer, if any, and ends the screen capture.
    virtual ~FP_CWibbleEffect();

    // Starts a wibble in the next slot (the third and later requests share
    // slot 2); the slot, or -1 when the wibble is not enabled. A negative
    // hold lasts until the slot is stopped.
    int StartWibble(float hold, float fadeIn, float fadeOut, const FP_CWibbleEffectData* data, uint32_t flags);
    // Fades slot 0 to 2 back out over the time; a negative slot ends every
    // wibble at once; a slot above 2 is ignored.
    void StopWibble(int slot, float fadeOut);
    // Advances the newest slot, the phases and the warp grid by the frame.
    void Update();
    // Draws nothing.
    void Render();

    struct SSlot {
        float m_timer;     // sixtieths of a second, as the three times
        float m_hold;
        float m_fadeIn;
        float m_fadeOut;
        FP_CWibbleEffectData m_target;
        FP_CWibbleEffectData m_from;
        uint32_t m_flags;
        uint32_t m_done;
    };

    FP_CWibbleEffectData m_current;
    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    float m_warpGrid[WIBBLE_GRID_ROWS][WIBBLE_GRID_COLUMNS][2] = {};   // x and y offsets
    SSlot m_slots[WIBBLE_SLOTS] = {};
    int32_t m_slotCount = -1;   // the newest slot; -1 when none runs
    int32_t m_enabled = 1;

private:
    // The phases run on by the frame and the grid follows the current record.
    void UpdateWarpGrid(float dt);
};

// Draws the full-screen effects of the root game mode: the wibble's, when
// it has one and no cutscene holds the screen.
void RenderFullScreenEffects();
