// The cutscene manager over a locator fixture read from a world source: six
// locators (the sixth never registered), a memberless one, one of id 4
// whose members' targets carry the names the re-attachment looks for, the
// "CutsceneCamera" node and a rig the camera-box member names. The speech
// stream is the music manager's; here none can play, so the states past 3
// are reached by setting the stream flags a real stream's callback sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentParts.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "GameSchema/fEntityClasses.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "bInput/bInput.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"


namespace {

const char* const kLocators = R"(
# Six locators in the order they register: One (id 1), Two (id 2: the rig
# as camera box and the stage as a plain member, the destination Stage),
# Empty (id 3, no members), Four (id 4: Alpha and Beta), Seven (id 7, its
# destination Nowhere, which no node is) and Six (id 6), which finds the
# manager full.
sector World class WorldSector
  node camera CutsceneCamera class CutsceneCamera factory CCutsceneCamera
    position 0 500 -1000
    fov 35
  end
  node refpoint Stage
    position 0 0 500
  end
  node prop Rig class "Simple Anim Object" factory CSimpleAnimObject
    position 0 0 0
  end
  node refpoint Alpha
  end
  node refpoint Beta
  end
  node refpoint One class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=1
    node refpoint OneMember class CutsceneMember
      set fMemberNode=Stage
    end
  end
  node refpoint Two class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=2 fCutsceneNode=Stage fCutsceneName=CS_TWO
    node refpoint Box class CutsceneMember
      set fMemberNode=Rig fMemberValue=2
    end
    node refpoint Plain class CutsceneMember
      set fMemberNode=Stage
    end
  end
  node refpoint Empty class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=3
  end
  node refpoint Four class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=4
    node refpoint FirstFour class CutsceneMember
      set fMemberNode=Alpha
    end
    node refpoint SecondFour class CutsceneMember
      set fMemberNode=Beta
    end
  end
  node refpoint Seven class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=7 fCutsceneNode=Nowhere
    node refpoint SevenMember class CutsceneMember
      set fMemberNode=Stage
    end
  end
  node refpoint Six class CutsceneLocator factory CCutsceneLocator
    set fCutsceneValue=6
    node refpoint SixMember class CutsceneMember
      set fMemberNode=Stage
    end
  end
end
)";

struct Cutscenes : CameraLevelTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        frRegisterNodeFactory("CCutsceneCamera", NodeFactory_CCutsceneCamera);
        frRegisterNodeFactory("CCutsceneLocator", NodeFactory_CCutsceneLocator);
        frRegisterNodeFactory("CSimpleAnimObject", NodeFactory_CSimpleAnimObject);
        manager = game->m_pCutsceneManager;
        ASSERT_NO_FATAL_FAILURE(LoadSource("Locators", kLocators));
        level->fWorldFlags |= FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS;
        CMusicManager::m_preseek = CMusicManager::m_finished = 0;
    }
    void TearDown() override
    {
        CMusicManager::m_preseek = CMusicManager::m_finished = 0;
        CameraLevelTest::TearDown();
    }
    // A frame: the screen fade moves and the manager updates.
    void Frame()
    {
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        manager->Update(1.0f);
    }
    // Frames until the state, at most the bound; the states passed.
    std::vector<int> RunUntil(int state, int bound = 200)
    {
        std::vector<int> road = {manager->GetCurrentState()};
        for (int i = 0; i < bound && manager->GetCurrentState() != state; i++) {
            Frame();
            if (road.back() != manager->GetCurrentState())
                road.push_back(manager->GetCurrentState());
        }
        return road;
    }
    // As the speech stream's callback does once it is ready: the manager in state 4.
    void StreamReady()
    {
        ASSERT_EQ(manager->GetCurrentState(), CUTSCENESTATE_SETTLING);
        manager->m_pSpeechStream = reinterpret_cast<_TFStreamHandle*>(&streamStandIn);
        manager->m_state = CUTSCENESTATE_STARTING;
        CMusicManager::m_preseek = 1;
    }

    CCutsceneManager* manager = nullptr;
    int streamStandIn = 0;
};

