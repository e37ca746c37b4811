// What an energy fountain reads of its class: whether it serves the orange
// ghost, false for a class of another kind or none.
#include <gtest/gtest.h>

#include "Game/Framework/Props/PropTestEnv.h"
#include "Props/EnergyFountain.h"

namespace {

using EnergyFountain = PropTest;

TEST_F(EnergyFountain, OnlyAFountainsOwnClassSetToOneServesTheGhosts)
{
    auto* orange = NewClass<CECEnergyFountain>();
    orange->fGhostServed = 1;
    auto* pink = NewClass<CECEnergyFountain>();
    auto* two = NewClass<CECEnergyFountain>();
    two->fGhostServed = 2;
    auto* dangerous = NewClass<CECDangerousObject>();   // the fountain's layout, another kind
    dangerous->fCharacterFilter = 1;
    EXPECT_TRUE(EnergyFountainForGhosts(orange));
    EXPECT_FALSE(EnergyFountainForGhosts(pink));
    EXPECT_FALSE(EnergyFountainForGhosts(two));
    EXPECT_FALSE(EnergyFountainForGhosts(dangerous));
    EXPECT_FALSE(EnergyFountainForGhosts(nullptr));
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{orange, pink, two, dangerous})
        c->Release();
}

}   // namespace
