// Table-driven variation for visual effects.
//
// CNoiseGenerator gives smooth one-dimensional gradient noise: a shuffled
// permutation of 256 places picks one of 256 gradients for each whole
// number, and an s-curve blends the two gradients' ramps in between. The
// tables are shared by every generator and drawn from the program's one
// random sequence when Init runs. CColourSpace holds the 360 fully
// saturated hues as packed red << 16 | green << 8 | blue, filled before the
// game starts.
#pragma once
#include <cstdint>

constexpr int NOISE_SIZE = 256;
constexpr int NOISE_TABLE_SIZE = 2 * NOISE_SIZE + 2;
constexpr int HUE_COUNT = 360;

class CNoiseGenerator {
public:
    // Builds the tables when init is set.
    explicit CNoiseGenerator(bool init = false);
    // Builds new tables with fresh draws.
    void Init();
    // The noise at x: about -0.5 to 0.5, 0 at every whole x, repeating every 256.
    float Noise(float x);
};

// Divide a 2- or 3-component vector by its length.
void normalize2(float* v);
void normalize3(float* v);

class CColourSpace {
public:
    // Fills the hue table.
    CColourSpace();

    static uint32_t m_hueToRGBLUT[HUE_COUNT];
};
