/*
 * Builds a small level from world source text for the script handler tests and takes it down
 * again. SetUp registers a factory for each class the text names, parses the text against the
 * game's schema, loads the result into the base fixture's level and makes that level both the
 * game's level and the current mode. Tests then find nodes by name, move them with Place and read
 * what the recording nodes wrote to g_recorded. TearDown undoes this in an order that matters:
 * level and game are deleted while the package handlers still run, and the base fixture goes last.
 */
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"

#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Props/CCollectible.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropDoors.h"
#include "Props/CPropLock.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CPropRibbonPuzzle.h"
#include "Props/CPropSwitch.h"
#include "Props/CPropTimedCollectible.h"
#include "Props/PromptProps.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptSource.h"

// Shared by all recording nodes and effects, and by every test in the program, so SetUp has to
// empty it each time.
std::vector<std::string> g_recorded;

// The text is parsed anew for each test. Each name after "factory" must be registered in SetUp
// before the load, and tests look nodes up by the names given here, so renaming one means changing
// its tests as well. Lines starting with # belong to the string and are comments of the world
// source. Of the sectors, Hall's room needs World and Hall, Yard's room needs only Yard, and Attic
// is needed by no room, which gives a sector that no room asks for.
const char* const kFixtureLevel = R"(
# Trigger shapes: a box of 200 at the origin, a ball of radius 100 at x 1000,
# planes of 200 by 400 (the rectangle's first and second axes): Floor at
# height 300 facing +y, Wall at z 500 facing +z, Side at x -500 facing +x,
# and Askew of an axis word that names no plane. Walker and Watcher are
# placed by the tests; Nowhere has no transform.
sector World class WorldSector
  node trigger_box Box
    min -100 -100 -100
    max 100 100 100
  end
  node trigger_sphere Ball
    position 1000 0 0
    radius 100
  end
  node trigger_plane Floor
    position 0 300 0
    width 200
    height 400
    axis 0
  end
  node trigger_plane Wall
    position 0 0 500
    width 200
    height 400
    axis 1
  end
  node trigger_plane Side
    position -500 0 0
    width 200
    height 400
    axis 2
  end
  node trigger_plane Askew
    width 200
    height 400
    axis 7
  end
  node refpoint Walker
    position 0 0 0
  end
  node refpoint Watcher
    position 0 0 0
  end
  node refpoint Nowhere
  end
  node refpoint Tally factory CCounter
  end
  node refpoint Stopwatch factory CTimer
  end
  node refpoint Clock factory CCountdown
  end
  node refpoint Pulse factory CRandomPulseGen
  end
  node refpoint Locator factory CCutsceneLocator
  end
  node refpoint Targets factory CMekkoTargetManager
  end
  node refpoint Top factory CRecordingNode
    node refpoint Middle factory CRecordingNode
      node refpoint Bottom factory CRecordingNode
      end
    end
    node refpoint Middle2 factory CRecordingNode
    end
  end
  node refpoint Sparks
    node effect Spark factory CRecordingEffect
      duration 1
    end
    node refpoint Cluster
      node effect Ember factory CRecordingEffect
        repeat
      end
    end
    node effect Flare factory CRecordingEffect
    end
  end
  node prop TreeProp
    lod tree.act
    animations 2 tree
  end
  node prop QueueProp
    lod queue.act
    animations 2
  end
  node prop Statue
    lod statue.act
  end
  node prop Dancer class "Simple Anim Object" factory CSimpleAnimObject
    lod dancer.act
    animations 2
  end
  node camera Cam class FixedCamera factory CWorldNodeFixedCamera
    position 0 500 -1000
  end
  node camera IntroCam class IntroCamera factory CWorldNodeIntroCamera
    position 0 500 -1000
  end
  node simulation Physics
    # Props of the script's kinds, without their classes or bodies.
    node simulation_object Gate factory CPropDoors
    end
    node simulation_object Button factory CPropSwitch
    end
    node simulation_object Spikes factory CPropAnimatingSpikes
    end
    node simulation_object Padlock factory CPropLock
    end
    node simulation_object Coin factory CCollectible
    end
    node simulation_object Disc factory CPropTimedCollectible
    end
    node simulation_object Ribbon factory CPropRibbonPuzzle
    end
    node simulation_object Ferry factory CPropMovingPlatform
    end
    node simulation_object Barge factory CPropAdvancedMovingPlatform
    end
    node simulation_object Blinker factory CPropBlinker
    end
    node simulation_object Syphon factory CPropSyphonControlPoint
    end
    node simulation_object Crate
      position 0 500 0
      moving
      lod crate.act
      body SimBodyBox fSize=100,100,100
      node simulation_object Lid
        position 0 560 0
        moving
        lod crate.act
        body SimBodyBox fSize=100,20,100
      end
      node refpoint Label
      end
    end
    node simulation_object Doll
      lod doll.act
      system SimSystem doll.sim 2
    end
  end
  node room Hall
    portal Door
    needs World
    needs Hall
    node portal Door
      position 0 150 800
      area -200 -150 200 150
      front Hall
      back Yard
    end
  end
  node room Yard
    portal Door
    needs Yard
  end
