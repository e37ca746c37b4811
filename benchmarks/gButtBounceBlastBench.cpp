// The butt bounce's radial blast of the third slam (reach 300) over 1,000
// simulated props of one sector, in a grid 40 apart around the hero (about
// 180 within reach), each recording the damage dealt; against
// BM_PlainBlastLoop, a loop over the same props with the same distance,
// height and flag tests that only counts. Each counts blasts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStates.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

// The fixture places a hero and a grid of props in the sector that its base level provides, and
// each benchmark builds its own copy. One benchmark hands the hero to the bounce state's blast and
// reads the result from the props' own counters. The other repeats the selection by hand from the
// nodes' positions, flags and body owners. Both report the average number hit per blast, so the
// two counters can be compared.
constexpr int kBlastProps = 1000;
constexpr float kBlastReach = 300.0f;
constexpr float kBlastHeight = 200.0f;
constexpr int kBlastThirdSlam = 3;

class CBlastProp : public CPropObjectBase {
public:
    int Damage(SDamage*) override
    {
        hits++;
        return 1;
    }
    int64_t hits = 0;
};

struct BlastLevel : BenchLevel {
    CPropGulpo* hero = nullptr;
    CGulpoStateButtBounce* bounce = nullptr;
    std::vector<CBlastProp*> props;

    // The base level is constructed first, so its sector is ready when the nodes are attached.
    BlastLevel()
    {
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        hero->InitNode();
        hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
        sector->AttachSiblingNode(hero, nullptr);
        hero->m_attackDamageKind = kBlastThirdSlam;
        bounce = new ("File", 0, BALLOC_GAME) CGulpoStateButtBounce;
        for (int i = 0; i < kBlastProps; i++) {
            auto* prop = new ("File", 0, BALLOC_GAME) CBlastProp;
            prop->InitNode();
            // 40 columns by 25 rows: x runs from -800 to 760 and z from -480 to 480. Prop 500 gets
            // column 20 and row 12, which is the hero's own spot at 0, 0. 177 grid points lie
            // closer than 300.
            const float x = float(i % 40 - 20) * 40.0f, z = float(i / 40 - 12) * 40.0f;
            prop->GetSafeTransform()->SetPosition(x, 0.0f, z);
            sector->AttachSiblingNode(prop, nullptr);
            prop->fFlags |= FWORLDNODE_ENABLED;
            _TBBody* body = Body(BBODYTYPE_SPHERE, x, 0.0f, z, 15.0f, 15.0f, 15.0f);
            prop->fKind = FSIMOBJKIND_BODY;
            prop->fBody = body;
            prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
            prop->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, prop};
            body->userData = prop->m_pOwner;
            props.push_back(prop);
        }
    }
    // Runs before the base destructor, so the nodes go while the level still stands.
    ~BlastLevel()
    {
        for (CBlastProp* prop : props)
            DeleteNode(prop);
        delete bounce;
        hero->Detach();
        delete hero;
    }
};

void BM_ButtBounceRadialBlast(benchmark::State& state)
{
    BlastLevel level;
    for (auto _ : state)
        level.bounce->ButtBounceRadialBlast(level.hero, kBlastReach);
    // The counters have grown over all iterations, so the sum is divided by the iteration count to
    // give hits per blast.
    int64_t hits = 0;
    for (const CBlastProp* prop : level.props)
        hits += prop->hits;
    // The props hit by one blast.
    state.counters["hit"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButtBounceRadialBlast)->Unit(benchmark::kMicrosecond);

void BM_PlainBlastLoop(benchmark::State& state)
{
    BlastLevel level;
    const float* at = level.hero->fTransform->fPosition;
    int64_t hits = 0;
    for (auto _ : state) {
        for (CBlastProp* prop : level.props) {
            const _TBBody* body = prop->fGetBody();
            const auto* owner = static_cast<const SBodyOwner*>(body->userData);
            // The owner is tested for null before its kind is read.
            if (!(prop->fFlags & FWORLDNODE_ENABLED) || !owner || owner->kind != BODYOWNER_BODY || (body->flags & 0x2))
                continue;
            const float* p = prop->fTransform->fPosition;
            const float dx = p[0] - at[0], dz = p[2] - at[2];
            // Squared distances avoid a square root, and the comparison adds 0 or 1. Height is
            // tested apart from the distance, which covers x and z only.
            hits += std::fabs(p[1] - at[1]) < kBlastHeight && dx * dx + dz * dz < kBlastReach * kBlastReach;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBlastLoop)->Unit(benchmark::kMicrosecond);

}   // namespace
