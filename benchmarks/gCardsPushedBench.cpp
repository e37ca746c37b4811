// The collector cards' push over the demo's own world "MuseumMenus" (the
// panels taken, the masks and pictures found, and sixty cards built: each an
// icon, a picture box and a number copied from their templates and added to
// the box) against copying the same 180 nodes alone. Between iterations,
// untimed, the copies are deleted and the box emptied.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CIconScrollBox.h"
#include "gBenchFrontEnd.h"

namespace {

void LeaveSet(CFWorldNode* node)
{
    if (auto* overlay = dynamic_cast<CFWorldNodeOverlay*>(node); overlay && overlay->fOwningSet)
        overlay->fOwningSet->RemoveOverlay(overlay);
}

// A copy out of its set and deleted with its one child (a card's picture box).
void DeleteCopy(CFWorldNode* node)
{
    if (!node)
        return;
    LeaveSet(node->fFirstChild);
    LeaveSet(node);
    node->Delete();
}

// The box emptied of its cards, as before the push.
void EmptyBox(CIconScrollBox* box)
{
    std::fill(std::begin(box->m_icons), std::end(box->m_icons), nullptr);
    box->m_iconCount = 0;
    box->m_rowsUsed = 0;
    box->m_highestRow = 0;
    box->m_nextColumn = 0;
    box->m_totalLines = 0;
}

void CardsPush(benchmark::State& state, bool replicateOnly)
{
    BenchFrontEnd bench("MuseumMenus", "");
    auto* cards = dynamic_cast<CComponent_CollectorsCards*>(
        bench.game->m_pFrontEndManager->GetComponent(FRONTEND_COLLECTORCARDS));
    if (!cards || !cards->m_pScrollBox || !cards->m_pTemplateIcon || !cards->m_pTemplateBox || !cards->m_pNumber) {
        state.SkipWithError("the gallery was not made");
        return;
    }
    CIconScrollBox* box = cards->m_pScrollBox;
    CFWorldSector* sector = box->fSector;
    CFWorldNode* copies[COLLECTORSCARDS][2] = {};
    for (auto _ : state) {
        state.PauseTiming();
        for (CCollectorsCard* card : cards->m_cards) {
            if (card)
                DeleteCopy(card->m_pCaption);
            DeleteCopy(card);
        }
        for (auto& pair : copies) {
            DeleteCopy(pair[1]);
            DeleteCopy(pair[0]);
            pair[0] = pair[1] = nullptr;
        }
        EmptyBox(box);
        cards->m_panelCount = 0;
        state.ResumeTiming();
        if (replicateOnly) {
            for (auto& pair : copies) {
                pair[0] = cards->m_pTemplateIcon->ReplicateNode(box, sector, FATTACH_CHILD, "CopyOf%s", 0);
                cards->m_pTemplateBox->ReplicateNode(pair[0], sector, FATTACH_CHILD, "CopyOf%s", 0);
                pair[1] = cards->m_pNumber->ReplicateNode(box, sector, FATTACH_CHILD, "CopyOf%s", 0);
            }
        } else {
            cards->Pushed(nullptr);
        }
        benchmark::DoNotOptimize(box->m_iconCount);
    }
}

void BM_CollectorsCardsPushed(benchmark::State& state) { CardsPush(state, false); }
BENCHMARK(BM_CollectorsCardsPushed);
void BM_CollectorsCardsReplicateOnly(benchmark::State& state) { CardsPush(state, true); }
BENCHMARK(BM_CollectorsCardsReplicateOnly);

}   // namespace
