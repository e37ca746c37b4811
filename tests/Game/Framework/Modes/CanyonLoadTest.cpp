// Banni Canyon loaded as the game loads a level, over "S1": the hero starts
// as the current character, and the arcade token carries the cell array of
// the level's bonus maze, whose room counts the maze's dots.
#include <gtest/gtest.h>

#include "Framework/Managers/CCharacterManager.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "Props/CPropStarwispCollectible.h"

namespace {

using CanyonLoad = DemoLevelEnv;

TEST_F(CanyonLoad, TheHeroStartsCurrentAndTheTokenCarriesTheBonusMaze)
{
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CGameMode_World* level = LoadHeroLevel("Outcasts_Outpost_2", "", "Canyon", "", &hero, &camera);
    ASSERT_NE(level, nullptr) << log;
    ASSERT_NE(hero, nullptr) << "the current character is not the hero";
    EXPECT_EQ(hero, Get<CPropGulpo>(level, "Gulpo"));

    auto* token = Get<CPropStarwispCollectible>(level, "GulchToken");
    ASSERT_NE(token, nullptr);
    const auto* tokenClass = dynamic_cast<const CECStarwispCollectible*>(token->fEntityClass);
    ASSERT_NE(tokenClass, nullptr);
    EXPECT_EQ(tokenClass->fMazeCellArray.node, level->FindNode("GulchCells", nullptr, 1)) << "the bonus maze's cells";
    EXPECT_NE(dynamic_cast<CMazeCellArray*>(tokenClass->fMazeCellArray.node), nullptr);
}

}   // namespace
