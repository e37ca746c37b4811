// Blending the designer data of keyframed effects, as an effect does every
// frame: BlendValues of two DefaultParticleSystem instances into a third,
// against a hand-written blend of a plain struct with the same fields and
// the same arithmetic (each product rounded, integers through a 64-bit
// truncation, the vector's x, y and z).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"

namespace {

// The particle class's fields, in its order.
struct PlainParticles {
    int32_t maxParticles = 50;
    TFResourceReference texture = {};
    int32_t blendMode = 0;
    uint8_t startColour[4] = {127, 127, 127, 127};
    uint8_t endColour[4] = {127, 127, 127, 127};
    float lifeMin = 2, lifeRange = 1, fadeIn = 0.5f, fadeOut = 0.5f, emitInterval = 0.1f;
    int32_t perEmit = 1;
    float fullRate = 2000, zeroRate = 5000, speedMin = 100, speedRange = 20, drag = 0.01f;
    uint8_t gravityOn = 1;
    float acceleration[4] = {0, -980, 0, 1};
    float size = 50, sizeJitter = 20, growth = 500, spin = 0, spinRange = 1, minSpin = 0, coneX = 0, coneY = 0;
    uint8_t evenSpread = 0;
    float offsetMin = 0, offsetMax = 0;
    uint8_t floorOn = 0;
    float bounce = 1, floorHeight = 0;
    uint8_t inheritMotion = 0;
    int32_t frameCount = 1;
    uint8_t randomFrame = 0, colliding = 0;
};

inline float Lerp(float a, float b, float s, float t) { return s * a + t * b; }

template <class T>
inline T LerpInteger(T a, T b, float s, float t)
{
    return T(int64_t(Lerp(float(a), float(b), s, t)));
}

void Blend(PlainParticles& out, const PlainParticles& a, const PlainParticles& b, float t)
{
    const float s = 1.0f - t;
    out.maxParticles = LerpInteger(a.maxParticles, b.maxParticles, s, t);
    for (int i = 0; i < 4; i++) {
        out.startColour[i] = LerpInteger(a.startColour[i], b.startColour[i], s, t);
        out.endColour[i] = LerpInteger(a.endColour[i], b.endColour[i], s, t);
    }
    out.lifeMin = Lerp(a.lifeMin, b.lifeMin, s, t);
    out.lifeRange = Lerp(a.lifeRange, b.lifeRange, s, t);
    out.fadeIn = Lerp(a.fadeIn, b.fadeIn, s, t);
    out.fadeOut = Lerp(a.fadeOut, b.fadeOut, s, t);
    out.emitInterval = Lerp(a.emitInterval, b.emitInterval, s, t);
    out.fullRate = Lerp(a.fullRate, b.fullRate, s, t);
    out.zeroRate = Lerp(a.zeroRate, b.zeroRate, s, t);
    out.speedMin = Lerp(a.speedMin, b.speedMin, s, t);
    out.speedRange = Lerp(a.speedRange, b.speedRange, s, t);
    out.drag = Lerp(a.drag, b.drag, s, t);
    out.size = Lerp(a.size, b.size, s, t);
    out.sizeJitter = Lerp(a.sizeJitter, b.sizeJitter, s, t);
    out.growth = Lerp(a.growth, b.growth, s, t);
    out.spin = Lerp(a.spin, b.spin, s, t);
    out.spinRange = Lerp(a.spinRange, b.spinRange, s, t);
    out.minSpin = Lerp(a.minSpin, b.minSpin, s, t);
    out.coneX = Lerp(a.coneX, b.coneX, s, t);
    out.coneY = Lerp(a.coneY, b.coneY, s, t);
    out.offsetMin = Lerp(a.offsetMin, b.offsetMin, s, t);
    out.offsetMax = Lerp(a.offsetMax, b.offsetMax, s, t);
    out.bounce = Lerp(a.bounce, b.bounce, s, t);
    out.floorHeight = Lerp(a.floorHeight, b.floorHeight, s, t);
    out.perEmit = LerpInteger(a.perEmit, b.perEmit, s, t);
    for (int i = 0; i < 3; i++)
        out.acceleration[i] = Lerp(a.acceleration[i], b.acceleration[i], s, t);
    out.frameCount = LerpInteger(a.frameCount, b.frameCount, s, t);
}

// The blend factor of the iteration: keyframe fractions in [0, 1).
inline float Fraction(int64_t iteration) { return float(iteration & 255) / 256.0f; }

void BM_ParticleClassBlendValues(benchmark::State& state)
{
    BenchPlatform platform;
    bInitHeap(nullptr, 1 << 20);
    CFEntityClass* a = EntityClassFactory_DefaultParticleSystem();
    CFEntityClass* b = EntityClassFactory_DefaultParticleSystem();
    CFEntityClass* out = EntityClassFactory_DefaultParticleSystem();
    static_cast<CECDefaultParticleSystem*>(b)->fMaxParticles = 200;
    static_cast<CECDefaultParticleSystem*>(b)->fLifeMin = 4.0f;
    int64_t iteration = 0;
    for (auto _ : state) {
        out->BlendValues(a, b, Fraction(iteration++));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(static_cast<CECDefaultParticleSystem*>(out)->fMaxParticles);
    for (CFEntityClass* c : {a, b, out})
        c->Release();
    bShutdownHeap();
}
BENCHMARK(BM_ParticleClassBlendValues);

// The reference: the same blend, written by hand over a plain struct. Like
// the class's, it reaches its three records through pointers that may be
// the same record.
void BM_ParticleStructBlend(benchmark::State& state)
{
    PlainParticles records[3];
    records[1].maxParticles = 200;
    records[1].lifeMin = 4.0f;
    PlainParticles* volatile handles[3] = {&records[0], &records[1], &records[2]};
    int64_t iteration = 0;
    for (auto _ : state) {
        Blend(*handles[2], *handles[0], *handles[1], Fraction(iteration++));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(records[2].maxParticles);
}
BENCHMARK(BM_ParticleStructBlend);

}   // namespace