TEST_F(Cutscenes, FiveLocatorsRegisterAndTheSixthNever)
{
    EXPECT_EQ(manager->m_registeredCount, 5);
    for (int id : {1, 2, 3, 4, 7})
        EXPECT_GE(manager->FindCutsceneByID(id), 0) << id;
    EXPECT_EQ(manager->FindCutsceneByID(6), -1);
    EXPECT_STREQ(manager->m_cutscenes[0].m_speechFile, "CharacterCutsceneSpeech.wav");
    EXPECT_STREQ(manager->m_cutscenes[1].m_speechFile, "cs3.wav");
    // The destination: Stage's sector, room and position; Nowhere leaves them cleared.
    auto* two = Get<CCutsceneLocator>("Two");
    EXPECT_EQ(two->GetDestinationPos()[2], 500.0f);
    EXPECT_EQ(two->GetDestinationSector(), Get("Stage")->fSector);
    EXPECT_STREQ(two->GetStringID(), "CS_TWO");
    auto* seven = Get<CCutsceneLocator>("Seven");
    EXPECT_EQ(seven->GetDestinationSector(), nullptr);
    EXPECT_EQ(seven->GetDestinationRoom(), nullptr);
}

TEST_F(Cutscenes, ALocatorThatGoesFreesItsRecord)
{
    auto* one = Get<CCutsceneLocator>("One");
    one->Detach();
    delete one;
    EXPECT_EQ(manager->m_registeredCount, 4);
    EXPECT_EQ(manager->FindCutsceneByID(1), -1);
    auto* six = Get<CCutsceneLocator>("Six");
    six->PostLoadFixup(level, 0);
    EXPECT_GE(manager->FindCutsceneByID(6), 0);
}

TEST_F(Cutscenes, AnUnknownIdChangesNothingNotEvenTheFade)
{
    const int fade = game->m_fadeState;
    manager->Start(6);
    manager->Start(99);
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_IDLE);
    EXPECT_EQ(game->m_fadeState, fade);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_CUTSCENE, 0u);
    EXPECT_EQ(manager->GetCurrentCutsceneID(), 0);
}

// Without a stream the cutscene stops as soon as it would speak, and goes
// through the stopped states back to idle, letting go of everything.
TEST_F(Cutscenes, WithoutAStreamItStopsAtOnceAndEndsClean)
{
    manager->Start(2);
    EXPECT_EQ(game->m_fadeState, 3) << "fading down";
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_CUTSCENE);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(RunUntil(CUTSCENESTATE_IDLE), (std::vector<int>{1, 2, 3, 7, 8, 9, 0}));
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_CUTSCENE, 0u);
    EXPECT_EQ(manager->GetCurrentCutsceneID(), 0);
    EXPECT_EQ(manager->m_currentRecord, -1);
    EXPECT_EQ(manager->m_memberCount, 0);
    EXPECT_EQ(level->fWorldFlags & (FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS),
              uint32_t(FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS))
        << "the world's flags back";
    // The same id plays again.
    manager->Start(2);
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_LOADING);
}

TEST_F(Cutscenes, PlayingPushesTheCutsceneCameraAndCrossSkips)
{
    CControllers controllers;
    manager->Start(2);
    RunUntil(CUTSCENESTATE_SETTLING);
    EXPECT_EQ(level->fWorldFlags & (FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS), 0u) << "cleared at entry";
    EXPECT_EQ(manager->m_memberCount, 2);
    auto* camera = Get<CCutsceneCamera>("CutsceneCamera");
    EXPECT_EQ(manager->m_pCutsceneCamera, camera);
    EXPECT_EQ(camera->m_pObject, Get<CSimpleAnimObject>("Rig")) << "the camera box";
    EXPECT_EQ(manager->GetCutsceneData(Get("Stage")), &manager->m_cutscenes[1].m_members[1]);
    StreamReady();
    Frame();
    ASSERT_EQ(manager->GetCurrentState(), CUTSCENESTATE_PLAYING);
    EXPECT_EQ(cameras->TopCamera(), camera->m_pCamera);
    EXPECT_EQ(cameras->m_cameraStack.m_count, 1) << "the stack cleared";
    EXPECT_NEAR(camera->m_pCamera->fFov[0], 35.0f, 1e-3f);
    game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]->value = 1;
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_STOPPED);
    EXPECT_EQ(manager->m_pSpeechStream, nullptr);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_CUTSCENE, 0u);
    EXPECT_EQ(game->m_pScreenFade->m_backdropColour[0], 0) << "black";
    game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]->value = 0;
    EXPECT_EQ(RunUntil(CUTSCENESTATE_IDLE), (std::vector<int>{7, 8, 9, 0}));
}

