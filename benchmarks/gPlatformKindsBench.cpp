// The platform kinds a bounce, a rev, a clock or a passer-by drives: one
// frame of Update of 300 of them, fifty each of axis-aligned (ping-pong),
// rotating (turning and pausing), retracting, butt-bounce (resting between
// bounces, as they mostly are), rev-roll and rev-roll rotating platforms (the
// two rev-roll kinds driven by their plates and wrapping at their ends, so
// that they never stop), against writing the
// same platforms' body poses and velocities from a table worked out
// beforehand. And the crumbling platform's space test with 50 player
// characters' bodies in the simulation, against a plain loop of the same
// box tests.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropAxisAlignedPlatform.h"
#include "Props/CPropButtBouncePlatform.h"
#include "Props/CPropCrumblingPlatform.h"
#include "Props/CPropRetractingPlatform.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "Props/CPropRevRollRotatingPlatform.h"
#include "Props/CPropRotatingPlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "gBenchLevel.h"
#include "gBenchPlatforms.h"

namespace {

constexpr int kEachKind = 50;
constexpr int kKindFrames = 600;   // ten seconds of frames
constexpr int kSpaceCharacters = 50;

// A class of its defaults.
template <class Class>
Class* NewKindClass()
{
    auto* entityClass = new ("File", 0, BALLOC_GAME) Class;
    entityClass->InitEntityClass();
    return entityClass;
}

// A body's pose and motion in a frame: position, orientation, velocity and spin.
struct BodyFrame {
    TBVector position, orientation, velocity, spin;
};

struct BenchPlatformKinds : BenchLevel {
    _TBCollisionBox slab = {{0, 0, 0, 1}, {0, 0, 0, 1}, {100, 10, 100, 0}};
    _TBCollisionGeometry* geometry = nullptr;
    std::vector<CPropObjectBase*> platforms;
    std::vector<CFWorldNode*> others;   // plates and splines
    std::vector<BodyFrame> frames;      // each platform's body, frame by frame

