// The explosion's sweep: one update of a front whose shell takes in all of
// 1,000 props spread over four rooms (each damaged through its virtual
// Damage), against a plain loop over the same positions doing the same
// distance tests and counting the hits.
#include <benchmark/benchmark.h>

#include <vector>

#include "Effects/CExplosionManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "gBenchLevel.h"

namespace {

// Times one explosion update over a populated level beside a bare distance test on the same
// points. ExplosionLevel deals the props out to the rooms, records their positions and sets the
// explosion's fields by hand, with a radius and growth of 1000 against an outermost prop at 900.
// The sweep rewinds the explosion before each Update, while the plain loop reads only the recorded
// positions.
constexpr int kRooms = 4;
constexpr int kProps = 1000;

// A prop that counts the damage it takes.
class CCountingProp : public CPropObjectBase {
public:
    int Damage(SDamage* damage) override
    {
        // Reading the amount makes each hit depend on the damage record; a negative amount is not
        // counted.
        hits += damage->m_amount >= 0;
        return 0;
    }
    int hits = 0;
};

struct ExplosionLevel : BenchLevel {
    ExplosionLevel()
    {
        for (int r = 0; r < kRooms; r++) {
            auto* room = new ("File", 0, BALLOC_GAME) CFWorldNodeRoom;
            room->InitNode();
            sector->AttachSiblingNode(room, nullptr);
            rooms.push_back(room);
        }
        for (int i = 0; i < kProps; i++) {
            auto* prop = new ("File", 0, BALLOC_GAME) CCountingProp;
            prop->InitNode();
            // Spread over a disc of radius 900 about the centre.
            const float angle = float(i) * 2.3999632f, distance = 900.0f * float(i + 1) / float(kProps);
            // Distance grows with the index: prop 0 lies 0.9 from the centre and prop 999 at 900.
            prop->GetSafeTransform()->SetPosition(std::cos(angle) * distance, 0.0f, std::sin(angle) * distance);
            auto* entityClass = new ("File", 0, BALLOC_GAME) CECPropBodyBase;
            entityClass->InitEntityClass();
            prop->fEntityClass = entityClass;
            prop->fFlags |= FWORLDNODE_ENABLED;
            // Dealt out in turn, so each room gets 250 props, near and far ones mixed.
            sector->AttachChildNode(prop, rooms[size_t(i % kRooms)]);
            props.push_back(prop);
            positions.push_back(
                {prop->fTransform->fPosition[0], prop->fTransform->fPosition[1], prop->fTransform->fPosition[2]});
        }
        explosion.Init();
        // The fields are filled in after Init, so it cannot overwrite them.
        for (int r = 0; r < kRooms; r++)
            explosion.m_rooms[r] = rooms[size_t(r)];
        explosion.m_roomCount = kRooms;
        explosion.m_radius = 1000.0f;
        explosion.m_growth = 1000.0f;
        explosion.m_type = EXPLOSIONTYPE_FALLOFF;
    }
    ~ExplosionLevel()
    {
        for (CCountingProp* prop : props) {
            // Detached first, so that no room keeps a link to a deleted prop.
            prop->Detach();
            delete prop;
        }
    }

    std::vector<CFWorldNodeRoom*> rooms;
    std::vector<CCountingProp*> props;
    struct SPoint {
        float x, y, z;
    };
    std::vector<SPoint> positions;
    CExplosion explosion;
};

void BM_ExplosionSweep(benchmark::State& state)
{
    ExplosionLevel level;
    for (auto _ : state) {
        // Update may move the front and end the explosion, so both fields are restored to make
        // every iteration sweep the same shell.
        level.explosion.m_currentRadius = 0.0f;
        level.explosion.m_active = 1;
        level.explosion.Update();
    }
    benchmark::DoNotOptimize(level.props[0]->hits);
    // The last prop is the farthest out, so a hit on it shows that the shell reached the edge.
    if (level.props[kProps - 1]->hits == 0)
        state.SkipWithError("the sweep hit nothing");
}
BENCHMARK(BM_ExplosionSweep);

void BM_ExplosionPlainLoop(benchmark::State& state)
{
    ExplosionLevel level;
    int hits = 0;
    for (auto _ : state) {
        const float inner = 0.0f, outer = 1000.0f * 1000.0f;
        for (const auto& p : level.positions) {
            const float squared = p.x * p.x + p.y * p.y + p.z * p.z;
            // The inner bound is exclusive and the outer inclusive. With inner at 0, a point
            // exactly at the centre would be lost without the extra zero test. The last prop gives
            // 810,000, within 1,000,000.
            if ((inner < squared || squared == 0.0f) && squared <= outer)
                hits++;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ExplosionPlainLoop);

}   // namespace
