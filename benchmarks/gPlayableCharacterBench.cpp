// Fifty playable characters in a level of ledges (a floor and a ring of
// walls 70 high): one frame of their update, each walking along its facing
// toward a wall and searching for a ledge every frame (finding it), against moving the same fifty
// bodies toward their targets with bcBodyLerpToVelocity alone; and the
// velocity blend's fraction read from the power table against powf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Util/Homers.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr int kCharacters = 50;

// A character that walks on along its facing whatever the pad says.
class CBenchCharacter : public CPropPlayableCharacter {
public:
    void CheckActions() override {}
};

struct BenchLedges : BenchLevel {
    CCharacterManager* manager = nullptr;
    std::vector<CBenchCharacter*> characters;
    SStatePhysicsProperties walk = {PSF_FORCED, 1.25f, 0.26f, 0.16f, 0};

    BenchLedges()
    {
        InitPowLookUpTables();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        Body(BBODYTYPE_BOX, 0, -60, 0, 2000, 10, 2000);   // the floor
        for (float side : {-900.0f, 900.0f}) {            // ledges 70 high all round
            Body(BBODYTYPE_BOX, side, 0, 0, 50, 70, 900);
            Body(BBODYTYPE_BOX, 0, 0, side, 900, 70, 50);
        }
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        for (int i = 0; i < kCharacters; i++) {
            auto* c = new ("File", 0, BALLOC_GAME) CBenchCharacter;
            c->InitNode();
            // In a row 60 in front of the wall at z = -850, facing it (-z): every one finds the ledge.
            c->GetSafeTransform()->SetPosition(float(i) * 30.0f - 750.0f, 11.0f, -790.0f);
            sector->AttachSiblingNode(c, nullptr);
            _TBBody* body =
                Body(BBODYTYPE_SPHERE, c->fTransform->fPosition[0], 11.0f, c->fTransform->fPosition[2], 40, 40, 40);
            c->fKind = FSIMOBJKIND_BODY;
            c->fBody = body;
            c->fMainBody = reinterpret_cast<_TBBody**>(&c->fBody);
            c->m_alwaysUpdate = 1;
            c->m_pCurrentProperties = &walk;
            c->m_ledgeFlags = LEDGE_SEARCH_AIRBORNE;
            c->m_ledgeHangDrop = 59.0f;
            manager->AddToList(c);
            characters.push_back(c);
        }
    }
    ~BenchLedges()
    {
        for (CBenchCharacter* c : characters)
            DeleteNode(c);
        delete manager;
    }
};

void BM_FiftyCharactersWalkAndSearchLedges(benchmark::State& state)
{
    BenchLedges bench;
    int64_t found = 0;
    for (auto _ : state) {
        for (CBenchCharacter* c : bench.characters) {
            c->Update();
            found += (c->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN)) != 0;
        }
    }
    // The share of character updates that found a ledge.
    state.counters["ledges"] = double(found) / double(state.iterations() * kCharacters);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiftyCharactersWalkAndSearchLedges)->Unit(benchmark::kMicrosecond);

void BM_FiftyBodiesLerpToVelocity(benchmark::State& state)
{
    BenchLedges bench;
    const float target[4] = {100.0f, 0.0f, 50.0f, 1.0f};
    for (auto _ : state)
        for (CBenchCharacter* c : bench.characters)
            bcBodyLerpToVelocity(c->GetMainBody(), target, CoveredFraction(0.16f, 1.0f));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiftyBodiesLerpToVelocity)->Unit(benchmark::kMicrosecond);

void BM_BlendFractionTable(benchmark::State& state)
{
    BenchPlatform platform;
    InitPowLookUpTables();
    float k = 0.16f, sum = 0.0f;
    for (auto _ : state) {
        k = k < 0.9f ? k + 0.001f : 0.1f;
        sum += CoveredFraction(k, 1.0f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlendFractionTable);

void BM_BlendFractionPowf(benchmark::State& state)
{
    float k = 0.16f, sum = 0.0f;
    for (auto _ : state) {
        k = k < 0.9f ? k + 0.001f : 0.1f;
        sum += 1.0f - std::pow(1.0f - k, 1.0f + k * 0.01f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlendFractionPowf);

}   // namespace
