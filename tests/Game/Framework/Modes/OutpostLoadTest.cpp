// Banni Wastelands loaded as the game loads a level, over "S1": the racer
// and the rival load before the hero, and the racer takes the character
// manager's current and main character as it loads; the hero, loaded last,
// must take them back, or the player would start the level as the racer.
// The racer keeps its slot for the race, the rival finds the race manager,
// and the arcade token carries the bonus maze's cell array.
#include <gtest/gtest.h>

#include "Framework/Managers/CCharacterManager.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/CRaceManager.h"
#include "Props/CPropStarwispCollectible.h"

namespace {

using OutpostLoad = DemoLevelEnv;

TEST_F(OutpostLoad, TheHeroStartsCurrentAndTheRaceFindsItsRacers)
{
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CGameMode_World* level = LoadHeroLevel("Outcasts_Outpost_1", "", "Wastes", "", &hero, &camera);
    ASSERT_NE(level, nullptr) << log;
    ASSERT_NE(hero, nullptr) << "the current character is not the hero";
    EXPECT_EQ(hero, Get<CPropGulpo>(level, "Gulpo"));
    CCharacterManager* characters = level->GetCharacterManager();
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->m_pMainCharacter, hero);

    auto* racer = Get<CPropRaceGulpo>(level, "Racer");
    auto* race = Get<CRaceManager>(level, "Race");
    ASSERT_NE(racer, nullptr);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(characters->m_pRaceGulpos[0], racer);
    EXPECT_EQ(race->m_pRival, Get<CPropRaceFiend>(level, "Rival"));

    auto* token = Get<CPropStarwispCollectible>(level, "DuneToken");
    ASSERT_NE(token, nullptr);
    const auto* tokenClass = dynamic_cast<const CECStarwispCollectible*>(token->fEntityClass);
    ASSERT_NE(tokenClass, nullptr);
    EXPECT_NE(dynamic_cast<CMazeCellArray*>(tokenClass->fMazeCellArray.node), nullptr) << "the bonus maze's cells";
}

}   // namespace
