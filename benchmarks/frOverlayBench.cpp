// A frame of 200 texture overlays in one screen set (the set's update of
// their properties, then its drawing pass: matrices, colours, clips and the
// quads), against drawing the same 200 quads directly with their matrices.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/plVideo.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "frRuntime/frRuntime.h"

namespace {

// Builds one fixture for two timings: a set that updates and draws its overlays as a whole, and a
// bare loop over the same quads. The fixture starts the kernel, display, property handler and
// system, fills the set and keeps a pointer to each overlay. The direct benchmark needs one pass
// of the set first, because that pass fills the matrices and vertices which its loop then reads
// from the overlays.
constexpr int kOverlays = 200;

struct OverlayBench {
    BenchPlatform platform;
    CFWorldNodeOverlaySet* set = nullptr;
    std::vector<CFWorldNodeTextureOverlay*> overlays;

    OverlayBench()
    {
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        feInitPropertyHandler(256);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feSystem->fDisplayWidth = 512;
        feSystem->fDisplayHeight = 448;
        feSystem->fHalfWidth = 256;
        feSystem->fHalfHeight = 224;
        set = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeOverlaySet;
        set->InitNode();
        set->fRoot.fInitProperties(false);
        set->fAddChildNodes(nullptr);
        for (int i = 0; i < kOverlays; ++i) {
            auto* o = new ("File", 0, FALLOC_RUNTIME) CFWorldNodeTextureOverlay;
            o->InitNode();
            o->fInitProperties(true);
            // Twenty overlays to a row and ten rows, x from -300 to 270 and y from -200 to 160.
            // Overlay 199 gets 19 * 30 - 300 = 270 and 9 * 40 - 200 = 160. The steps of 30 and 40
            // exceed the size of 24 by 30, so neighbours do not overlap.
            fePropertyInit(&o->fProperties[FOVERLAYPROP_X], float(i % 20) * 30 - 300, 0);
            fePropertyInit(&o->fProperties[FOVERLAYPROP_Y], float(i / 20) * 40 - 200, 0);
            o->fWidth = 24;
            o->fHeight = 30;
            o->fFlags |= FWORLDNODE_SHOWN;
            set->AddOverlay(o);
            overlays.push_back(o);
        }
    }

    // Undoes the constructor backwards: the overlays go before the set that lists them, and the
    // kernel stops last, after the last delete.
    ~OverlayBench()
    {
        for (CFWorldNodeTextureOverlay* o : overlays)
            delete o;
        delete set;
        delete feSystem;
        feSystem = nullptr;
        feShutdownPropertyHandler();
        bdCloseDisplay();
        bkShutdown();
    }
};

void OverlaySetFrame(benchmark::State& state)
{
    OverlayBench bench;
    for (auto _ : state) {
        bdBeginScene();
        bench.set->Update();
        bench.set->Render_Foreground(nullptr);
        bdEndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOverlays);
}
BENCHMARK(OverlaySetFrame);

// The reference: the overlays' quads with their matrices, drawn directly.
void OverlayQuadsDirect(benchmark::State& state)
{
    OverlayBench bench;
    bdBeginScene();
    bench.set->Render_Foreground(nullptr);   // matrices and vertices ready
    bdEndScene();
    // Chosen once, outside the timing, since the loop itself sets only object matrices.
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    for (auto _ : state) {
        bdBeginScene();
        for (CFWorldNodeTextureOverlay* o : bench.overlays) {
            bdSetObjectMatrix(o->fObjectMatrix);
            // Four strip vertices make two triangles, one quad for each overlay.
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, o->fVertices, 4);
        }
        bdEndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOverlays);
}
BENCHMARK(OverlayQuadsDirect);

}   // namespace
