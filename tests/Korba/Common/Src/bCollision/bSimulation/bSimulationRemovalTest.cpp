// Bodies that callbacks take out of a simulation while it steps: the step's
// collision walk, records and contacts still name them, so they leave (and
// are deleted) when the outermost step ends, and meet no new body meanwhile.
#include "bSimulationTestEnv.h"

namespace {

class RemovalInStep : public SimTest {};

// What the collision callback does to the other body of a pair, up to a
// number of times.
struct Removals {
    _TBBody* floor = nullptr;
    bool deletes = false;
    int left = 0;
    std::vector<_TBBody*>* owned = nullptr;   // the fixture's bodies, which it deletes at the end
    std::vector<_TBBody*> taken;
    int pairsWithTaken = 0;
};
Removals gRemovals;

int TakeOther(_TBSimulation* sim, _TBBody*, _TBBody* other, _TBSimulationCollision*, int)
{
    for (const _TBBody* taken : gRemovals.taken)
        gRemovals.pairsWithTaken += taken == other;
    if (other == gRemovals.floor || gRemovals.left == 0 ||
        std::find(gRemovals.taken.begin(), gRemovals.taken.end(), other) != gRemovals.taken.end())
        return 1;
    --gRemovals.left;
    gRemovals.taken.push_back(other);
    if (gRemovals.deletes) {
        std::erase(*gRemovals.owned, other);
        bcBodyDelete(other, 0);
    } else {
        bcSimulationRemoveBody(sim, other);
    }
    return 1;
}

// A hundred touching balls on a floor, enough for the collision space's
// grid, every ball's callback taking the other body of its pairs.
TEST_F(RemovalInStep, BodiesTakenByACallbackLeaveWhenTheStepEnds)
{
    for (const bool deletes : {false, true}) {
        SCOPED_TRACE(deletes ? "deleted" : "removed");
        _TBSimulation* sim = World(0, 400);
        gRemovals = Removals{};
        gRemovals.floor = Floor(sim);
        gRemovals.deletes = deletes;
        gRemovals.left = 30;
        gRemovals.owned = &bodies;
        for (int i = 0; i < 100; ++i) {
            const float x = float(i % 10) * 0.9f, y = 0.45f + float(i / 50) * 0.9f, z = float((i / 10) % 5) * 0.9f;
            Ball(sim, {x, y, z})->collisionCallback = TakeOther;
        }
        bcSimulationStep(sim, 1.0f / 60, -1, 0, 0);
        ASSERT_EQ(gRemovals.taken.size(), 30u);
        EXPECT_EQ(sim->bodyCount, 101 - 30);
        EXPECT_EQ(sim->stepDepth, 0);
        EXPECT_EQ(sim->leavingCount, 0);
        for (_TBBody* body = sim->bodySentinel->nextBody; body != sim->bodySentinel; body = body->nextBody)
            EXPECT_EQ(std::count(gRemovals.taken.begin(), gRemovals.taken.end(), body), 0);
        if (!deletes)
            for (const _TBBody* body : gRemovals.taken) {
                EXPECT_EQ(body->simulation, nullptr);
                EXPECT_EQ(body->collisionNode->space, nullptr);
                EXPECT_FALSE(body->state & (BBODYSTATE_LEAVING | BBODYSTATE_DELETEWHENLEFT));
            }
        // A body taken meets no body after it asked to leave; the rest
        // steps on.
        EXPECT_EQ(gRemovals.pairsWithTaken, 0);
        gRemovals.taken.clear();
        for (int frame = 0; frame < 10; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 0, 0);
        EXPECT_EQ(sim->bodyCount, 101 - 30);
    }
}

// Outside a step removal and deletion are at once, as before.
TEST_F(RemovalInStep, OutsideAStepABodyLeavesAtOnce)
{
    _TBSimulation* sim = World(0);
    _TBBody* ball = Ball(sim, {0, 2, 0});
    bcSimulationRemoveBody(sim, ball);
    EXPECT_EQ(ball->simulation, nullptr);
    EXPECT_EQ(sim->bodyCount, 0);
    EXPECT_EQ(sim->leavingCount, 0);
}

}   // namespace
