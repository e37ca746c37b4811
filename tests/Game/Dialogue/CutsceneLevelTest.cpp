// The demo disc's level "levels\demo\cutscene", loaded over the static world
// "S1": the hero walks a little way by his pad script, then cutscene 2 plays
// once through (its members enter, its speech "cs3.wav" steps the subtitle
// pieces, the bars slide, the walker's three segments play in time order with
// root motion, the camera follows the rig's camera box, a cut holds the walker
// a while) and every member is back in its place; a second run is skipped
// with "Cross".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Cameras/CameraViewEnv.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "GameSchema/fEntityClasses.h"
#include "Platform/plGraphics.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

struct CutscenePlayLevel : SpeakingHeroLevel {
    // The world played: the binary script's.
    virtual const char* WorldName() const { return "cutscene"; }
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        CFWorldNodeCamera* heroCamera = nullptr;
        ASSERT_NO_FATAL_FAILURE(LoadSpeakingLevel(WorldName(), "Yard", "HeroCamera", &heroCamera));
        cutscenes = game->m_pCutsceneManager;
        walker = Get<CSimpleAnimObject>(level, "Walker");
        rig = Get<CSimpleAnimObject>(level, "Rig");
        ASSERT_TRUE(walker && rig && walker->fActorResource && rig->fActorResource);
    }
    // Frames as the game runs them; the bars move on as the overlays' mode (not run here) moves them.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++)
            GameFrame(game, [this] {
                cutscenes->m_pTopBar->Update();
                cutscenes->m_pBottomBar->Update();
            });
    }
    // Where a node stands now.
    static std::vector<float> At(const CFWorldNode* node)
    {
        const float* p = node->fTransform->fPosition;
        return {p[0], p[1], p[2]};
    }
    // Where the rig's camera box stands (the rig stands at the origin, unturned, for the cutscene); its x
    // gives the cutscene camera its field of view.
    std::vector<float> Box() const
    {
        _TBActorNodeInstance* box = rig->fActorResource->FindNode(bkStringCRC("camerabox", 0));
        return box ? std::vector<float>{box->position[0], box->position[1], box->position[2]}
                   : std::vector<float>{-1.0f, -1.0f, -1.0f};
    }
    std::string Shown() const
    {
        std::string text;
        for (const char16_t* c = cutscenes->m_shownText; *c; c++)
            text += char(*c);
        return text;
    }

    // Play frame 45: the walker at his clip's frame 44, x -8 (from -48 to 32 across, 80 deep from z 1160,
    // 200 high); the camera at the box's frame 44, (0.37, 336.7, 220), level along +z, at the field of view
    // of the box's frame before, 50 x 0.3717 + 20 = 38.58 degrees: 731.4 pixels across for a tangent of 1
    // and 853.3 up and down from (256, 224). So his near face spans columns 219 to 281 and rows 348
    // (its top, 136.7 below the eye 940 ahead) down past the frame's foot, his top face showing above it
    // to row 338 (1020 ahead); the floor's far edge (1780 ahead) on row 385, black above it.
    void ShootTheWalk()
    {
        Shoot("cutscene/walk.png");
        for (auto [x, y] : {std::pair{250, 400}, {224, 400}, {276, 400}, {250, 352}, {250, 342}})
            ExpectPixelByHand(x, y, kWalker[0], kWalker[1], kWalker[2]);
        for (auto [x, y] : {std::pair{100, 420}, {214, 400}, {286, 400}, {400, 389}})
            ExpectPixelByHand(x, y, kFloor[0], kFloor[1], kFloor[2]);
        for (auto [x, y] : {std::pair{256, 300}, {250, 334}, {100, 381}, {400, 200}})
            ExpectPixelByHand(x, y, 0, 0, 0);
    }
    // The walker's green (0.2, 0.8, 0.2 of its material, 1 a vertex colour's 128: 25.6, 102.4, 25.6) and the
    // floor's (90, 150, 80) as the ambient of 60 alone lights them, each channel x 60 / 128.
    static constexpr int kWalker[3] = {12, 48, 12}, kFloor[3] = {42, 70, 38};

    CCutsceneManager* cutscenes = nullptr;
    CSimpleAnimObject* walker = nullptr;
    CSimpleAnimObject* rig = nullptr;
};

