// Zephyr Heights' maze, the seventh maze icon's (maze number 6 of the
// won-maze mask, the arcade bit the level's token unlocks), loaded with the
// level as the game loads it: its syphon point off the Ridge's way offers it
// as a level maze on Cross, and its arcade token names the same grid.
#include <gtest/gtest.h>

#include "MazeLevelEnv.h"
#include "Props/CPropStarwispCollectible.h"
#include "Props/PromptProps.h"

namespace {

struct HeightsMaze : MazeWorldEnv {
    void SetUp() override
    {
        MazeWorldEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        CFWorldNodeCamera* zap = nullptr;
        level = LoadHeroLevel("Mountains_1", "", "Heights", "ZapCam", &hero, &zap);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(zap, nullptr);
        levelCamera = zap->fCamera;
        game->m_controllers.Enable(false);
        maze = game->m_pMazeManager;
        cameras = game->m_pCameraManager;
        cameras->Initialise();
    }
    CPropGulpo* hero = nullptr;
};

TEST_F(HeightsMaze, ItsSyphonPointAndTokenStartTheSeventhMazeIconsMaze)
{
    auto* cells = Get<CMazeCellArray>(level, "MazeCells");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetMazeName(), 6);
    EXPECT_EQ(StarwispUnlockOfLevel(8), 6) << "the arcade bit of the level's token";
    auto* token = Get<CPropStarwispCollectible>(level, "HeightsToken");
    ASSERT_NE(token, nullptr);
    const auto* tokenClass = dynamic_cast<const CECStarwispCollectible*>(token->fEntityClass);
    ASSERT_NE(tokenClass, nullptr);
    EXPECT_EQ(tokenClass->fMazeCellArray.node, cells);

    auto* syphon = Get<CPropSyphonControlPoint>(level, "HeightsSyphon");
    ASSERT_NE(syphon, nullptr);
    EXPECT_EQ(syphon->MazeCells(), cells);
    EXPECT_EQ(syphon->MazeType(), MAZETYPE_LEVEL);
    ExpectLevelMazeOnCross(hero, syphon, cells);
}

}   // namespace
