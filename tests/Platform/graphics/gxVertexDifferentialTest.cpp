// The vertex batches against the plain one-vertex-at-a-time arithmetic:
// random vertices under random transform, lighting and texture-coordinate
// settings, batches of every length, on every vector unit this machine has.
// Every value in use must be the same to the bit (any NaN standing for any NaN).
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gxReferenceVertex.h"
#include "gxTestRandom.h"

namespace {

// Mostly ordinary values, now and then one that tests a choice: zeros of
// either sign, values that are not numbers, infinities, huge and tiny ones.
float Value(gxTestRandom& random, float spread)
{
    if (!random.Chance(8))
        return random.Uniform(-spread, spread);
    const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             3e38f, -3e38f, 1e-40f, 1.0f, -1.0f};
    return special[random.Range(0, 9)];
}

bool SameBits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// A random state of everything the vertex side reads.
void RandomState(gxTestRandom& random, gxState& s)
{
    s.desc[GX_VA_PNMTXIDX] = random.Chance(30) ? GX_DIRECT : GX_NONE;
    for (int t = 0; t < GX_MAX_TEXCOORD; ++t)
        s.desc[GX_VA_TEX0MTXIDX + t] = random.Chance(20) ? GX_DIRECT : GX_NONE;
    for (int r = 0; r < GX_MATRIX_SLOTS; ++r)
        for (int c = 0; c < 4; ++c) {
            s.posMatrices[r][c] = Value(random, 4.0f);
            s.nrmMatrices[r][c] = Value(random, 2.0f);
            s.texMatrices[r][c] = Value(random, 2.0f);
            s.postMatrices[r][c] = Value(random, 2.0f);
        }
    s.currentPosMatrix = uint32_t(random.Range(0, GX_MATRIX_SLOTS + 2));
    s.projectionType = random.Chance(50) ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC;
    for (float& p : s.projection)
        p = Value(random, 2.0f);
    for (float& v : s.viewport)
        v = Value(random, 640.0f);

    s.numChans = uint8_t(random.Range(0, 2));
    for (gxChannel& c : s.channels) {
        c.lighting = random.Chance(70);
        c.ambientSource = random.Chance(50) ? GX_SRC_VTX : GX_SRC_REG;
        c.materialSource = random.Chance(50) ? GX_SRC_VTX : GX_SRC_REG;
        c.ambient = {uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next())};
        c.material = {uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next())};
        c.lightMask = random.Next() & 0xFF;
        c.diffuse = GXDiffuseFn(random.Range(0, 2));
        c.attenuation = GXAttnFn(random.Range(0, 2));
    }
    for (GXLightObj& light : s.lights) {
        for (int k = 0; k < 3; ++k) {
            light.position[k] = Value(random, 50.0f);
            light.direction[k] = Value(random, 1.0f);
            light.angular[k] = Value(random, 2.0f);
            light.distance[k] = Value(random, 1.0f);
        }
        light.colour = {uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next())};
    }

    s.numTexGens = uint8_t(random.Range(0, GX_MAX_TEXCOORD));
    const GXTexGenType types[] = {GX_TG_MTX3x4, GX_TG_MTX2x4, GX_TG_SRTG};
    for (gxTexGen& g : s.texGens) {
        g.type = types[random.Range(0, 2)];
        g.source = GXTexGenSrc(random.Range(0, 21));   // every source, and some that are none
        g.matrix = random.Chance(20) ? GX_IDENTITY : uint32_t(random.Range(GX_TEXMTX0 - 2, GX_IDENTITY + 2));
        g.normalize = random.Chance(40);
        g.postMatrix = random.Chance(30) ? GX_PTIDENTITY : uint32_t(random.Range(GX_PTTEXMTX0 - 1, GX_PTIDENTITY));
    }
}

gxInVertex RandomVertex(gxTestRandom& random)
{
    gxInVertex v;
    for (int k = 0; k < 3; ++k) {
        v.pos[k] = Value(random, 100.0f);
        v.nrm[k] = Value(random, 1.0f);
    }
    for (auto& colour : v.colour)
        for (uint8_t& c : colour)
            c = uint8_t(random.Next());
    for (auto& tex : v.tex)
        for (float& c : tex)
            c = Value(random, 8.0f);
    v.posMatrix = uint8_t(random.Range(0, GX_MATRIX_SLOTS));
    for (uint8_t& m : v.texMatrix)
        m = uint8_t(random.Range(GX_TEXMTX0 - 2, GX_IDENTITY + 2));
    return v;
}

// The values of a vertex that the state uses: the position (in clip space x,
// y, z, w; in the window x, y, z, 1/w), the colour channels in use and the
// generated texture coordinates.
std::vector<size_t> UsedValues(const gxState& s)
{
    std::vector<size_t> used = {0, 1, 2, 3};
    for (int k = 0; k < 4 * s.numChans; ++k)
        used.push_back(4 + size_t(k));
    for (int k = 0; k < 2 * s.numTexGens; ++k)
        used.push_back(4 + 8 + size_t(k));
    return used;
}

// The first used value of two vertices that differs, or an empty string.
template <class Vertex>
std::string Difference(const std::vector<size_t>& used, const Vertex& batch, const Vertex& reference)
{
    constexpr size_t count = sizeof(Vertex) / sizeof(float);
    static_assert(count * sizeof(float) == sizeof(Vertex), "vertices of floats only");
    float a[count], b[count];
    std::memcpy(a, &batch, sizeof a);
    std::memcpy(b, &reference, sizeof b);
    for (size_t k : used)
        if (!SameBits(a[k], b[k])) {
            char text[96];
            std::snprintf(text, sizeof text, "value %zu: %a against %a", k, double(a[k]), double(b[k]));
            return text;
        }
    return "";
}

TEST(GXVertexBatches, EveryValueIsTheOneVertexAtATimeValue)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        gxTestRandom random(seed);
        static gxState s;
        RandomState(random, s);
        const size_t n = size_t(random.Range(1, 40));
        std::vector<gxInVertex> in(n);
        for (gxInVertex& v : in)
            v = RandomVertex(random);
        const std::vector<size_t> used = UsedValues(s);
        std::vector<gxClipVertex> clip(n), expectedClip(n);
        std::vector<gxRasterVertex> window(n), expectedWindow(n), clipWindow(n);
        for (size_t i = 0; i < n; ++i) {
            expectedClip[i] = gxReferenceTransform(s, in[i]);
            expectedWindow[i] = gxReferenceWindow(s, expectedClip[i]);
        }
        for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            gxTransformVertices(s, in.data(), n, clip.data(), window.data());
            gxWindowVertices(s, expectedClip.data(), n, clipWindow.data());
            for (size_t i = 0; i < n; ++i) {
                const std::string where = "seed " + std::to_string(seed) + " vertex " + std::to_string(i) + " on " +
                                          hwy::TargetName(target) + ", ";
                ASSERT_EQ(Difference(used, clip[i], expectedClip[i]), "") << where << "clip space";
                ASSERT_EQ(Difference(used, window[i], expectedWindow[i]), "") << where << "window";
                ASSERT_EQ(Difference(used, clipWindow[i], expectedWindow[i]), "") << where << "window from clip space";
            }
        }
        hwy::SetSupportedTargetsForTest(0);
    }
}

}   // namespace
