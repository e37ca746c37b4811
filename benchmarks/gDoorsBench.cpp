// Doors and electrified switches: one frame of Update of 200 doors of
// proximity mode at rest (half closed, half open, the current character
// near every fourth), against the same distance tests over a plain array of
// door positions; and the nearest switch among 64 for the hero's electric
// attack against a plain nearest-point loop over their positions.
#include <benchmark/benchmark.h>

#include <vector>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Characters/CPropGulpo.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropDoors.h"
#include "Props/CPropElectrifiedTimedCollectible.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"

namespace {

// Sets doors in a line or switches in a square grid, and times the game's search or update against
// bare arithmetic on the same positions. Place builds either kind of prop and records its x and z,
// so the plain loops read exactly the points the props were placed at. A BenchDoors is filled by
// MakeDoors or by MakeSwitches, not both, because the users of props cast every entry to one type.
// The doors are put back at rest after each update, which keeps every iteration's work the same.
constexpr int kDoors = 200;
constexpr int kSwitches = 64;
constexpr float kDoorSpacing = 1000.0f;

struct BenchDoors : BenchLevel {
    std::vector<CPropObjectBase*> props;
    // Two floats per prop in the order of props: prop i has its x at 2i and its z at 2i + 1.
    std::vector<float> positions;   // x, z of each door or switch
    _TBCollisionBox leaf = {{0, 0, 0, 1}, {0, 0, 0, 1}, {100, 150, 10, 0}};
    _TBCollisionGeometry* geometry = nullptr;
    CCharacterManager* characters = nullptr;
    CPropGulpo* hero = nullptr;
    CElectrifiedTimedCollectibleManager switches;

    BenchDoors()
    {
        // One box geometry is shared by the bodies of all the props, so it has to outlive them;
        // the destructor deletes it last.
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &leaf, 1.0f, nullptr, 0);
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
        const float start[3] = {0.0f, 0.0f, 0.0f};
        auto* heroTransform = new ("File", 0, BALLOC_GAME) CFTransform(start, FTRANSFORM_ORIENTED);
        hero->SetTransform(heroTransform);
        // The constructor's reference is dropped once the hero has the transform. The door
        // benchmark goes on moving the hero through fTransform.
        heroTransform->Release();
        characters->m_pCurrentCharacter = hero;
    }
    ~BenchDoors()
    {
        // The manager's pointer is cleared first, so it does not refer to the hero once he is
        // deleted.
        characters->m_pCurrentCharacter = nullptr;
        for (CPropObjectBase* prop : props)
            delete prop;
        delete hero;
        delete characters;
        bcCollisionGeometryDelete(geometry, 0);
    }
    // A prop of the class at (x, 0, z) with a leaf's body, taken through both fix-up passes.
    template <class Prop>
    Prop* Place(CFEntityClass* entityClass, float x, float z)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        prop->fEntityClass = entityClass;
        const float at[4] = {x, 0.0f, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, int(BBODYFLAG_MOVING), 0, nullptr);
        prop->fKind = FSIMOBJKIND_BODY;
        prop->fBody = body;
        prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
        // Links body and prop both ways: the prop holds the owner record, and the body's userData
        // leads back through it to the prop.
        prop->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, prop};
        body->userData = prop->m_pOwner;
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        prop->SetTransform(transform);
        transform->Release();
        // Class, body, owner and transform are all in place before the first pass; the last pass
        // follows directly, with none in between.
        prop->PostLoadFixup(world, 0);
        prop->PostLoadFixup(world, fLastFixupPassNumber);
        props.push_back(prop);
        positions.push_back(x);
        positions.push_back(z);
        return prop;
    }
    void MakeDoors()
    {
        for (int i = 0; i < kDoors; i++) {
            auto* ec = new ("File", 0, BALLOC_GAME) CECDoors;
            ec->InitEntityClass();
            // Even doors start closed and odd ones open. The doors the hero comes near, 0, 4, 8
            // and so on, are all even, so each of them is a closed door asked to open.
            ec->fStartState = i % 2 ? DOOR_OPEN : DOOR_CLOSED;
            ec->fOpeningRule = 0;
            // The plain loop tests against 300, which is this 3 times 100. The hero's offsets of
            // 100 and 5000 fall well to either side of it.
            ec->fProximityRadius = 3.0f;
            const float x = float(i) * kDoorSpacing;
            auto* door = Place<CPropDoors>(ec, x, 0.0f);
            // The hero stays at height 0, midway between these limits.
            door->fBounds.min[1] = -150.0f;
            door->fBounds.max[1] = 150.0f;
        }
    }
    void MakeSwitches()
    {
        for (int i = 0; i < kSwitches; i++) {
            auto* ec = new ("File", 0, BALLOC_GAME) CECElectrifiedTimedCollectible;
            ec->InitEntityClass();
            // Eight columns by eight rows, 150 apart, from -500 to 550 on both axes. Switch 28 has
            // column 4 and row 3, so it stands at x 100, z -50.
            auto* s = Place<CPropElectrifiedTimedCollectible>(ec, float(i % 8) * 150.0f - 500.0f,
                                                              float(i / 8) * 150.0f - 500.0f);
            switches.AddSwitch(s, 0);
        }
        // The second pass starts only after every switch has been through the first. The cast
        // holds because props contains nothing but switches here.
        for (CPropObjectBase* prop : props)
            switches.AddSwitch(static_cast<CPropElectrifiedTimedCollectible*>(prop), 1);
    }
};

