// Blending the widest per-frame effect class: BlendValues of two
// NewGlowEffect instances (41 fields) into a third, against a hand-written
// fused blend of a plain struct with the same fields and the same
// arithmetic (the second product rounded, then one fused multiply-add;
// integers through a 64-bit truncation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"

namespace {

// The glow class's fields, in its order.
struct PlainGlow {
    // Blend leaves this field, value35 and the byte flags (alternate, turnForwards, randomStart,
    // alternateSpin, endAtAge, value33) alone, so the output record keeps its own defaults there.
    TFResourceReference texture = {};
    uint8_t colour1[4] = {127, 94, 94, 127};
    uint8_t colour2[4] = {127, 127, 127, 127};
    uint8_t alternate = 0;
    int32_t alphaDiscs = 1, colourDiscs = 1;
    float alphaSpin = 0.6f, colourSpin = 0, alphaAgeing = 0, colourAgeing = 0, alphaScale = 0.2f,
          colourScale = 0.2f, turnSpeed = 0.4f, spread = 0;
    uint8_t turnForwards = 1, randomStart = 0, alternateSpin = 1;
    float colourLag = 3.14f, size = 158;
    int32_t alphaDiscRef = 0, alphaRef = 0;
    float fadeIn = 0.4f, fadeOut = 0.4f, visibility = 0.055f, cameraPull = 0;
    uint8_t endAtAge = 0, value33 = 0;
    float follow = 1;
    TFResourceReference value35 = {};
    float value36 = 0;
    uint8_t value37 = 127, value38 = 127, value39 = 127, value40 = 80;
    float value41 = 60;
};

// Only t * b is rounded on its own; s * a goes into the fused add unrounded and the sum is rounded
// once. Swapping the two products can change the last bit of the result.
inline float FusedLerp(float a, float b, float s, float t) { return std::fmaf(s, a, t * b); }

// Works in float, then drops the fraction towards zero instead of rounding: 1 and 9 at t = 100/256
// give 4.125, stored as 4. Integers beyond 2^24 in size may lose low bits on the way into float.
template <class T>
inline T FusedLerpInteger(T a, T b, float s, float t)
{
    return T(int64_t(FusedLerp(float(a), float(b), s, t)));
}

// An output field depends only on the same field of a and b, and both are read before it is
// written, so out may be the same record as a or b.
void Blend(PlainGlow& out, const PlainGlow& a, const PlainGlow& b, float t)
{
    // At t = 0 this is exactly 1, and finite float fields come out equal to a's.
    const float s = 1.0f - t;
    for (int i = 0; i < 4; i++) {
        out.colour1[i] = FusedLerpInteger(a.colour1[i], b.colour1[i], s, t);
        out.colour2[i] = FusedLerpInteger(a.colour2[i], b.colour2[i], s, t);
    }
    out.alphaDiscs = FusedLerpInteger(a.alphaDiscs, b.alphaDiscs, s, t);
    out.colourDiscs = FusedLerpInteger(a.colourDiscs, b.colourDiscs, s, t);
    out.alphaSpin = FusedLerp(a.alphaSpin, b.alphaSpin, s, t);
    out.colourSpin = FusedLerp(a.colourSpin, b.colourSpin, s, t);
    out.alphaAgeing = FusedLerp(a.alphaAgeing, b.alphaAgeing, s, t);
    out.colourAgeing = FusedLerp(a.colourAgeing, b.colourAgeing, s, t);
    out.alphaScale = FusedLerp(a.alphaScale, b.alphaScale, s, t);
    out.colourScale = FusedLerp(a.colourScale, b.colourScale, s, t);
    out.turnSpeed = FusedLerp(a.turnSpeed, b.turnSpeed, s, t);
    out.spread = FusedLerp(a.spread, b.spread, s, t);
    out.colourLag = FusedLerp(a.colourLag, b.colourLag, s, t);
    out.size = FusedLerp(a.size, b.size, s, t);
    out.alphaDiscRef = FusedLerpInteger(a.alphaDiscRef, b.alphaDiscRef, s, t);
    out.alphaRef = FusedLerpInteger(a.alphaRef, b.alphaRef, s, t);
    out.fadeIn = FusedLerp(a.fadeIn, b.fadeIn, s, t);
    out.fadeOut = FusedLerp(a.fadeOut, b.fadeOut, s, t);
    out.visibility = FusedLerp(a.visibility, b.visibility, s, t);
    out.cameraPull = FusedLerp(a.cameraPull, b.cameraPull, s, t);
    out.follow = FusedLerp(a.follow, b.follow, s, t);
    out.value36 = FusedLerp(a.value36, b.value36, s, t);
    out.value37 = FusedLerpInteger(a.value37, b.value37, s, t);
    out.value38 = FusedLerpInteger(a.value38, b.value38, s, t);
    out.value39 = FusedLerpInteger(a.value39, b.value39, s, t);
    out.value40 = FusedLerpInteger(a.value40, b.value40, s, t);
    out.value41 = FusedLerp(a.value41, b.value41, s, t);
}

// The blend factor of the iteration: keyframe fractions in [0, 1).
inline float GlowFraction(int64_t iteration) { return float(iteration & 255) / 256.0f; }

// The heap is set up before the factory calls, and the three instances are released before it is
// shut down; keep that order when adding instances.
void BM_GlowClassBlendValues(benchmark::State& state)
{
    BenchPlatform platform;
    bInitHeap(nullptr, 1 << 20);
    CFEntityClass* a = EntityClassFactory_NewGlowEffect();
    CFEntityClass* b = EntityClassFactory_NewGlowEffect();
    CFEntityClass* out = EntityClassFactory_NewGlowEffect();
    // These two values match the ones BM_GlowStructBlend gives its second record; change them
    // together so that both loops blend the same ends.
    static_cast<CECNewGlowEffect*>(b)->fColourDiscCount = 9;
    static_cast<CECNewGlowEffect*>(b)->fGlowSize = 300.0f;
    // Steps the blend factor by 1/256 per iteration: 0 first, 255/256 at iteration 255, then 0
    // again at 256.
    int64_t iteration = 0;
    for (auto _ : state) {
        out->BlendValues(a, b, GlowFraction(iteration++));
        benchmark::ClobberMemory();
    }
    // The result is read while out is still alive, so this has to come before the releases.
    benchmark::DoNotOptimize(static_cast<CECNewGlowEffect*>(out)->fGlowSize);
    for (CFEntityClass* c : {a, b, out})
        c->Release();
    bShutdownHeap();
}
BENCHMARK(BM_GlowClassBlendValues);

// The reference: the same blend written by hand over a plain struct,
// reaching its three records through pointers that may be the same record.
void BM_GlowStructBlend(benchmark::State& state)
{
    PlainGlow records[3];
    records[1].colourDiscs = 9;
    records[1].size = 300.0f;
    // The pointers are volatile, not the records: they are reloaded on every iteration, so the
    // compiler can't tell which records Blend gets, while the field accesses inside it stay
    // ordinary ones.
    PlainGlow* volatile handles[3] = {&records[0], &records[1], &records[2]};
    int64_t iteration = 0;
    for (auto _ : state) {
        // Record 2 receives the blend of 0 and 1; halfway, at t = 0.5, its size is 79 + 150 = 229.
        Blend(*handles[2], *handles[0], *handles[1], GlowFraction(iteration++));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(records[2].size);
}
BENCHMARK(BM_GlowStructBlend);

}   // namespace