    BenchPlatformKinds()
    {
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &slab, 1.0f, nullptr, 0);
        for (int i = 0; i < kEachKind; i++) {
            const float z = float(i) * 300.0f;
            auto* axis = NewKindClass<CECAxisAlignedPlatform>();
            axis->fBackAndForth = 1, axis->fRepeat = 1, axis->fDistance = 5.0f, axis->fTripTime = 2.0f;
            axis->fSpeedUpPercent = axis->fSlowDownPercent = 20.0f;
            Add(new ("File", 0, BALLOC_GAME) CPropAxisAlignedPlatform, axis, 0.0f, z);
            auto* rotating = NewKindClass<CECRotatingPlatform>();
            rotating->fRotateTime = 2.0f, rotating->fWaitTime = 0.5f, rotating->fSpinUpTime = 0.5f;
            rotating->fSpinDownTime = 0.5f;
            Add(new ("File", 0, BALLOC_GAME) CPropRotatingPlatform, rotating, 1000.0f, z);
            auto* retracting = NewKindClass<CECRetractingPlatform>();
            retracting->fOutTime = 1.0f, retracting->fReturnTime = 1.0f, retracting->fOutAgainTime = 0.5f;
            retracting->fStartPercent = float(i * 2);
            Add(new ("File", 0, BALLOC_GAME) CPropRetractingPlatform, retracting, 2000.0f, z);
            auto* block = NewKindClass<CECButtBouncePlatform>();
            block->fStages = 3;
            Add(new ("File", 0, BALLOC_GAME) CPropButtBouncePlatform, block, 3000.0f, z);
            auto* revRoll = NewKindClass<CECRevRollPlatform>();
            revRoll->fWrap = 1, revRoll->fAcceleration = 2.0f;
            revRoll->fSpline.crc = Name(Line(4000.0f, z, 1000.0f));
            revRoll->fPlate.crc = Name(DrivenPlate());
            Add(new ("File", 0, BALLOC_GAME) CPropRevRollPlatform, revRoll, 4000.0f, z);
            auto* turning = NewKindClass<CECRevRollRotatingPlatform>();
            turning->fEndMode2 = 1, turning->fAxis = 1;
            turning->fPlate.crc = Name(DrivenPlate());
            Add(new ("File", 0, BALLOC_GAME) CPropRevRollRotatingPlatform, turning, 5000.0f, z);
        }
        // The bodies' frames, a frame of 1/60 s at a time, worked out once.
        frames.resize(platforms.size() * kKindFrames);
        BodyFrame* out = frames.data();
        for (int frame = 0; frame < kKindFrames; frame++)
            for (CPropObjectBase* p : platforms) {
                p->Update();
                _TBBody* body = p->GetMainBody();
                bcBodyGetPosition(body, out->position, BBODYPOSREF_ROTATION);
                bcBodyGetOrientation(body, out->orientation, BBODYPOSREF_ROTATION);
                bcBodyGetVelocity(body, out->velocity, BBODYSPACE_WORLD);
                bcBodyGetAngularVelocity(body, out->spin, BBODYSPACE_WORLD);
                out++;
            }
    }
    ~BenchPlatformKinds()
    {
        // A platform deletes its body and its class with it.
        for (CPropObjectBase* platform : platforms) {
            platform->fMainBody = nullptr;
            delete platform;
        }
        // The named nodes leave the level's tree before they go, in any order.
        world->fNodeTreeRoot = nullptr;
        for (CFWorldNode* node : others) {
            node->fTreeParent = node->fTreeLower = node->fTreeHigher = nullptr;
            delete node;
        }
        bcCollisionGeometryDelete(geometry, 0);
    }
    // The platform of the class with a box body and a transform at (x, 0, z), both fix-up passes run.
    void Add(CPropObjectBase* platform, CFEntityClass* entityClass, float x, float z)
    {
        platform->fEntityClass = entityClass;
        BenchPlatformBody(platform, geometry, x, z);
        platform->fBounds.min[2] = -100.0f, platform->fBounds.max[2] = 100.0f;
        platform->PostLoadFixup(world, 0);
        platform->PostLoadFixup(world, fLastFixupPassNumber);
        platforms.push_back(platform);
    }
    // Files the node in the level under a name of its own, for a class naming it to find at fix-up; the
    // name's CRC.
    uint32_t Name(CFWorldNode* node)
    {
        node->fNameCRC = uint32_t(others.size());
        world->fAddNodeToTree(node);
        return node->fNameCRC;
    }
    // A plate the hero revs on for good.
    CPropRevRollPlate* DrivenPlate()
    {
        auto* plate = new ("File", 0, BALLOC_GAME) CPropRevRollPlate;
        plate->m_driven = 1;
        others.push_back(plate);
        return plate;
    }
    // A straight spline along x from (x, 0, z), deleted with the benchmark.
    CWorldNodeSpline* Line(float x, float z, float length)
    {
        others.push_back(BenchLine(x, z, length));
        return static_cast<CWorldNodeSpline*>(others.back());
    }
};

void BM_PlatformKindsUpdate(benchmark::State& state)
{
    BenchPlatformKinds bench;
    for (auto _ : state)
        for (CPropObjectBase* platform : bench.platforms)
            platform->Update();
    state.SetItemsProcessed(state.iterations() * int64_t(bench.platforms.size()));
    // Each kind's platforms that moved in the table's frames, in the order above: all 50 of each but
    // the resting blocks.
    for (int kind = 0; kind < 6; kind++) {
        int moved = 0;
        for (int i = 0; i < kEachKind; i++) {
            const size_t p = size_t(i * 6 + kind);
            bool differs = false;
            for (int frame = 1; frame < kKindFrames && !differs; frame++) {
                const BodyFrame& a = bench.frames[p];
                const BodyFrame& b = bench.frames[size_t(frame) * bench.platforms.size() + p];
                for (int k = 0; k < 3; k++)
                    differs = differs || a.position[k] != b.position[k] || a.velocity[k] != b.velocity[k] ||
                              a.spin[k] != b.spin[k];
            }
            moved += differs;
        }
        state.counters["moved" + std::to_string(kind + 1)] = moved;

    }
}
BENCHMARK(BM_PlatformKindsUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlatformKindsWrittenFromATable(benchmark::State& state)
{
    BenchPlatformKinds bench;
    int frame = 0;
    for (auto _ : state) {
        const BodyFrame* in = &bench.frames[size_t(frame) * bench.platforms.size()];
        for (CPropObjectBase* platform : bench.platforms) {
            _TBBody* body = platform->GetMainBody();
            bcBodySetPosition(body, in->position, BBODYPOSREF_ROTATION, 0, 0);
            bcBodySetOrientation(body, in->orientation, BBODYPOSREF_ROTATION);
            bcBodySetVelocity(body, in->velocity, BBODYSPACE_WORLD);
            bcBodySetAngularVelocity(body, in->spin, BBODYSPACE_WORLD);
            in++;
        }
        frame = (frame + 1) % kKindFrames;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bench.platforms.size()));
}
BENCHMARK(BM_PlatformKindsWrittenFromATable)->Unit(benchmark::kMicrosecond);

