// The cutscene and movie actions on the fixture level: a cutscene started
// only from a locator, a light cutscene only by a controller class, the
// running node shown and hidden, and a movie asked for by its name.
#include <gtest/gtest.h>

#include <cstdio>

#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Movies.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

using CutsceneActions = ScriptHandlerTest;

TEST_F(CutsceneActions, ACutsceneStartsOnlyFromALocator)
{
    CCutsceneManager* cutscenes = game->m_pCutsceneManager;
    const int before = cutscenes->GetCurrentCutsceneID();
    CFPlayCutscene block;
    for (const char* name : {"Walker", "Targets", "NoSuchNode"}) {
        block.fLocator = Ref(name);
        PlayCutscene(&block);
        EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), before) << name;
    }
    // A locator of no cutscene the manager knows starts nothing either.
    ASSERT_NE(Get<CCutsceneLocator>("Locator"), nullptr);
    block.fLocator = Ref("Locator");
    PlayCutscene(&block);
    EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), before);
}

TEST_F(CutsceneActions, ALightCutsceneNeedsAControllerClass)
{
    CFPlayCutsceneLite block;
    for (const char* name : {"Walker", "Dancer", "NoSuchNode"}) {
        block.fController = Ref(name);
        PlayCutsceneLite(&block);
        EXPECT_EQ(game->m_pCutsceneManager->m_pLiteController, nullptr) << name;
    }
}

TEST_F(CutsceneActions, TheRunningNodeIsShownAndHidden)
{
    CFShowCutsceneActor show;
    show.fShow = 0;
    ShowCutsceneActor(&show);   // no running node: nothing
    EXPECT_TRUE(Flag("Walker", FWORLDNODE_SHOWN));
    fCurrentActionNode = Get("Walker");
    ShowCutsceneActor(&show);
    EXPECT_FALSE(Flag("Walker", FWORLDNODE_SHOWN));
    show.fShow = 3;   // the low bit
    ShowCutsceneActor(&show);
    EXPECT_TRUE(Flag("Walker", FWORLDNODE_SHOWN));
    // No cut for a node that is no cutscene member.
    CFStartCutsceneCut start;
    StartCutsceneCut(&start);
    CFEndCutsceneCut end;
    EndCutsceneCut(&end);
    fCurrentActionNode = nullptr;
}

TEST_F(CutsceneActions, AMovieIsAskedForByName)
{
    const int played = g_videosPlayed;
    CFPlayVideo block;
    std::snprintf(block.fMovie, sizeof block.fMovie, "%s", "flowroom");
    PlayVideo(&block);
    EXPECT_EQ(g_videosPlayed, played + 1);
    EXPECT_EQ(g_lastVideo, "flowroom");
    EXPECT_NE(log.find("PlayVideo flowroom"), std::string::npos);
}

}   // namespace
