// A particle area as a level runs it each frame: 1,000 motes drifting,
// spinning and fading around the camera, against the same maths in a loop
// over an array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Effects/CParticleArea.h"
#include "Framework/Main/GameNodeFactories.h"
#include "feCore/CFSystem.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodes.h"
#include "worldscript/worldscriptSchema.h"

namespace {

constexpr int kMotes = 1000;

// The class record of the display name with the values.
WsEntityClass Settings(const char* display, const WsValues& values)
{
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, display, 1, values, &settings, &error);
    return settings;
}

// A sector holding the particle area "Motes" of 1,000 motes.
WsWorld ParticlesScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsTokens areaData;
    wsAdvancedNode(&areaData, WsAdvancedNode{});
    script.sectors[0].nodes.push_back(
        {"refpoint", "Motes",
         Settings("Particle Area Effect", {{"fParticles", kMotes}, {"fHalfSize", 400.0}, {"fVelocity", {0.0, -10.0, 0.0}},
                                           {"fSpin", 90.0}}),
         "CParticleArea", areaData, {}});
    return script;
}

// The motes' world, the motes scattered about the camera by a first update.
struct BenchParticles : BenchEffectWorld {
    CParticleArea* area = nullptr;

    BenchParticles() : BenchEffectWorld(ParticlesScript(), {{"CParticleArea", NodeFactory_CParticleArea}})
    {
        area = dynamic_cast<CParticleArea*>(world->FindNode("Motes", nullptr, 1));
        if (area)
            area->Update();
    }
};

void BM_ParticleAreaUpdate(benchmark::State& state)
{
    BenchParticles bench;
    if (!bench.area || bench.area->m_active.m_count != kMotes) {
        state.SkipWithError("no scattered motes");
        return;
    }
    for (auto _ : state)
        bench.area->Update();
    state.SetItemsProcessed(state.iterations() * kMotes);
}
BENCHMARK(BM_ParticleAreaUpdate);

// The reference: the same motes in an array, each frame spun, faded toward
// its target by whether it is within the cube about the point ahead of the
// camera, and drifted.
void BM_MotesFromArray(benchmark::State& state)
{
    BenchParticles bench;
    if (!bench.area || bench.area->m_active.m_count != kMotes) {
        state.SkipWithError("no scattered motes");
        return;
    }
    struct Mote {
        float position[4], drift[3], angle, spin, fade, target;
    };
    std::vector<Mote> motes;
    CLinkedList* link = bench.area->m_active.m_pNext;
    for (int i = 0; i < kMotes; i++, link = link->m_pNext) {
        const auto* p = static_cast<const CParticleList*>(link);
        motes.push_back({{p->position[0], p->position[1], p->position[2], 1.0f},
                         {p->driftVelocity[0], p->driftVelocity[1], p->driftVelocity[2]},
                         p->angle,
                         p->spinSpeed,
                         p->fade,
                         p->targetFade});
    }
    const float centre[3] = {0.0f, 0.0f, 400.0f};
    const float drift[3] = {0.0f, -10.0f, 0.0f};
    const float half = 400.0f;
    for (auto _ : state) {
        const float dt = CFSystem::deltaTSeconds;
        for (Mote& m : motes) {
            float d2 = 0.0f;
            for (int axis = 0; axis < 3; axis++) {
                const float d = m.position[axis] - centre[axis];
                d2 += d * d;
            }
            m.angle += m.spin * dt;
            const float step = 15.0f * dt;
            m.fade = m.fade < m.target ? std::min(m.fade + step, m.target) : std::max(m.fade - step, m.target);
            m.target = d2 <= half * half ? 1.0f : 0.0f;
            for (int axis = 0; axis < 3; axis++)
                m.position[axis] += (drift[axis] + m.drift[axis]) * dt;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMotes);
}
BENCHMARK(BM_MotesFromArray);

}   // namespace