TEST_F(CutscenePlayLevel, TheCutscenePlaysItsMembersSpeechAndCameraAndIsSkippedTheSecondTime)
{
    PlayPadFile("cutscene/walk.pad");
    Frames(60);
    const std::vector<float> heroAt = At(hero);
    EXPECT_GT(heroAt[2], -1450.0f) << "walked north";
    const char* names[] = {"Walker", "Rig", "PostOnce", "PostBasic", "PostKept", "Backdrop"};
    std::vector<std::vector<float>> places;
    for (const char* name : names)
        places.push_back(At(level->FindNode(name, nullptr, 1)));
    CGulpoAttachmentManager* face = hero->m_pAttachmentManager;
    auto* head = Get<CPropAttachment>(level, "CutsceneHead");
    ASSERT_NE(head, nullptr);

    // The first run, to its end.
    cutscenes->Start(2);
    EXPECT_STREQ(cutscenes->m_cutscenes[cutscenes->m_currentRecord].m_speechFile, "cs3.wav");
    std::vector<int> states = {cutscenes->GetCurrentState()};
    std::vector<std::pair<uint32_t, std::string>> subtitles;
    std::vector<float> walkerX;
    float topBarLowest = 270.0f;
    int played = 0, held = 0;
    bool streamed = false, headWorn = false;
    for (int i = 0; i < 600 && cutscenes->GetCurrentState() != CUTSCENESTATE_IDLE; i++) {
        const std::vector<float> box = Box();   // the manager reads the box before the level's frame moves it on
        Frames(1);
        if (states.back() != cutscenes->GetCurrentState())
            states.push_back(cutscenes->GetCurrentState());
        topBarLowest = std::min(topBarLowest, cutscenes->m_pTopBar->m_info[OVERLAYINFO_POSITION].value[1]);
        if (cutscenes->m_pSubtitleEntry && cutscenes->m_shownText[0] &&
            (subtitles.empty() || subtitles.back().second != Shown()))
            subtitles.emplace_back(cutscenes->m_pSubtitleEntry->keyCrc, Shown());
        if (cutscenes->GetCurrentState() != CUTSCENESTATE_PLAYING)
            continue;
        streamed = streamed || cutscenes->m_pSpeechStream;
        if (played == 0) {
            EXPECT_EQ(cutscenes->m_memberCount, 7) << "every member but the stranger entered";
        }
        headWorn = headWorn || (face && face->m_pParts[GULPOPART_CUTSCENEHEAD] == head);
        walkerX.push_back(walker->fTransform->fPosition[0]);
        // The camera at the camera box, its field of view from the box's x.
        EXPECT_EQ(Active(), cutscenes->m_pCutsceneCamera->m_pCamera);
        if (played > 0) {
            EXPECT_NEAR(Active()->fFov[0], 50.0f * box[0] + 20.0f, 1e-3f) << played;
            // Where a segment starts (play frames 31 and 61) the shot cuts in that frame to the segment's
            // first frame, one ahead of the box the frame began with (5 north, 0.83 up).
            const bool cut = played == 31 || played == 61;
            EXPECT_NEAR(Eye()[0], box[0], 0.01f) << played;
            EXPECT_NEAR(Eye()[1], box[1] + (cut ? 0.833f : 0.0f), 0.01f) << played;
            EXPECT_NEAR(Eye()[2], box[2] + (cut ? 5.0f : 0.0f), 0.01f) << played;
        }
        // A cut on the walker from play frame 70 to 80: he holds still while his clip runs on.
        if (played == 70) {
            fCurrentActionNode = walker;
            cutscenes->StartCut();
            fCurrentActionNode = nullptr;
            EXPECT_EQ(cutscenes->m_cutCount, 1);
        }
        if (played == 80) {
            fCurrentActionNode = walker;
            cutscenes->EndCut();
            fCurrentActionNode = nullptr;
            EXPECT_EQ(cutscenes->m_cutCount, 0);
        }
        if (cutscenes->m_cutCount)
            held++;
        if (played == 45)
            ShootTheWalk();
        played++;
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 0}));
    EXPECT_TRUE(streamed);
    EXPECT_TRUE(headWorn);
    EXPECT_NEAR(topBarLowest, 210.0f, 1e-2f) << "the bars slid in";
    Frames(40);
    EXPECT_NEAR(cutscenes->m_pTopBar->m_info[OVERLAYINFO_POSITION].value[1], 270.0f, 1e-2f) << "and out";
    EXPECT_NEAR(cutscenes->m_pBottomBar->m_info[OVERLAYINFO_POSITION].value[1], -270.0f, 1e-2f);

    // Each marker steps the subtitle: the entry's two pieces, then the next entry's two.
    const uint32_t walk = bkStringCRC("CS_WALK", 0), walk2 = bkStringCRC("CS_WALK_2", 0);
    EXPECT_EQ(subtitles, (std::vector<std::pair<uint32_t, std::string>>{
                             {walk, "Here he comes."}, {walk, "Look at him go."}, {walk2, "Over the floor"},
                             {walk2, "and away."}}));

    // The walk: the segments in time order (start, middle, end: -360 to -128, -120 to 112, 120 to 352),
    // 8 a frame (16 where a frame's time passes a whole frame more), one frame still where a segment ends
    // and the next starts. In table order it would start at -120 and go back. Through the cut (play frames
    // 70 to 79) he holds at 200 while his clip runs on, then goes on from 280.
    ASSERT_GE(walkerX.size(), 92u);
    EXPECT_EQ(walkerX[0], -360.0f);
    for (size_t f = 1; f < walkerX.size(); f++) {
        const float step = walkerX[f] - walkerX[f - 1];
        if (f > 71 && f < 81) {
            EXPECT_EQ(step, 0.0f) << f;
        } else if (f != 81) {
            EXPECT_TRUE(std::fabs(step) < 0.01f || std::fabs(step - 8.0f) < 0.01f || std::fabs(step - 16.0f) < 0.01f)
                << f << ": " << step;
        }
    }
    EXPECT_NEAR(walkerX[29], -128.0f, 0.01f) << "the start segment's end";
    EXPECT_NEAR(walkerX[31], -120.0f, 0.01f) << "the middle's start";
    EXPECT_NEAR(walkerX[61], 120.0f, 0.01f) << "the end's start";
    EXPECT_NEAR(walkerX[71], 200.0f, 0.01f);
    EXPECT_NEAR(walkerX[81], 280.0f, 0.01f) << "on where his clip had run to";
    EXPECT_NEAR(walkerX.back(), 352.0f, 0.01f);
    EXPECT_EQ(held, 10);

    // Back in place (hidden, as members leave), but for the kept member, which stays where the cutscene
    // put it (the locator's origin), and the scenery, hidden and disabled where it stood for the cutscene;
    // the hero where he stood, with his own head again.
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(At(level->FindNode(names[i], nullptr, 1)), places[i]) << names[i];
    EXPECT_EQ(At(level->FindNode("PostKept", nullptr, 1)), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    CFWorldNode* backdrop = level->FindNode("Backdrop", nullptr, 1);
    EXPECT_EQ(backdrop->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), 0u);
    EXPECT_NEAR(hero->fTransform->fPosition[2], heroAt[2], 2.0f);
    if (face) {
        EXPECT_EQ(face->m_pParts[GULPOPART_CUTSCENEHEAD], nullptr);
    }

    // The second run is skipped with "Cross".
    cutscenes->Start(2);
    int second = 0;
    for (int i = 0; i < 400 && cutscenes->GetCurrentState() != CUTSCENESTATE_IDLE; i++) {
        Frames(1);
        if (cutscenes->GetCurrentState() == CUTSCENESTATE_PLAYING && second++ == 10)
            PlayPadFile("talk/cross.pad");
    }
    EXPECT_EQ(cutscenes->GetCurrentState(), CUTSCENESTATE_IDLE);
    EXPECT_LT(second, 30) << "skipped";
    EXPECT_EQ(At(walker), places[0]);
}

