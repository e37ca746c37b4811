// Twelve spectral bodies, each laid out along a creature's bones (a few of
// its short sections only partly used at that size on screen) and turned
// into both passes' quads, against writing the same 65 quads a body for both
// passes from positions and corners worked out beforehand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effects/EffectView.h"
#include "Enemies/CSpectralEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFMode_World.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// Builds a world of spectral bodies from a script, poses each one by hand and times the calls that
// turn it into quads. SpecBodiesScript writes the nodes, and SpecBench loads them, finds them
// again by name and keeps a node array for each. The timed loop then lays a body out, builds its
// first-pass quads and mirrors them in place, in that order, through one vertex buffer reused for
// every body. The reference loads no world: it fills its centres and corners before timing and
// only writes vertices.
constexpr int kSpecBodies = 12;
// A creature some 950 units away: its short finger sections are partly used.
constexpr float kSpecBenchProjectedSize = 0.002f;

// Twelve bodies of the 65-particle preset in a row ahead.
WsWorld SpecBodiesScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, "SpectralHunterParticles", 1, {{"fMaxParticles", 65}, {"fLifeMin", 5.0}},
                  &settings, &error);
    for (int i = 0; i < kSpecBodies; i++) {
        WsEffect effect;
        effect.noTimeout = true;
        WsPlacement placement;
        // The row runs from x = -900 for body 0 to 750 for body 11, with body 6 at 0. SpecBench
        // works out the same x for the pose, so the two formulas must change together.
        placement.position[0] = float(i - kSpecBodies / 2) * 150.0f;
        placement.position[2] = 600.0f;
        effect.node.node.transform = placement;
        WsTokens data;
        wsEffect(&data, effect);
        // The name and the type string are both looked up later: SpecBench asks for "Body0" to
        // "Body11", and the factory table it passes is keyed by "CSpectralEffect".
        script.sectors[0].nodes.push_back({"effect", "Body" + std::to_string(i), settings, "CSpectralEffect", data, {}});
    }
    return script;
}

// A creature's 25 node positions: spine upright, arms out, fingers spread.
void SpecBenchPose(TBVector* nodes, float x, float z)
{
    // Each pair is x and y; z is the same for the whole creature. The order matters, since a node
    // is known only by its index, and the two hands are not listed alike: the node at (-112, 22)
    // comes before the left fingers as node 8, while its mirror at (112, 22) comes last as node
    // 24.
    const float pose[SPECTRALEFFECT_NODE_COUNT][2] = {
        {0, -20},   {0, -84},    {0, -110},  {0, 0},     {0, 63},   {-45, 8},   {-76, 8},  {-101, 2}, {-112, 22},
        {-124, -8}, {-140, -12}, {-126, 10}, {-142, 14}, {-124, 0}, {-141, 0},  {45, 8},   {76, 8},   {101, 2},
        {124, -8},  {140, -12},  {124, 0},   {141, 0},   {126, 10}, {142, 14},  {112, 22},
    };
    for (int i = 0; i < SPECTRALEFFECT_NODE_COUNT; i++)
        bmVectorSet(nodes[i], x + pose[i][0], pose[i][1], z, 1.0f);
}

// The world in bench is built first and holds the nodes, so bodies only borrows pointers from it.
// Bodies are added in order without gaps, which keeps bodies[i] and nodes[i] in step.
struct SpecBench {
    BenchEffectWorld bench{SpecBodiesScript(), {{"CSpectralEffect", NodeFactory_CSpectralEffect}}};
    std::vector<CSpectralEffect*> bodies;
    TBVector nodes[kSpecBodies][SPECTRALEFFECT_NODE_COUNT];

    SpecBench()
    {
        for (int i = 0; i < kSpecBodies; i++) {
            auto* body = dynamic_cast<CSpectralEffect*>(
                bench.world->FindNode(("Body" + std::to_string(i)).c_str(), nullptr, 1));
            // A missing node or one of another type comes out of the cast as null. Stopping here
            // leaves fewer than twelve bodies, which the benchmark tests before it times anything.
            if (!body || !body->CanLayOut())
                return;
            body->m_projectedSize = kSpecBenchProjectedSize;
            body->m_updated = 1;
            SpecBenchPose(nodes[i], float(i - kSpecBodies / 2) * 150.0f, 600.0f);
            bodies.push_back(body);
        }
    }
};

