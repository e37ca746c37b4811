// The dot fountain's action over the fixture level: dots launched from the
// source node into the named simulation, and nothing for a source that is
// missing or a simulation named but not found.
#include <gtest/gtest.h>

#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "Framework/Modes/CGameMode_World.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CMundotFountainManager.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct FountainAction : ScriptHandlerTest {
    void SetUp() override
    {
        ScriptHandlerTest::SetUp();
        ASSERT_NE(Fountains(), nullptr);
        Fountains()->Update();   // the level's first frame readies the manager
    }
    CMundotFountainManager* Fountains() const { return level->m_pMundotFountainManager; }
    // The bodies in flight, and of those the ones in the fixture's simulation.
    int InFlight(int* inPhysics = nullptr) const
    {
        const _TBSimulation* physics = &Get<CFWorldNodeSimulation>("Physics")->fSimulation;
        int n = 0, there = 0;
        for (const _TBBody& body : Fountains()->m_bodies) {
            n += body.simulation != nullptr;
            there += body.simulation == physics;
        }
        if (inPhysics)
            *inPhysics = there;
        return n;
    }
    CFStartMundotFountain Block(const char* source, const char* simulation, int dots) const
    {
        CFStartMundotFountain block;
        block.fSource = source ? Ref(source) : TFNodeReference{};
        block.fSimulation = simulation ? Ref(simulation) : TFNodeReference{};
        block.fDots = dots;
        bmVectorSet(block.fVelocity, 0.0f, 50.0f, 0.0f, 0.0f);
        return block;
    }
};

TEST_F(FountainAction, DotsLeaveTheSourceIntoTheNamedSimulation)
{
    Place("Walker", 300.0f, 20.0f, -400.0f);
    CFStartMundotFountain block = Block("Walker", "Physics", 8);
    StartMundotFountain(&block);
    int inPhysics = 0;
    EXPECT_EQ(InFlight(&inPhysics), 8);
    EXPECT_EQ(inPhysics, 8);
    // From the source plus the block's offset, at 600 units a second.
    const _TBBody& first = Fountains()->m_bodies[0];
    EXPECT_NEAR(first.position[0], 300.0f, 0.01f);
    EXPECT_NEAR(first.position[1], 70.0f, 0.01f);
    EXPECT_NEAR(first.position[2], -400.0f, 0.01f);
    EXPECT_NEAR(bmVectorLen(first.velocity), 600.0f, 0.01f);
}

TEST_F(FountainAction, NothingWithoutItsSourceOrWithASimulationNotFound)
{
    struct Case {
        const char* name;
        CFStartMundotFountain block;
    } cases[] = {
        {"no source", Block(nullptr, "Physics", 8)},
        {"a source not found", Block("Nowhere", "Physics", 8)},
        {"a simulation not found", Block("Statue", "Nowhere", 8)},
        {"no simulation: the manager refuses", Block("Statue", nullptr, 8)},
        {"a simulation node that is not one", Block("Statue", "Statue", 8)},
    };
    for (Case& c : cases) {
        StartMundotFountain(&c.block);
        EXPECT_EQ(InFlight(), 0) << c.name;
    }
}

}   // namespace