void BM_DoorsAtRestUpdate(benchmark::State& state)
{
    BenchDoors bench;
    bench.MakeDoors();
    std::vector<CPropDoors*> doors;
    for (CPropObjectBase* prop : bench.props)
        doors.push_back(static_cast<CPropDoors*>(prop));
    for (auto _ : state) {
        for (size_t i = 0; i < doors.size(); i++) {
            CPropDoors* door = doors[i];
            // The character is near every fourth door as it updates: it opens, then is put back at rest.
            bench.hero->fTransform->fPosition[0] = door->m_closedPosition[0] + (i % 4 == 0 ? 100.0f : 5000.0f);
            door->Update();
            // Maps the state back to the rest state it came from. Door 0 goes from closed to
            // opening and is set to closed again; an open door that began to close falls in the
            // other branch and is set to open.
            door->m_doorState = door->m_doorState == DOOR_OPENING || door->m_doorState == DOOR_CLOSED ? DOOR_CLOSED
                                                                                                        : DOOR_OPEN;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorsAtRestUpdate)->Unit(benchmark::kMicrosecond);

void BM_DoorDistanceTestsOverAnArray(benchmark::State& state)
{
    BenchDoors bench;
    bench.MakeDoors();
    const float radiusSquared = 300.0f * 300.0f;
    for (auto _ : state) {
        int near = 0;
        for (size_t i = 0; i < bench.positions.size(); i += 2) {
            // i steps over x and z pairs, so i / 2 is the door's number and the hero's offsets
            // match those of the door benchmark. An offset of 100 gives 10,000, under the limit of
            // 90,000, while 5000 gives 25,000,000; 50 of the 200 doors count as near.
            const float heroX = bench.positions[i] + ((i / 2) % 4 == 0 ? 100.0f : 5000.0f), heroZ = 0.0f;
            const float x = heroX - bench.positions[i], z = heroZ - bench.positions[i + 1];
            near += x * x + z * z < radiusSquared;
        }
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorDistanceTestsOverAnArray)->Unit(benchmark::kMicrosecond);

void BM_ClosestActiveSwitch(benchmark::State& state)
{
    BenchDoors bench;
    bench.MakeSwitches();
    const float at[4] = {30.0f, 0.0f, 20.0f, 1.0f};
    const float facing[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    for (auto _ : state) {
        // Declared inside the loop, so every search starts from the full range of 400 squared, the
        // same limit the plain loop starts with.
        float range = 400.0f * 400.0f;
        benchmark::DoNotOptimize(bench.switches.FindClosestActiveSwitch(at, range, facing, 0.5f));
    }
    // One call searches all the switches, so the rate is per switch looked at, not per search.
    state.SetItemsProcessed(state.iterations() * kSwitches);
}
BENCHMARK(BM_ClosestActiveSwitch)->Unit(benchmark::kNanosecond);

void BM_NearestPointLoop(benchmark::State& state)
{
    BenchDoors bench;
    bench.MakeSwitches();
    const float at[2] = {30.0f, 20.0f};
    for (auto _ : state) {
        // Holds the squared distance to beat, so no square root is needed. From (30, 20) the
        // nearest is switch 28 at (100, -50), with 4900 + 4900 = 9800. The strict comparison keeps
        // the earlier of two equal distances, and found stays -1 if nothing is within 400. Facing
        // plays no part here, unlike in the manager's search.
        float best = 400.0f * 400.0f;
        int found = -1;
        for (size_t i = 0; i < bench.positions.size(); i += 2) {
            const float x = bench.positions[i] - at[0], z = bench.positions[i + 1] - at[1];
            const float d = x * x + z * z;
            if (d < best)
                best = d, found = int(i / 2);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kSwitches);
}
BENCHMARK(BM_NearestPointLoop)->Unit(benchmark::kNanosecond);

}   // namespace