end
sector Hall
  node refpoint InHall
  end
end
sector Yard
end
sector Attic
end
)";

namespace {

// Each instantiation is a plain function that returns the base pointer, so its address can be
// registered as a factory. A class used here needs a default constructor and CFWorldNode as a
// base.
template <class Node>
CFWorldNode* Make()
{
    return new ("File", 0, BALLOC_GAME) Node;
}

}   // namespace

// The handlers, the mode stack and the factories must all be in place before LoadWorldScript,
// which creates the nodes. The asserts are fatal: on a failure gtest skips the test body but still
// calls TearDown, so TearDown has to cope with a level that was never loaded.
void ScriptHandlerTest::SetUp()
{
    LevelWorldTest::SetUp();
    StartPackageHandlers();
    // Owned by this fixture and deleted in TearDown. Its current mode is set only at the end, once
    // the level has loaded.
    feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    // The string has to match the word after "factory" in the level text exactly; a new class in
    // the text needs its own line here.
    frRegisterNodeFactory("CCounter", Make<CCounter>);
    frRegisterNodeFactory("CTimer", Make<CTimer>);
    frRegisterNodeFactory("CCountdown", Make<CCountdown>);
    frRegisterNodeFactory("CRandomPulseGen", Make<CRandomPulseGen>);
    frRegisterNodeFactory("CCutsceneLocator", Make<CCutsceneLocator>);
    frRegisterNodeFactory("CMekkoTargetManager", Make<CMekkoTargetManager>);
    frRegisterNodeFactory("CSimpleAnimObject", Make<CSimpleAnimObject>);
    frRegisterNodeFactory("CRecordingNode", Make<CRecordingNode>);
    frRegisterNodeFactory("CRecordingEffect", Make<CRecordingEffect>);
    frRegisterNodeFactory("CPropDoors", Make<CPropDoors>);
    frRegisterNodeFactory("CPropSwitch", Make<CPropSwitch>);
    frRegisterNodeFactory("CPropAnimatingSpikes", Make<CPropAnimatingSpikes>);
    frRegisterNodeFactory("CPropLock", Make<CPropLock>);
    frRegisterNodeFactory("CCollectible", Make<CCollectible>);
    frRegisterNodeFactory("CPropTimedCollectible", Make<CPropTimedCollectible>);
    frRegisterNodeFactory("CPropRibbonPuzzle", Make<CPropRibbonPuzzle>);
    frRegisterNodeFactory("CPropMovingPlatform", Make<CPropMovingPlatform>);
    frRegisterNodeFactory("CPropAdvancedMovingPlatform", Make<CPropAdvancedMovingPlatform>);
    frRegisterNodeFactory("CPropBlinker", Make<CPropBlinker>);
    frRegisterNodeFactory("CPropSyphonControlPoint", Make<CPropSyphonControlPoint>);
    // The two cameras use the game's own factory functions instead of Make.
    frRegisterNodeFactory("CWorldNodeFixedCamera", NodeFactory_CWorldNodeFixedCamera);
    frRegisterNodeFactory("CWorldNodeIntroCamera", NodeFactory_CWorldNodeIntroCamera);
    level->SetWorld("Fixture", "", nullptr);
    WsWorldSource source;
    std::string error;
    // A mistake in the level text stops here, and the parser's message is printed with the
    // failure.
    ASSERT_TRUE(wsReadWorldSource(kFixtureLevel, wsGameSchema, &source, &error)) << error;
    // The load writes to script, a member and not a local, so those bytes last as long as the test
    // does.
    ASSERT_EQ(LoadWorldScript(level, source.world, &script), 1) << log;
    game->m_pLevelWorld = level;
    feModeStack->fCurrentMode = level;
    // Comes last, so that whatever the nodes recorded while the level was loading is dropped and a
    // test sees only the calls it causes.
    g_recorded.clear();
}

// The reverse of SetUp, with the base fixture last. Whatever SetUp allocated must be gone by the
// end, because the tests expect an empty leak report.
void ScriptHandlerTest::TearDown()
{
    // The game outlives the level by a few lines, so its pointer is cleared before the level is
    // freed.
    game->m_pLevelWorld = nullptr;
    level->Free();
    // As the program does, the world goes while the package handlers still
    // run: its managers let go of their resource clients as it is deleted.
    delete level;
    // The pointer belongs to the base fixture, whose TearDown is still to come; null keeps it from
    // finding a deleted level. The same holds for game below.
    level = nullptr;
    delete feModeStack;
    feModeStack = nullptr;
    // So does the game mode, whose collectibles manager holds a texture client.
    delete game;
    game = nullptr;
    // Only now are level and game both gone, and with them the resource clients that needed the
    // handlers to let go.
    StopPackageHandlers();
    LevelWorldTest::TearDown();
}

// Both transforms get the same point. With only the current one set, the next would still hold the
// old place and could bring the node back to it. The name must be that of a node in the level,
// since the result of Get is used without a test for null.
void ScriptHandlerTest::Place(const char* name, float x, float y, float z) const
{
    CFWorldNode* node = Get(name);
    node->GetSafeTransform()->SetPosition(x, y, z);
    node->fNextTransform->SetPosition(x, y, z);
}
