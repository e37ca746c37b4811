// Gradient noise and the hue table.
#include "Framework/Util/CNoiseGenerator.h"

#include <cmath>
#include <utility>

#include "bMaths/bMathsScalar.h"
#include "frRuntime/frSchemaFields.h"

namespace {

constexpr int NOISE_MASK = NOISE_SIZE - 1;
// A multiple of 256, so it does not change which gradients are picked. Truncation then rounds down
// for negative x as well: -0.25 becomes 4095.75, place 255 and remainder 0.75.
constexpr float NOISE_OFFSET = 4096.0f;   // keeps the noise's arguments above 0

int p[NOISE_TABLE_SIZE];
float g1[NOISE_TABLE_SIZE];
float g2[NOISE_TABLE_SIZE][2];
float g3[NOISE_TABLE_SIZE][3];

// A gradient component in -1 to 255/256.
float RandomGradient() { return float(bmRand() % (2 * NOISE_SIZE) - NOISE_SIZE) / float(NOISE_SIZE); }

}   // namespace

uint32_t CColourSpace::m_hueToRGBLUT[HUE_COUNT];
// The hue table is ready before the game starts.
static CColourSpace g_colourSpace;

// A zero vector (a draw can give one) stays zero rather than becoming NaN.
static void Normalize(float* v, int components)
{
    float squared = 0.0f;
    for (int i = 0; i < components; i++)
        squared += v[i] * v[i];
    if (squared == 0.0f)
        return;
    const float length = std::sqrt(squared);
    for (int i = 0; i < components; i++)
        v[i] /= length;
}

void normalize2(float* v) { Normalize(v, 2); }

void normalize3(float* v) { Normalize(v, 3); }

CNoiseGenerator::CNoiseGenerator(bool init)
{
    // Without init the generator uses the shared tables as they stand; until some Init has run
    // they are all zero, and so is the noise.
    if (init)
        Init();
}

void CNoiseGenerator::Init()
{
    for (int i = 0; i < NOISE_SIZE; i++) {
        p[i] = i;
        g1[i] = RandomGradient();
        for (float& component : g2[i])
            component = RandomGradient();
        normalize2(g2[i]);
        for (float& component : g3[i])
            component = RandomGradient();
        normalize3(g3[i]);
    }
    // Only swaps are made, so p still holds each of 0 to 255 once.
    for (int i = NOISE_SIZE - 1; i > 0; i--)
        std::swap(p[i], p[bmRand() % NOISE_SIZE]);
    // Repeats the start of each table behind itself, up to index 513. The last two copies read
    // places 256 and 257, which the first two rounds have already filled.
    for (int i = 0; i < NOISE_SIZE + 2; i++) {
        p[NOISE_SIZE + i] = p[i];
        g1[NOISE_SIZE + i] = g1[i];
        g2[NOISE_SIZE + i][0] = g2[i][0];
        g2[NOISE_SIZE + i][1] = g2[i][1];
        for (int k = 0; k < 3; k++)
            g3[NOISE_SIZE + i][k] = g3[i][k];
    }
}

float CNoiseGenerator::Noise(float x)
{
    const float t = x + NOISE_OFFSET;
    const float whole = std::trunc(t);
    const int b0 = int(fFloatToInt64(whole) & NOISE_MASK);
    // Place 255 is followed by place 0, which makes the noise repeat without a jump.
    const int b1 = (b0 + 1) & NOISE_MASK;
    const float r0 = t - whole;
    const float r1 = r0 - 1.0f;
    // Runs from 0 to 1 with a flat slope at both ends, so neighbouring intervals join smoothly.
    const float s = r0 * r0 * (3.0f - 2.0f * r0);
    // Each ramp is 0 at its own whole number. Halfway between gradients 0.5 and 0.25, u is 0.25, v
    // is -0.125 and s is 0.5, giving 0.0625.
    const float u = r0 * g1[p[b0]];
    const float v = r1 * g1[p[b1]];
    return u + s * (v - u);
}

CColourSpace::CColourSpace()
{
    float h = 0.0f;
    for (uint32_t& entry : m_hueToRGBLUT) {
        // The whole part picks the sixth of the colour circle and f is the way through it. Entry
        // 90 has h near 0.25, so k is 1 and f about 0.5: the colour is half red and full green,
        // 0x7FFF00.
        const float sextant = 6.0f * h;
        const int k = int(sextant);
        const float f = sextant - float(k);
        float rgb[3];
        switch (k) {
        case 0: rgb[0] = 1.0f, rgb[1] = f, rgb[2] = 0.0f; break;
        case 1: rgb[0] = 1.0f - f, rgb[1] = 1.0f, rgb[2] = 0.0f; break;
        case 2: rgb[0] = 0.0f, rgb[1] = 1.0f, rgb[2] = f; break;
        case 3: rgb[0] = 0.0f, rgb[1] = 1.0f - f, rgb[2] = 1.0f; break;
        case 4: rgb[0] = f, rgb[1] = 0.0f, rgb[2] = 1.0f; break;
        default: rgb[0] = 1.0f, rgb[1] = 0.0f, rgb[2] = 1.0f - f; break;
        }
        entry = 0;
        for (float channel : rgb)
            entry = entry << 8 | uint32_t(int(255.0f * channel));
        // h stays below 1 for every entry, so the default case serves the last sixth, from magenta
        // back towards red.
        h += 1.0f / float(HUE_COUNT);
    }
}