TEST_F(Cutscenes, TheStreamsEndStopsItAndIdSevenInPlayFadesToWhite)
{
    for (int state : {0, 17}) {
        SCOPED_TRACE(state);
        game->m_gameState = state;
        manager->Start(7);
        RunUntil(CUTSCENESTATE_SETTLING);
        StreamReady();
        Frame();
        ASSERT_EQ(manager->GetCurrentState(), CUTSCENESTATE_PLAYING);
        CMusicManager::m_finished = 1;
        Frame();
        EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_STOPPED);
        EXPECT_EQ(game->m_pScreenFade->m_backdropColour[1], state == 17 ? 255 : 0);
        CMusicManager::m_finished = 0;
        RunUntil(CUTSCENESTATE_IDLE);
    }
}

TEST_F(Cutscenes, AStartRestartsBeforePlayAndIsIgnoredWhilePlaying)
{
    manager->Start(1);
    RunUntil(CUTSCENESTATE_SETTLING);
    manager->Start(2);
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_LOADING);
    EXPECT_EQ(manager->GetCurrentCutsceneID(), 2);
    RunUntil(CUTSCENESTATE_SETTLING);
    StreamReady();
    manager->Start(1);
    EXPECT_EQ(manager->GetCurrentCutsceneID(), 2) << "ignored in state 4";
    Frame();
    manager->Start(1);
    EXPECT_EQ(manager->GetCurrentCutsceneID(), 2) << "ignored in state 5";
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_PLAYING);
}

TEST_F(Cutscenes, AMemberlessCutsceneStopsOnceItsStreamIsReady)
{
    manager->Start(3);
    RunUntil(CUTSCENESTATE_SETTLING);
    StreamReady();
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_STOPPED);
    EXPECT_EQ(RunUntil(CUTSCENESTATE_IDLE), (std::vector<int>{7, 8, 9, 0}));
    EXPECT_EQ(level->fWorldFlags & (FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS),
              uint32_t(FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS));
}

TEST_F(Cutscenes, CutsceneFourReattachesItsNamedMember)
{
    CFWorldNode* alpha = Get("Alpha");
    CFWorldNode* beta = Get("Beta");
    alpha->fNameCRC = 0xB16BF35D;
    beta->fNameCRC = 0x86D41BAD;
    manager->Start(4);
    RunUntil(CUTSCENESTATE_SETTLING);
    StreamReady();
    Frame();
    EXPECT_EQ(alpha->fParent, beta);
}

// In the robot rival's levels he is the main character: he is shown again,
// but the hero's face steps are not his, even when he is a character with
// face parts of his own; the hero gets his eyes back.
TEST_F(Cutscenes, LeavingShowsTheMainCharacterAndGivesOnlyTheHeroHisFace)
{
    const struct {
        const char* what;
        bool faced;   // a character with a face (the hero's kind), else a plain one
        EFEntityClassId classId;
        bool eyesBack;
    } cases[] = {
        {"the rival, a plain character", false, FENTITYCLASSID_MEKKOPLAYABLE, false},
        {"the rival with face parts", true, FENTITYCLASSID_MEKKOPLAYABLE, false},
        {"the hero", true, FENTITYCLASSID_GULPO, true},
    };
    CCharacterManager* characters = level->GetCharacterManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPropCharacter* main = c.faced ? new ("File", 0, BALLOC_GAME) CPropGulpo
                                       : new ("File", 0, BALLOC_GAME) CPropCharacter;
        main->InitNode();
        main->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        main->fEntityClass->fId = c.classId;
        main->fFlags &= ~FWORLDNODE_SHOWN;
        CGulpoAttachmentManager face;
        CPropAttachment eyes[2];
        CActorResource eyeActors[2] = {{0u, "left", 0, 0}, {0u, "right", 0, 0}};
        for (int i = 0; i < 2; i++) {
            eyes[i].fActorResource = &eyeActors[i];
            face.m_pParts[GULPOPART_LEFTEYE + i] = &eyes[i];
            face.SetAttachmentVisible(GULPOPART_LEFTEYE + i, 0);
        }
        if (c.faced)
            static_cast<CPropGulpo*>(main)->m_pAttachmentManager = &face;
        characters->m_pMainCharacter = main;
        manager->Start(2);
        RunUntil(CUTSCENESTATE_IDLE);
        EXPECT_TRUE(main->fFlags & FWORLDNODE_SHOWN);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(FacePartHidden(&eyes[i]), !c.eyesBack) << i;
        characters->m_pMainCharacter = nullptr;
        if (c.faced)
            static_cast<CPropGulpo*>(main)->m_pAttachmentManager = nullptr;
        for (CPropAttachment& eye : eyes)
            eye.fActorResource = nullptr;
        delete main;
    }
}