// A crumbled slab in the level's simulation among 50 player characters'
// bodies, boxes of 40 in a row through it, five of them inside its space.
struct BenchCrumblingSpace : BenchLevel {
    CPropCrumblingPlatform* slab = nullptr;
    std::vector<CPropCharacter*> characters;
    std::deque<_TBCollisionBox> shapes;
    CFEntityClass* characterClass = nullptr;   // shared by the characters

    BenchCrumblingSpace()
    {
        slab = new ("File", 0, BALLOC_GAME) CPropCrumblingPlatform;
        slab->fEntityClass = NewKindClass<CECCrumblingObject>();
        slab->fKind = FSIMOBJKIND_BODY;
        slab->fBody = Box(0.0f, 100.0f, 10.0f);
        slab->fMainBody = reinterpret_cast<_TBBody**>(&slab->fBody);
        slab->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, slab};
        static_cast<_TBBody*>(slab->fBody)->userData = slab->m_pOwner;
        auto* kind = NewKindClass<CECPlayableCharacter>();
        characterClass = kind;
        for (int i = 0; i < kSpaceCharacters; i++) {
            auto* character = new ("File", 0, BALLOC_GAME) CPropCharacter;
            character->fEntityClass = kind;
            // Every 40 along x from -1000: those within the slab's 100 of its middle stand inside.
            character->fKind = FSIMOBJKIND_BODY;
            character->fBody = Box(-1000.0f + 40.0f * float(i), 20.0f, 40.0f);
            character->fMainBody = reinterpret_cast<_TBBody**>(&character->fBody);
            character->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, character};
            static_cast<_TBBody*>(character->fBody)->userData = character->m_pOwner;
            characters.push_back(character);
        }
    }
    ~BenchCrumblingSpace()
    {
        for (CPropCharacter* character : characters) {
            character->fEntityClass = nullptr;
            DeleteNode(character);
        }
        delete characterClass;
        DeleteNode(slab);
    }
    // A box body of the half sizes at (x, 0, 0) in the level's simulation, kept with its bounds.
    _TBBody* Box(float x, float half, float halfHeight)
    {
        shapes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {half, halfHeight, half, 1}});
        _TBCollisionGeometry* shape = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &shapes.back(), 0.0f, nullptr, 0);
        geometries.push_back(shape);
        const TBVector at = {x, 0.0f, 0.0f, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, shape, nullptr, at, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(&node->fSimulation, body, nullptr, nullptr);
        return body;
    }
};

void BM_CrumblingSpaceTest(benchmark::State& state)
{
    BenchCrumblingSpace bench;
    bool occupied = false;
    for (auto _ : state) {
        occupied = bench.slab->SpaceOccupied();
        benchmark::DoNotOptimize(occupied);
    }
    if (!occupied)
        state.SkipWithError("the characters inside were not found");
}
BENCHMARK(BM_CrumblingSpaceTest);

void BM_CrumblingSpacePlainBoxLoop(benchmark::State& state)
{
    BenchCrumblingSpace bench;
    const _TBCollisionAABox& self = bench.slab->GetMainBody()->bounds;
    for (auto _ : state) {
        int inside = 0;
        for (_TBBody* body : bench.bodies) {
            if (body == bench.slab->GetMainBody())
                continue;
            const _TBCollisionAABox& other = body->bounds;
            bool overlap = true;
            for (int k = 0; k < 3; k++)
                overlap = overlap && self.min[k] < other.max[k] && other.min[k] < self.max[k];
            inside += overlap;
        }
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_CrumblingSpacePlainBoxLoop);

}   // namespace
