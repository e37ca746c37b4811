// Pick-ups: one frame of Update and PostUpdate of 500 spinning, bobbing
// coins, each with a body in the level's simulation, against writing the
// same orientations and bobbed positions into the bodies directly (the
// same body calls, without the pick-up around them); and the manager's
// Reset and ghosting of 2,000 filed coins against the same calls in a loop
// over a plain array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

// Times coins through four benchmarks in two pairs, each pair doing the same work with and without
// the game's own layer around it. Each benchmark builds its own BenchPickUps, which makes the
// coins before the timed loop and removes them after it. The spinning pair drives 500 coins; the
// other drives 2,000 through three sweeps of state changes. Both sides of a pair count coins as
// items, so their rates compare directly.
constexpr int kSpinning = 500;
constexpr int kFiled = 2000;
constexpr int kCoinType = 10;
constexpr float kBob = 25.0f;
constexpr float kSpin = 3.14159265f;

struct BenchPickUps : BenchLevel {
    CECCollectible* coinClass = nullptr;
    std::vector<CCollectible*> coins;

    // The coins, each with a body in the level's simulation.
    explicit BenchPickUps(int count)
    {
        coinClass = new ("File", 0, BALLOC_GAME) CECCollectible;
        coinClass->InitEntityClass();
        coinClass->fCollectibleType = kCoinType;
        coinClass->fActiveAtStart = 1;
        coinClass->fSpin = coinClass->fBob = 1;
        for (int i = 0; i < count; i++) {
            auto* c = new ("File", 0, BALLOC_GAME) CCollectible;
            c->InitNode();
            // Coins fill rows of 50, 60 apart. Coin 123 has column 23 and row 2, so it stands at x
            // 1380, z 120.
            const float x = float(i % 50) * 60.0f, z = float(i / 50) * 60.0f;
            c->GetSafeTransform()->SetPosition(x, 30.0f, z);
            c->fEntityClass = coinClass;
            c->m_type = kCoinType;
            c->m_state = COLLECTIBLE_COLLECTIBLE;
            c->m_enabled = c->m_startEnabled = 1;
            // The direct benchmark bobs around this point, so it must equal the position given to
            // the transform and the body.
            bmVectorSet(c->m_startPosition, x, 30.0f, z, 1.0f);
            sector->AttachSiblingNode(c, nullptr);
            c->fKind = FSIMOBJKIND_BODY;
            c->fBody = Body(BBODYTYPE_SPHERE, x, 30.0f, z, 20, 20, 20);
            // fMainBody holds the address of a body pointer, here the coin's own fBody field, so
            // fBody has to be set for GetMainBody to lead to the body.
            c->fMainBody = reinterpret_cast<_TBBody**>(&c->fBody);
            coins.push_back(c);
        }
    }
    ~BenchPickUps()
    {
        // CleanUp comes before the deletions because the manager may have been given these coins
        // through AddCollectible.
        game->m_pCollectiblesManager->CleanUp();
        for (CCollectible* c : coins) {
            c->fEntityClass = nullptr;   // the bench's own class
            DeleteNode(c);
        }
        // One class object serves all the coins, so it is deleted once, after every coin has let
        // go of it.
        delete coinClass;
    }
};

void BM_PickUpsSpinAndBob(benchmark::State& state)
{
    BenchPickUps bench(kSpinning);
    for (auto _ : state)
        for (CCollectible* c : bench.coins) {
            c->Update();
            c->PostUpdate();
        }
    state.SetItemsProcessed(state.iterations() * kSpinning);
}
BENCHMARK(BM_PickUpsSpinAndBob)->Unit(benchmark::kMicrosecond);

void BM_BodiesSpunAndBobbedDirectly(benchmark::State& state)
{
    BenchPickUps bench(kSpinning);
    // One angle per coin, kept between frames; at 0 the sine is 0 and the coin sits at its start
    // height.
    std::vector<float> angles(kSpinning, 0.0f);
    for (auto _ : state)
        for (int i = 0; i < kSpinning; i++) {
            CCollectible* c = bench.coins[size_t(i)];
            _TBBody* body = c->GetMainBody();
            float& angle = angles[size_t(i)];
            float position[4];
            bmVectorCopy(position, c->m_startPosition);
            // With a start height of 30 and a bob of 25 the height stays between 5 and 55; a
            // quarter turn gives the top, 55.
            position[1] += std::sin(angle) * kBob;
            bcBodyEnable(body, 0);
            bBodyStop(body);
            bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
            bSimUpdateBodyContacts(body->simulation, body);
            c->fNextTransform->SetPosition(position);
            // The angle advances after the position is written, so a frame's height uses the old
            // angle and its orientation the new one. fmod wraps it below a full turn, so it does
            // not grow over a long run.
            angle = std::fmod(angle + kSpin * CFSystem::deltaTSeconds, 6.2831853f);
            float q[4];
            bmQuatYRotation(q, angle);
            bcBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
        }
    state.SetItemsProcessed(state.iterations() * kSpinning);
}
BENCHMARK(BM_BodiesSpunAndBobbedDirectly)->Unit(benchmark::kMicrosecond);

void BM_ManagerResetsAndGhostsFiledPickUps(benchmark::State& state)
{
    BenchPickUps bench(kFiled);
    CCollectiblesManager* manager = bench.game->m_pCollectiblesManager;
    // The pass is the outer loop: every coin goes through pass 0 before the first goes through
    // pass 1.
    for (int pass : {0, 1})
        for (CCollectible* c : bench.coins)
            manager->AddCollectible(pass, c);
    for (auto _ : state) {
        manager->Reset();
        manager->ShowAllOfTypeAsUncollectible(kCoinType, 0.5f);
        // Shows the ghosted coins as collectible again, so that each iteration asks for the same
        // changes.
        manager->ShowAllOfTypeAsCollectible(kCoinType, 0.0f);
    }
    state.SetItemsProcessed(state.iterations() * kFiled);
}
BENCHMARK(BM_ManagerResetsAndGhostsFiledPickUps)->Unit(benchmark::kMicrosecond);

void BM_PlainArrayResetsAndGhostsPickUps(benchmark::State& state)
{
    BenchPickUps bench(kFiled);
    for (auto _ : state) {
        for (CCollectible* c : bench.coins)
            c->Reset();
        // Separate sweeps over the whole array, not one combined loop, mirror the manager's three
        // calls. Hidden coins are passed over in both of the show sweeps.
        for (CCollectible* c : bench.coins)
            if (c->m_state != COLLECTIBLE_HIDDEN)
                c->ShowUncollectible(0.5f);
        for (CCollectible* c : bench.coins)
            if (c->m_state != COLLECTIBLE_HIDDEN)
                c->ShowCollectible();
    }
    state.SetItemsProcessed(state.iterations() * kFiled);
}
BENCHMARK(BM_PlainArrayResetsAndGhostsPickUps)->Unit(benchmark::kMicrosecond);

}   // namespace