// A member that takes its animations from a package waits in state 1 while
// the package is out, asking for it at priority 4; once in, the cutscene goes
// on, and it is let go (priority 0) when the cutscene has finished.
TEST_F(Cutscenes, AMembersPackageNotLoadedHoldsTheCutsceneAndIsAskedFor)
{
    CFPackage* package = fePackageHandler->GetPackageHandle("s_cutanims");
    ASSERT_NE(package, nullptr);
    auto* settings = static_cast<CECCutsceneMember*>(Get("OneMember")->fEntityClass);
    CFResource animations(bkStringLwrCRC("s_cutanims", 0), "cutanims", FRESOURCECLIENT_NONE);
    CFResourceClient* kept = settings->fActor.client;
    settings->fActor.client = &animations;
    settings->fMemberByte = 1;
    manager->Start(1);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_LOADING);
    EXPECT_EQ(package->fGetHighestPriority(), 4);
    animations.fFlags |= FRESOURCECLIENT_LOADED;
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_FADING);
    RunUntil(CUTSCENESTATE_FINISHED);
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_FINISHED) << "waiting for the package to go";
    animations.fFlags &= ~FRESOURCECLIENT_LOADED;
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_IDLE);
    settings->fActor.client = kept;
    settings->fMemberByte = 0;
}

}   // namespace

namespace {

// The light scene: without a camera object, or with one that is not a simple animated object, none
// starts. With the rig, which has no animations, the camera is pushed without clearing the stack, the
// objects are shown (one of a class that can play nothing, unanimated), and the scene ends at its first
// update: its second animation does not exist. The camera is popped and the controller let go.
TEST_F(Cutscenes, ALiteSceneNeedsASimpleAnimatedCameraObjectAndEndsWithItsAnimations)
{
    auto* lite = new ("File", 0, BALLOC_GAME) CECCutsceneLiteController;
    lite->InitEntityClass();
    std::snprintf(lite->fControllerName, sizeof lite->fControllerName, "lite");
    manager->StartLite(lite);
    EXPECT_EQ(manager->m_pLiteController, nullptr) << "no camera object";
    lite->fNode4.node = Get("Stage");
    manager->StartLite(lite);
    EXPECT_EQ(manager->m_pLiteController, nullptr) << "not a simple animated object";

    lite->fNode4.node = Get("Rig");
    lite->fNode1.node = Get("One");   // a locator: neither a prop body nor a simple animated object
    auto* one = Get("One");
    one->ShowNode(0);
    const int stacked = cameras->m_cameraStack.m_count;
    manager->StartLite(lite);
    ASSERT_EQ(manager->m_pLiteController, lite);
    auto* camera = Get<CCutsceneCamera>("CutsceneCamera");
    EXPECT_EQ(camera->m_pObject, Get<CSimpleAnimObject>("Rig"));
    EXPECT_EQ(cameras->TopCamera(), camera->m_pCamera);
    EXPECT_EQ(cameras->m_cameraStack.m_count, stacked + 1) << "pushed on top, the stack kept";
    EXPECT_NE(one->fFlags & FWORLDNODE_SHOWN, 0u) << "shown, unanimated";
    manager->Update(1.0f);
    EXPECT_EQ(manager->m_pLiteController, nullptr) << "no second animation: the scene ends";
    EXPECT_EQ(manager->m_liteCameraCounter, 1);
    EXPECT_EQ(cameras->m_cameraStack.m_count, stacked);
    delete lite;
}

}   // namespace
