// A crystal near the camera, refracting: DrawRefraction of its faces turned
// to the eye (each one's alpha mask, then the far faces bent through it by
// the quantised refraction tables into the panorama), against the same rays
// refracted by Snell's law with square roots, laid and drawn the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/CCrystalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFMode_World.h"
#include "gBenchEffectWorld.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// One crystal of the default class 400 ahead of the camera, a little below it.
WsWorld CrystalScript()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, "CrystalEffect", 1, {}, &settings, &error);
    WsEffect effect;
    effect.noTimeout = true;
    WsPlacement placement;
    placement.position[1] = -60.0f;
    placement.position[2] = 400.0f;
    effect.node.node.transform = placement;
    WsTokens data;
    wsEffect(&data, effect);
    script.sectors[0].nodes.push_back({"effect", "Crystal", settings, "CCrystalEffect", data, {}});
    return script;
}

// The effect world with the crystal (the root game mode's start builds its
// geometry and tables), drawn once so that its eye and faces turned to it are set.
struct BenchCrystal {
    BenchEffectWorld bench{CrystalScript(), {{"CCrystalEffect", NodeFactory_CCrystalEffect}}};
    CCrystalEffect* crystal = nullptr;

    BenchCrystal()
    {
        crystal = dynamic_cast<CCrystalEffect*>(bench.world->FindNode("Crystal", nullptr, 1));
        if (!crystal)
            return;
        crystal->Update();
        crystal->m_screenSize = 0.1f;   // near: refracting, not the flat fill
        crystal->Render_Foreground(nullptr);
    }
};

int FrontFaces()
{
    int front = 0;
    for (const auto& face : CCrystalEffect::ms_renderData.faces)
        front += face.front;
    return front;
}

void BM_CrystalDrawRefraction(benchmark::State& state)
{
    BenchCrystal bench;
    if (!bench.crystal || bench.crystal->m_translucent || !FrontFaces()) {
        state.SkipWithError("no refracting crystal");
        return;
    }
    for (auto _ : state)
        bench.crystal->DrawRefraction(&CCrystalEffect::ms_renderData);
    state.SetItemsProcessed(state.iterations() * FrontFaces());
}
BENCHMARK(BM_CrystalDrawRefraction);

float BenchDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit ray d through the surface of unit normal n (against the ray)
// from index 1 into index `ratio` times denser: Snell's law with a square
// root; past the critical angle along the surface.
void SnellRefract(float* out, const float* d, const float* n, float ratio)
{
    const float c = -BenchDot(d, n);
    const float k = 1.0f - ratio * ratio * (1.0f - c * c);
    const float along = k > 0.0f ? ratio * c - std::sqrt(k) : ratio * c;
    for (int axis = 0; axis < 3; axis++)
        out[axis] = ratio * d[axis] + along * n[axis];
    const float length = std::sqrt(BenchDot(out, out));
    for (int axis = 0; axis < 3; axis++)
        out[axis] /= length;
}

// The reference: the same passes, corner images and panorama look-ups, each
// ray bent by square roots.
void BM_CrystalRefractionBySquareRoots(benchmark::State& state)
{
    BenchCrystal bench;
    if (!bench.crystal || !FrontFaces()) {
        state.SkipWithError("no refracting crystal");
        return;
    }
    SCrystalEffectRenderData& data = CCrystalEffect::ms_renderData;
    const float into = CRYSTAL_AIR_INDEX / CRYSTAL_REFRACTIVE_INDEX;
    const float outOf = CRYSTAL_REFRACTIVE_INDEX / CRYSTAL_AIR_INDEX;
    _TBPrimVertex verts[CRYSTAL_VERTICES];
    _TBPrimVertex mask[6];
    for (auto _ : state) {
        for (int f = CRYSTAL_FACES - 1; f >= 0; f--) {
            if (!data.faces[f].front)
                continue;
            const SCrystalFace& face = CCrystalEffect::ms_faces[f];
            for (int p = 0; p < CRYSTAL_CORNERS; p++) {
                auto& corner = data.corners[p];
                SnellRefract(corner.refracted, corner.direction, face.normal, into);
                const float along = BenchDot(corner.refracted, face.normal);
                std::memcpy(corner.image, CCrystalEffect::ms_points[p], sizeof corner.image);
                if (along != 0.0f) {
                    float toPlane[3];
                    for (int axis = 0; axis < 3; axis++)
                        toPlane[axis] = CCrystalEffect::ms_points[face.corners[0]][axis] -
                                        CCrystalEffect::ms_points[p][axis];
                    const float t = BenchDot(toPlane, face.normal) / along;
                    for (int axis = 0; axis < 3; axis++)
                        corner.image[axis] += corner.refracted[axis] * t;
                }
            }
            std::memcpy(mask, &CCrystalEffect::ms_templateVerts[face.firstVertex], 3 * sizeof(_TBPrimVertex));
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, mask, 3);
            std::memcpy(verts, CCrystalEffect::ms_templateVerts, sizeof verts);
            for (int g = 0; g < CRYSTAL_FACES; g++) {
                const SCrystalFace& far = CCrystalEffect::ms_faces[g];
                for (int i = 0; i < 3; i++) {
                    const auto& corner = data.corners[far.corners[2 - i]];
                    _TBPrimVertex& vertex = verts[far.firstVertex + i];
                    std::memcpy(vertex.position, corner.image, sizeof vertex.position);
                    float inward[3] = {-far.normal[0], -far.normal[1], -far.normal[2]};
                    float exit[3];
                    SnellRefract(exit, corner.refracted, inward, outOf);
                    vertex.u = std::atan2(exit[0], exit[2]) / 6.2831855f + 0.5f + data.uOffset;
                    vertex.v = 0.5f - 0.5f * exit[1];
                    vertex.colour[3] = 127;
                }
            }
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, verts, CRYSTAL_VERTICES);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FrontFaces());
}
BENCHMARK(BM_CrystalRefractionBySquareRoots);

}   // namespace
