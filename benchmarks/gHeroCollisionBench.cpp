// The hero's collision report (CollidedWith) over 1,000 collisions with
// nodes of mixed classes, as a level's props and enemies meet him: poles,
// fireman poles, plates, bounce pads, enemies and plain props, with no
// attack under way and breathing (so nothing is requested); against
// BM_PlainClassSwitch, a plain switch on the same class ids that counts the
// kinds. Each counts collisions.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CPropGulpo.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

constexpr int kHitNodes = 1000;
// Eight entries dealt out in turn over 1,000 nodes give 125 nodes each.
// FENTITYCLASSID_PROPBODYBASE is listed twice, so plain props make up 250.
const EFEntityClassId kHitClasses[] = {FENTITYCLASSID_PROPBODYBASE, FENTITYCLASSID_POLE,
                                       FENTITYCLASSID_FIREMANPOLE,  FENTITYCLASSID_REVROLLPLATE,
                                       FENTITYCLASSID_B_DOING,      FENTITYCLASSID_DESTRUCTABLEOBJECT,
                                       FENTITYCLASSID_COLLECTIBLE,  FENTITYCLASSID_PROPBODYBASE};

// The arrays others and hits run in parallel: hits[i] is the collision between the hero's body and
// the body of others[i]. Both benchmarks build this same level, so they walk the same nodes.
struct HitLevel : BenchLevel {
    CPropGulpo* hero = nullptr;
    std::vector<CPropObjectBase*> others;
    std::vector<CFEntityClass*> classes;
    std::vector<_TBSimulationCollision> hits;

    HitLevel()
    {
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        hero->InitNode();
        hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
        sector->AttachSiblingNode(hero, nullptr);
        _TBBody* body = Body(BBODYTYPE_SPHERE, 0.0f, 40.0f, 0.0f, 40.0f, 40.0f, 40.0f);
        hero->fKind = FSIMOBJKIND_BODY;
        hero->fBody = body;
        // Points at the hero's own fBody field, not at the body itself, so it is valid only while
        // the hero exists. The other nodes are wired the same way.
        hero->fMainBody = reinterpret_cast<_TBBody**>(&hero->fBody);
        // The states are created before the manager is asked for one, since the request below
        // passes m_pBreatheState as a pointer.
        hero->CreateStates();
        hero->CreateGenericStates();
        hero->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(hero, "Hero", 4);
        hero->m_pStateManager->RequestStateChange(hero->m_pBreatheState, false, false, nullptr, true);
        hero->m_standingTime = 10.0f;
        // Makes one class object per table entry, so the repeated id yields two separate objects.
        // Each is shared by 125 nodes.
        for (EFEntityClassId id : kHitClasses)
            classes.push_back(fGlobalEntityClassFactories[id]());
        for (int i = 0; i < kHitNodes; i++) {
            auto* other = new ("File", 0, BALLOC_GAME) CPropObjectBase;
            other->InitNode();
            // The pointer is borrowed: no reference is taken here, so the destructor must clear it
            // before the node is deleted.
            other->fEntityClass = classes[size_t(i) % classes.size()];
            // Runs from -200 to 190 in steps of 10 and repeats every 40 nodes, so 25 nodes share
            // each spot.
            const float x = float(i % 40 - 20) * 10.0f;
            other->GetSafeTransform()->SetPosition(x, -100.0f, -50.0f);
            sector->AttachSiblingNode(other, nullptr);
            _TBBody* made = Body(BBODYTYPE_SPHERE, x, -100.0f, -50.0f, 30.0f, 30.0f, 30.0f);
            other->fKind = FSIMOBJKIND_BODY;
            other->fBody = made;
            other->fMainBody = reinterpret_cast<_TBBody**>(&other->fBody);
            others.push_back(other);
            // Zeroed first, then only the normal, along +z, and the two bodies are filled in. The
            // hero is always body1.
            _TBSimulationCollision hit = {};
            hit.collision.normal[2] = 1.0f;
            hit.body1 = body;
            hit.body2 = made;
            hits.push_back(hit);
        }
    }
    ~HitLevel()
    {
        for (CPropObjectBase* other : others) {
            // Cleared because the node holds no reference of its own; the classes are released
            // once each, after all the nodes are gone.
            other->fEntityClass = nullptr;
            DeleteNode(other);
        }
        for (CFEntityClass* made : classes)
            made->Release();
        // The hero's body links are dropped before he is detached and deleted, so his teardown
        // finds no body attached.
        hero->fKind = FSIMOBJKIND_UNSET;
        hero->fBody = nullptr;
        hero->fMainBody = nullptr;
        hero->Detach();
        delete hero;
    }
};

void BM_HeroCollidedWith(benchmark::State& state)
{
    HitLevel level;
    int64_t kept = 0;
    for (auto _ : state) {
        for (int i = 0; i < kHitNodes; i++) {
            CPropObjectBase* other = level.others[size_t(i)];
            // Adds up the return values, which keeps the calls' results in use and feeds the
            // counter below.
            kept += level.hero->CollidedWith(other->fEntityClass->fId, other, &level.hits[size_t(i)], 1);
        }
        benchmark::DoNotOptimize(kept);
    }
    // Averaged over the iterations, so it reads as the total returned by one pass over the 1,000
    // collisions, however long the run.
    state.counters["kept"] = double(kept) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kHitNodes);
}
BENCHMARK(BM_HeroCollidedWith)->Unit(benchmark::kMicrosecond);

void BM_PlainClassSwitch(benchmark::State& state)
{
    HitLevel level;
    int64_t kinds[4] = {};
    for (auto _ : state) {
        for (int i = 0; i < kHitNodes; i++) {
            // The id is read through the node and its class object, as in the hero's pass, so the
            // reference pays for the same pointer chasing.
            switch (int(level.others[size_t(i)]->fEntityClass->fId)) {
            case FENTITYCLASSID_POLE:
            case FENTITYCLASSID_FIREMANPOLE:
                kinds[0]++;
                break;
            case FENTITYCLASSID_REVROLLPLATE:
            case FENTITYCLASSID_B_DOING:
                kinds[1]++;
                break;
            case FENTITYCLASSID_MASTERSPECTRALHUNTER:
                kinds[2]++;
                break;
            default:
                kinds[3]++;
                break;
            }
        }
        benchmark::DoNotOptimize(kinds);
    }
    // Reports the default case: with this table, 250 plain props, 125 destructable objects and 125
    // collectibles, so 500 per pass.
    state.counters["kept"] = double(kinds[3]) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kHitNodes);
}
BENCHMARK(BM_PlainClassSwitch)->Unit(benchmark::kMicrosecond);

}   // namespace