const uint8_t kSpecColour1[4] = {0, 0, 120, 128};
const uint8_t kSpecColour2[4] = {0, 16, 32, 70};

void BM_SpectralBodiesLayOutAndQuads(benchmark::State& state)
{
    SpecBench spec;
    if (spec.bodies.size() != size_t(kSpecBodies)) {
        state.SkipWithError("no spectral bodies");
        return;
    }
    _TBPrimVertex vertices[SPECTRALEFFECT_VERTEX_COUNT];
    int quads = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter shows the quads of one frame and not the sum over the
        // run.
        quads = 0;
        for (int i = 0; i < kSpecBodies; i++) {
            CSpectralEffect* const body = spec.bodies[size_t(i)];
            body->LayOutParticles(spec.nodes[i], 1.0f, false);
            const int count = body->BuildQuads(vertices, EffectCameraAxis(0), EffectCameraAxis(1),
                                               EffectCameraAxis(2), kSpecColour1);
            benchmark::DoNotOptimize(vertices);
            // The second pass overwrites the first in the same buffer, so the first has to be
            // marked as used before this call or its writes could be dropped.
            CSpectralEffect::MirrorQuads(vertices, count, kSpecColour2);
            benchmark::DoNotOptimize(vertices);
            // BuildQuads returns vertices, four to a quad: 260 vertices count as 65 quads. The
            // mirrored pass is left out of the count.
            quads += count / 4;
        }
    }
    state.counters["quads"] = quads;
    state.SetItemsProcessed(state.iterations() * kSpecBodies);
}
BENCHMARK(BM_SpectralBodiesLayOutAndQuads);

// The reference: 65 quads a body, twice, from centres and corner offsets
// already known.
void BM_SpectralBodiesPrecomputedQuads(benchmark::State& state)
{
    struct Corner {
        float offset[4][3];
    };
    std::vector<TBVector> centres(size_t(kSpecBodies) * SPECTRALEFFECT_PARTICLE_COUNT);
    std::vector<Corner> corners(centres.size());
    for (size_t i = 0; i < centres.size(); i++) {
        bmVectorSet(centres[i], float(i % 65), float(i / 65), 600.0f, 1.0f);
        // Offsets take the values -10, 0 and 10: corner 0 on axis 0 gives -10, and corner 3 on
        // axis 1 gives 4 % 3 = 1, hence 0.
        for (int k = 0; k < 4; k++)
            for (int axis = 0; axis < 3; axis++)
                corners[i].offset[k][axis] = float((k + axis) % 3) * 10.0f - 10.0f;
    }
    static const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    _TBPrimVertex vertices[SPECTRALEFFECT_VERTEX_COUNT];
    for (auto _ : state) {
        for (int body = 0; body < kSpecBodies; body++) {
            for (const uint8_t* colour : {kSpecColour1, kSpecColour2}) {
                // The pass is told apart by the address of its colour array, not by the bytes in
                // it.
                const float sign = colour == kSpecColour1 ? 1.0f : -1.0f;
                for (int q = 0; q < SPECTRALEFFECT_PARTICLE_COUNT; q++) {
                    const size_t i = size_t(body) * SPECTRALEFFECT_PARTICLE_COUNT + size_t(q);
                    for (int k = 0; k < 4; k++) {
                        _TBPrimVertex& vertex = vertices[q * 4 + k];
                        for (int axis = 0; axis < 3; axis++) {
                            // The negative sign reflects each corner through the centre: with
                            // centre 5 and offset 10 the passes write 15 and -5. The normal keeps
                            // the unsigned offset in both.
                            vertex.position[axis] = centres[i][axis] + sign * corners[i].offset[k][axis];
                            vertex.normal[axis] = corners[i].offset[k][axis];
                        }
                        std::memcpy(vertex.colour, colour, sizeof vertex.colour);
                        vertex.u = uv[k][0];
                        vertex.v = uv[k][1];
                    }
                }
                benchmark::DoNotOptimize(vertices);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kSpecBodies);
}
BENCHMARK(BM_SpectralBodiesPrecomputedQuads);

}   // namespace
