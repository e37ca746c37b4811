// Electrified hazards: the update and post-update of 20 hazards, each over a
// trigger box with one 3 x 3 plane of quadrant bolts (two bolts, two
// warning crackles), run frame by frame through their whole cycle, against
// a plain loop placing the same effect ends (each bolt's two ends and each
// crackle, carried from the plane into the world) every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedProp.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "gBenchLevel.h"

namespace {

// Builds one level of hazards and times it in two ways: the full Update and PostUpdate passes, and
// a bare loop that only recomputes where the effects go. Each benchmark constructs its own
// HazardLevel, whose constructor runs one frame, so the planes are already set up when timing
// starts. The bare loop keeps using the matrix, end points and effect pointers left by that frame
// and does not advance the hazards.
constexpr int kHazards = 20;

struct HazardLevel : BenchLevel {
    HazardLevel()
    {
        // Hazards stand 500 apart in x, more than the plane's width of 300. Below each one hang
        // the box, with the plane as its child, and the two effects.
        for (int i = 0; i < kHazards; i++) {
            auto* hazard = new ("File", 0, BALLOC_GAME) CElectrifiedObject;
            hazard->fEntityClass = Class<CECElectrifiedObject>();
            hazard->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
            sector->AttachSiblingNode(hazard, nullptr);
            auto* box = new ("File", 0, BALLOC_GAME) CFWorldNodeTriggerBox;
            box->InitNode();
            box->fTransform->SetPosition(float(i) * 500.0f, 0.0f, 0.0f);
            sector->AttachChildNode(box, hazard);
            auto* plane = new ("File", 0, BALLOC_GAME) CFWorldNodeTriggerPlane;
            plane->fEntityClass = Class<CECElectrifiedTriggerPlane>();   // 3 x 3, quadrants, 2 and 2
            plane->width = 300.0f;
            plane->height = 200.0f;
            plane->axis = FTRIGGERPLANE_XY;
            plane->InitNode();
            plane->fTransform->SetPosition(float(i) * 500.0f, 100.0f, 0.0f);
            sector->AttachChildNode(plane, box);
            auto* bolt = new ("File", 0, BALLOC_GAME) CFWorldNodeElectricityEffect;
            bolt->fEntityClass = Class<CECDefaultSingleElectricityEffect>();
            bolt->fFactoryCRC = bkStringCRC("CFWorldNodeElectricityEffect", 0);
            sector->AttachChildNode(bolt, hazard);
            auto* crackle = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
            crackle->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
            crackle->InitNode();
            sector->AttachChildNode(crackle, hazard);
            // Comes after all four nodes are attached, so the fixup sees the complete subtree.
            hazard->PostLoadFixup(world, 0);
            hazards.push_back(hazard);
        }
        Frame();   // the records initialise
    }
    template <class EntityClass>
    static EntityClass* Class()
    {
        // Each call allocates a new record, so no two hazards share one.
        auto* ec = new ("File", 0, BALLOC_GAME) EntityClass;
        ec->InitEntityClass();
        return ec;
    }
    void Frame()
    {
        // Two passes, so every hazard has finished Update before the first PostUpdate runs.
        for (CElectrifiedObject* hazard : hazards)
            hazard->Update();
        for (CElectrifiedObject* hazard : hazards)
            hazard->PostUpdate();
    }

    std::vector<CElectrifiedObject*> hazards;
};

void BM_ElectrifiedHazardsUpdate(benchmark::State& state)
{
    HazardLevel level;
    for (auto _ : state)
        level.Frame();
    // Samples the first hazard once timing is over. Slot 1 is the second of two, so a null pointer
    // there means the plane was not filled.
    const SElectrifiedPlane& plane = level.hazards[0]->m_pProps[0]->m_planes[0];
    if (plane.bolts != 2 || !plane.dangerous[1] || !plane.warning[1])
        state.SkipWithError("the hazards made no effects");
    state.SetItemsProcessed(state.iterations() * kHazards);
}
BENCHMARK(BM_ElectrifiedHazardsUpdate);

void BM_ElectrifiedEffectEndsPlainLoop(benchmark::State& state)
{
    HazardLevel level;
    for (auto _ : state) {
        for (CElectrifiedObject* hazard : level.hazards) {
            SElectrifiedPlane& plane = hazard->m_pProps[0]->m_planes[0];
            TBVector at;
            for (int s = 0; s < plane.bolts; s++) {
                auto* bolt = static_cast<CFWorldNodeElectricityEffect*>(plane.dangerous[s]);
                // The start points come first in ends, then the end points. With two bolts, bolt 0
                // runs from ends[0] to ends[2] and bolt 1 from ends[1] to ends[3].
                bmMatMultiplyVector2(at, plane.world, plane.ends[s]);
                bolt->fStartTransform->SetPosition(at);
                bmMatMultiplyVector2(at, plane.world, plane.ends[s + plane.bolts]);
                bolt->fEndTransform->SetPosition(at);
            }
            for (int s = 0; s < plane.warnings; s++) {
                // Crackles reuse the leading entries, the same points at which the bolts start.
                bmMatMultiplyVector2(at, plane.world, plane.ends[s]);
                plane.warning[s]->fTransform->SetPosition(at);
            }
        }
        // The same positions are written every time, so this keeps the compiler from dropping the
        // stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHazards);
}
BENCHMARK(BM_ElectrifiedEffectEndsPlainLoop);

}   // namespace
