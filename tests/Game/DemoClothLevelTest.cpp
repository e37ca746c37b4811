// The demo disc's play level "levels\demo\clothcrate", loaded headless as a
// level over the static world "S1": the crate drops through the hanging
// banner, pushing it aside, and the banner swings back to hang from its pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CCloth.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Game/DemoLevelEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakeCloth() { return NodeFactory_CCloth(); }

struct ClothCrateLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CCloth", MakeCloth);
        world = LoadLevel("clothcrate", "levels\\demo");
        ASSERT_NE(world, nullptr);
    }
    // The largest distance of a banner body from the banner's plane (z = 0).
    static float Aside(const _TBCloth* cloth)
    {
        float most = 0.0f;
        for (int i = 0; i < cloth->bodyCount; i++)
            most = std::max(most, std::fabs(cloth->bodies[i]->position[2]));
        return most;
    }
    CGameMode_World* world = nullptr;
};

TEST_F(ClothCrateLevel, TheCrateDropsThroughTheBannerWhichSwingsBack)
{
    auto* banner = Get<CCloth>(world, "Banner");
    auto* crate = Get<CSimulationBody>(world, "Crate");
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(banner->m_pCloth, nullptr);
    _TBBody* box = crate->fGetBody();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(BodyOwnerRecord(box), nullptr) << "the crate is a tagged game body";
    // The pins' bodies along the top edge, at height 400.
    const float top = bcClothGetBody(banner->m_pCloth, 3, 6)->position[1];
    EXPECT_NEAR(top, 400.0f, 1.0f);
    float pushed = 0.0f;
    for (int frame = 0; frame < 90; frame++) {
        Frame();
        pushed = std::max(pushed, Aside(banner->m_pCloth));
    }
    EXPECT_GT(pushed, 25.0f) << "pushed aside";
    EXPECT_LT(box->position[1], 200.0f) << "the crate went past";
    // It swings back through its plane: the farthest body comes back to
    // within half its push.
    float back = pushed;
    for (int frame = 0; frame < 300; frame++) {
        Frame();
        back = std::min(back, Aside(banner->m_pCloth));
    }
    EXPECT_LT(back, pushed * 0.5f) << "swung back";
    // The springs give a little under the game's gravity (4,400 a second squared).
    EXPECT_NEAR(bcClothGetBody(banner->m_pCloth, 3, 6)->position[1], top, 25.0f) << "held by its pins";
}

}   // namespace
