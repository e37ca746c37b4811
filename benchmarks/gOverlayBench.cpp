// A frame of the game's 2D layer: 1,000 overlays in 40 sets, half of them
// text (a 12-character line of DejaVu Sans) and half plain quads, each with a
// colour that pulses, so every matrix is recomputed; the manager's update
// then its draw, against printing the same strings and drawing the same
// quads directly with matrices computed beforehand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "Platform/plVideo.h"
#include "bBenchPackage.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "font/font.h"

namespace {

constexpr int kSets = 40;
constexpr int kPerSet = 25;
constexpr char16_t kText[] = u"Score 012345";

struct LayerBench {
    BenchPlatform platform;
    _TBPackageIndex* package = nullptr;
    _TBFont* font = nullptr;
    CFResource* fontClient = nullptr;
    COverlayManager* manager = nullptr;
    std::vector<COverlay*> overlays;

    LayerBench()
    {
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        CFSystem::deltaT60ths = 1.0f;
        font = BenchSansFont(0x7D02, &package);
        // A client that holds the font as a loaded package's client would.
        fontClient = new ("File", 0, BALLOC_GAME) CFResource(0, "sans.fnt", EFResourceClientType(BRESOURCETYPE_FONT));
        fontClient->fResource = font;
        fontClient->fFlags |= FRESOURCECLIENT_LOADED;
        COverlay::ms_screenScaleX = 512.0f / 640.0f;
        COverlay::ms_screenScaleY = 448.0f / 480.0f;
        manager = new ("File", 0, BALLOC_GAME) COverlayManager;
        for (int s = 0; s < kSets; ++s) {
            auto* set = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "bench", OVERLAYSET_SHOWN);
            manager->AddOverlaySet(set, 1);
            for (int i = 0; i < kPerSet; ++i) {
                const int n = s * kPerSet + i;
                const float x = float(n % 20) * 30.0f - 300.0f, y = float(n / 20) * 9.0f - 220.0f;
                COverlay* overlay;
                if (n % 2)
                    overlay = new ("File", 0, BALLOC_GAME)
                        CStringOverlay(x, y, kText, fontClient, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND, 0);
                else
                    overlay = new ("File", 0, BALLOC_GAME)
                        CTextureOverlay(x, y, 24, 8, nullptr, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND, 0);
                overlay->AlterTo(OVERLAYINFO_COLOUR, 1, 0, 0, 1, 60, 0, 0, OVERLAYTASK_PINGPONG | OVERLAYTASK_SIN2_3HALFPI);
                set->AddOverlay(overlay, 1);
                overlays.push_back(overlay);
            }
        }
    }

    ~LayerBench()
    {
        delete manager;
        fontClient->fFlags &= ~FRESOURCECLIENT_LOADED;
        fontClient->fResource = nullptr;
        fontClient->Release();
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bdCloseDisplay();
        bkShutdown();
    }
};

void OverlayLayerFrame(benchmark::State& state)
{
    LayerBench bench;
    for (auto _ : state) {
        bdBeginScene();
        bench.manager->Update();
        bench.manager->Draw();
        bdEndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSets * kPerSet);
}
BENCHMARK(OverlayLayerFrame);

// The reference: the same strings printed and plain quads drawn in the same
// order (so the font's texture is bound again after each quad, as in the
// layer), each with its matrix and colour worked out before the loop.
void OverlayLayerDirect(benchmark::State& state)
{
    LayerBench bench;
    bdBeginScene();
    bench.manager->Update();
    bench.manager->Draw();   // the matrices and sizes
    bdEndScene();
    _TBPrimVertex quad[4] = {};
    for (int i = 0; i < 4; ++i) {
        quad[i].position[0] = i < 2 ? -12.0f : 12.0f;
        quad[i].position[1] = i % 2 ? -4.0f : 4.0f;
        quad[i].colour[0] = 117;
        quad[i].colour[1] = quad[i].colour[2] = quad[i].colour[3] = 127;
    }
    std::vector<CStringOverlay*> texts;
    for (COverlay* overlay : bench.overlays)
        texts.push_back(dynamic_cast<CStringOverlay*>(overlay));
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    for (auto _ : state) {
        bdBeginScene();
        for (size_t i = 0; i < bench.overlays.size(); ++i) {
            const COverlay* overlay = bench.overlays[i];
            bdSetObjectMatrix(overlay->m_matrix);
            const _TBFontFormatting format{-overlay->m_halfWidth, overlay->m_halfHeight, 2 * overlay->m_halfWidth,
                                           2 * overlay->m_halfHeight, BFONTHALIGN_LEFT, BFONTVALIGN_TOP, 0, 0.0f};
            if (const CStringOverlay* text = texts[i]) {
                bdPrintFont(bench.font, text->m_text, int(text->m_length), &format, 117, 127, 127, 127, nullptr,
                            nullptr);
            } else {
                bdSetTexture(0, nullptr);
                bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
            }
        }
        bdEndScene();
    }
    bdPopProjectionMode();
    state.SetItemsProcessed(int64_t(state.iterations()) * kSets * kPerSet);
}
BENCHMARK(OverlayLayerDirect);

}   // namespace