// The level's text twin: the locator and its members as the binary script places them.
struct CutscenePlayLevelText : CutscenePlayLevel {
    const char* WorldName() const override { return "cutscenetext"; }
};

TEST_F(CutscenePlayLevelText, TheLocatorAndItsMembersAreOfTheirClasses)
{
    EXPECT_GE(cutscenes->FindCutsceneByID(2), 0);
    auto* locator = Get<CCutsceneLocator>(level, "Scene");
    ASSERT_NE(locator, nullptr);
    EXPECT_STREQ(locator->m_stringID, "CS_WALK");
    EXPECT_NE(locator->GetStringTable(), nullptr);
    EXPECT_EQ(locator->GetDestinationPos()[2], 600.0f);
    EXPECT_EQ(CCutsceneManager::MemberClass(level->FindNode("Stranger", nullptr, 1)), nullptr);
    const CECCutsceneMember* rigMember = CCutsceneManager::MemberClass(level->FindNode("RigMember", nullptr, 1));
    ASSERT_NE(rigMember, nullptr);
    EXPECT_EQ(rigMember->fMemberValue, 2);
    EXPECT_EQ(rigMember->fMemberNode.node, rig);
    EXPECT_EQ(walker->fActorResource->fInstance->actor->segmentCount, 3);
    EXPECT_NE(Get<CPropAttachment>(level, "CutsceneHead"), nullptr);
    CFWorldNode* backdrop = level->FindNode("Backdrop", nullptr, 1);
    ASSERT_TRUE(backdrop && backdrop->fEntityClass);
    EXPECT_TRUE(backdrop->fEntityClass->HasClass(FENTITYCLASSID_SCENIC));
}

}   // namespace
