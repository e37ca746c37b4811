// The demo disc's level "levels\demo\talk", loaded over the static world
// "S1" and played by pad scripts: the hero walks up to the elder, who greets
// him (a conversation of three lines over the level's string table, each
// line's speaker and commands from the table, each spoken from the level's
// speech package with the elder's lip sync and moods, its camera cuts
// playing the cameras' rig clips) and gives him the red crystal
// once it ends, the task's briefing set; standing by him the hero is
// offered the prompt and "Cross" brings the reminder (held two seconds); a level script
// completes the task and the elder announces it; the hero walks away and back and is thanked with the second crystal;
// the elder's progress goes through a checkpoint record and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Audio/CAudioManager.h"
#include "Audio/CLipSync.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/CPropNPC.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CEffectManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/DemoLevelEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "Props/CCollectible.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bSound/bAudioStream.h"
#include "bSound/bLipSync.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

// A conversation key as the level's task names it: the lower-case CRC of its name.
uint32_t TalkKey(const char* name) { return bkStringLwrCRC(name, 0); }

struct TalkLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("talk", "levels\\demo", "Floor", "HeroCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        elder = Get<CPropNPC>(level, "Elder");
        task = Get<CNPCTask>(level, "FetchTask");
        gift = Get<CCollectible>(level, "Gift");
        reward = Get<CCollectible>(level, "Reward");
        status = new ("File", 0, BALLOC_GAME) CComponent_Zovudezorez;
        game->m_pStatusScreen = status;
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        talk = game->m_pConversationManager;
        speech = game->m_pSpeechManager;
        ASSERT_TRUE(elder && task && gift && reward && talk && speech);
        Frames(30);   // he lands
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        if (talk)
            talk->Reset();
        if (speech)
            speech->StopSpeech(1, 1, 1);
        game->m_pCurrentWorld = nullptr;
        game->m_pStatusScreen = nullptr;
        delete status;
        delete game->m_pHud;
        game->m_pHud = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames as the game runs them: the pads, the root mode's speech and
    // conversation managers and fade, then the level's frame.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            speech->Update();
            talk->Update();
            game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
            game->UpdateFade();
            FrameThrough(camera->fCamera);
            frame++;
        }
    }
    bool Playing() const { return (talk->m_flags & CONVERSATION_PLAYING) != 0; }
    // Frames until the conversation starts or ends (at most the bound).
    void FramesUntil(bool playing, int bound)
    {
        for (int i = 0; i < bound && Playing() != playing; i++)
            Frames(1);
        ASSERT_EQ(Playing(), playing) << "frame " << frame << ", hero at z " << hero->fTransform->fPosition[2];
    }
    // One frame drawn, the flip first, so that it stays in the EFB; checked against the stored picture.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("talk/") + stored, 2);
    }

    // The pixels of the drawn frame within 4 of the colour in every channel.
    static int PixelsOf(int r, int g, int b)
    {
        std::vector<uint8_t> rgba(512 * 448 * 4);
        plGXReadEFB(0, 0, 512, 448, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += std::abs(rgba[i] - r) <= 4 && std::abs(rgba[i + 1] - g) <= 4 && std::abs(rgba[i + 2] - b) <= 4;
        return count;
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CPropNPC* elder = nullptr;
    CNPCTask* task = nullptr;
    CCollectible* gift = nullptr;
    CCollectible* reward = nullptr;
    // The status screen's logged briefing calls from the index on, as "state" words of the fetch briefing.
    std::vector<int> Briefings(int from) const
    {
        std::vector<int> states;
        for (int i = from; i < status->m_briefingLogCount; i++)
            states.push_back(status->m_briefingLog[i].id == TalkKey("brief_fetch") ? status->m_briefingLog[i].state : -9);
        return states;
    }

    CConversationManager* talk = nullptr;
    CSpeechManager* speech = nullptr;
    CComponent_Zovudezorez* status = nullptr;
    int frame = 0;
};

TEST_F(TalkLevel, TheElderGivesTheTaskAnnouncesItsCompletionAndThanksTheHero)
{
    EXPECT_EQ(elder->m_pCurrentTask, task);
    EXPECT_EQ(elder->m_taskState, NPCTASK_NOTGIVEN);
    EXPECT_FALSE(Playing()) << "600 away";
    const int briefings = status->m_briefingLogCount;
    EXPECT_EQ(log.find("The elder cheers"), std::string::npos) << "Cheer waits for its line";

    // The first meeting starts as he comes within 250 of the elder, and he is put at the talking place.
    PlayPadFile("talk/approach.pad");
    ASSERT_NO_FATAL_FAILURE(FramesUntil(true, 90));
    EXPECT_EQ(talk->m_conversationCRC, TalkKey("meet"));
    EXPECT_EQ(talk->m_lineCount, 3) << "meet, meet_1, meet_2";
    EXPECT_EQ(elder->m_taskState, NPCTASK_GIVEN);
    EXPECT_EQ(elder->m_pending, 1) << "the crystal waits for the conversation's end";
    Frames(40);
    const float* at = hero->fTransform->fPosition;
    EXPECT_NEAR(at[0], 0.0f, 5.0f);
    EXPECT_NEAR(at[2], 420.0f, 5.0f) << "at the talking place";
    EXPECT_EQ(gift->m_collected, 0);
    // The elder (orange (1, 0.583, 0.167) of his material, 1 a vertex colour's 128: (128, 74.7, 21.3), lit by
    // the ambient of 60 alone: x 60 / 128, about (60, 35, 10))
    // stands north of the hero; the crystals east and west ((220, 40, 40), about (103, 19, 19)) are
    // still held back.
    Shoot("meeting.png");
    EXPECT_GT(PixelsOf(60, 35, 10), 400) << "the elder";
    EXPECT_EQ(PixelsOf(103, 19, 19), 0) << "no crystal";
    // The cameras by line: one of the group's picked at the start, then the cuts of the lines' commands.
    // Each line speaks its speaker's stream from the level's speech package ("Speech\\talk"), for the
    // stream's length (the elder's a second, the hero's half); each mouth follows the lip-sync track of
    // its stream's name: the elder's by his two nodes, the hero's by the morphs of his head's jaw.
    ASSERT_NE(speech->m_pPackage, nullptr) << "the sector class's speech package";
    CConversationCamera* cameraOfLine[3] = {};
    uint32_t cameraClipOfLine[3] = {};
    int framesOfLine[3] = {}, clipFramesOfLine[3] = {};
    const uint32_t push = bkStringLwrCRC("push", 0);
    uint32_t streamOfLine[3] = {}, lipsOfLine[3] = {};
    float durationOfLine[3] = {};
    bool heroJawSpoke = false;
    CLipSync* lips = CAudioManager::m_audioManager->m_pLipSync;
    auto* elderActor = dynamic_cast<CFAnimatingActorResource*>(elder->fActorResource);
    ASSERT_NE(elderActor, nullptr);
    std::vector<uint32_t> elderClips;
    ASSERT_NE(hero->m_pAttachmentManager, nullptr);
    bool smiled = false;
    for (int i = 0; i < 400 && Playing(); i++) {
        smiled = smiled || (talk->m_currentLine == 1 && hero->m_pAttachmentManager->m_mouthShape == 5);
        if (elderClips.empty() || elderClips.back() != elderActor->fLastSegment)
            elderClips.push_back(elderActor->fLastSegment);
        const int line = talk->m_currentLine;
        if (line >= 0 && line < 3) {
            cameraOfLine[line] = talk->m_pCurrentCamera;
            cameraClipOfLine[line] = talk->m_cameraAnimCRC;
            framesOfLine[line]++;
            clipFramesOfLine[line] += talk->m_pCurrentCamera && talk->m_pCurrentCamera->IsAnimPlaying(push);
            if (speech->m_state == SPEECHSTATE_SPEAKING && speech->m_pStream) {
                streamOfLine[line] = speech->m_pStream->info.crc;
                durationOfLine[line] = speech->m_duration;
                if (lips->m_state == LIPSYNC_SPEAKING && lips->m_pLipSyncData) {
                    lipsOfLine[line] = lips->m_pLipSyncData->info.crc;
                    const _TBActorInstance* head =
                        hero->m_pAttachmentManager->m_pParts[GULPOPART_HEAD]->fActorResource->fInstance;
                    heroJawSpoke = heroJawSpoke || (line == 1 && lips->m_heroMode == 1 && head && head->nodes &&
                                                    lips->m_pActor == head && lips->m_pNode1 == head->nodes &&
                                                    !lips->m_pNode2);
                }
            }
        }
        Frames(1);
    }
    const uint32_t elderVoice = bkStringCRC("n_elder_1.wav", 0), heroVoice = bkStringCRC("p_gulpo_1.wav", 0);
    EXPECT_EQ(streamOfLine[0], elderVoice);
    EXPECT_EQ(streamOfLine[1], heroVoice);
    EXPECT_EQ(streamOfLine[2], elderVoice);
    EXPECT_NEAR(durationOfLine[0], 1.0f, 0.01f);
    EXPECT_NEAR(durationOfLine[1], 0.5f, 0.01f);
    EXPECT_EQ(lipsOfLine[0], elderVoice);
    EXPECT_EQ(lipsOfLine[1], heroVoice);
    EXPECT_TRUE(heroJawSpoke) << "the hero's lip sync drives his head's first node by morphs";
    EXPECT_EQ(lipsOfLine[2], elderVoice);
    // His moods: happy as he greets and listens, neutral for his last line.
    std::vector<std::string> clipNames;
    for (uint32_t clip : elderClips)
        for (const char* name : {"breathe", "talking_neutral", "listening_neutral", "talking_happy", "listening_happy", "wave"})
            if (clip == bkStringCRC(name, 0))
                clipNames.push_back(name);
    EXPECT_EQ(clipNames, (std::vector<std::string>{"talking_happy", "listening_happy", "talking_neutral"}));
    EXPECT_TRUE(smiled) << "his answer's smile";
    ASSERT_FALSE(Playing());
    auto* camElder = Get<CConversationCamera>(level, "TalkCamElder");
    auto* camHero = Get<CConversationCamera>(level, "TalkCamHero");
    ASSERT_TRUE(camElder && camHero);
    EXPECT_TRUE(cameraOfLine[0] == camElder || cameraOfLine[0] == camHero) << "one of the group";
    EXPECT_EQ(cameraOfLine[1], camHero);
    EXPECT_EQ(cameraOfLine[2], camElder);
    EXPECT_EQ(talk->m_pCurrentCamera, nullptr) << "given back at the end";
    EXPECT_FALSE(camElder->fFlags & FWORLDNODE_ENABLED) << "disabled again";
    // Each cut plays its camera's rig clip "push" (90 frames) from its start: the hero's half-second line
    // ends with the clip still running on the camera behind the elder; the elder's last line, one second
    // of speech, is held by "W(0)" until the clip on the camera behind the hero has run out.
    EXPECT_EQ(camElder->m_pObject, Get<CSimpleAnimObject>(level, "RigElder"));
    EXPECT_EQ(camHero->m_pObject, Get<CSimpleAnimObject>(level, "RigHero"));
    EXPECT_EQ((std::vector<uint32_t>{cameraClipOfLine[1], cameraClipOfLine[2]}), (std::vector<uint32_t>{push, push}));
    EXPECT_EQ(cameraClipOfLine[0], 0u) << "a random pick plays nothing";
    EXPECT_NEAR(framesOfLine[1], 35, 3) << "its half second of speech and the stream's start";
    EXPECT_EQ(clipFramesOfLine[1], framesOfLine[1]) << "the clip outlasts the hero's line";
    EXPECT_GE(framesOfLine[2], 88) << "held past the elder's 60 frames of speech";
    EXPECT_LE(framesOfLine[2], 93);
    EXPECT_GE(clipFramesOfLine[2], framesOfLine[2] - 2) << "the line ends as the clip does";
    EXPECT_FALSE(camElder->IsAnimPlaying(push));
    EXPECT_FALSE(camHero->IsAnimPlaying(push));
    Frames(2);
    EXPECT_NE(log.find("The elder cheers"), std::string::npos) << "the hero's answer switched Cheer on";
    EXPECT_EQ(elder->m_pending, 0);
    EXPECT_EQ(gift->m_collected, 1) << "handed out";
    EXPECT_EQ(reward->m_collected, 0);
    EXPECT_EQ(Briefings(briefings), (std::vector<int>{1})) << "the briefing given";

    // At the talking place, 184 from the elder's centre: the prompt for a fifth of a second, and "Cross"
    // brings the reminder.
    game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime, 0.2f);
    PlayPadFile("talk/cross.pad");
    ASSERT_NO_FATAL_FAILURE(FramesUntil(true, 20));
    EXPECT_EQ(talk->m_conversationCRC, TalkKey("remind"));
    const int reminded = frame;
    ASSERT_NO_FATAL_FAILURE(FramesUntil(false, 300));
    EXPECT_GE(frame - reminded, 120) << "held two seconds by W(2), past its one second of speech";
    EXPECT_LT(frame - reminded, 130);
    EXPECT_EQ(elder->m_taskState, NPCTASK_GIVEN) << "a reminder moves nothing on";

    // A level script completes the task while he stands by: the announcement at once.
    task->SetTaskCompleted(1, 1);
    ASSERT_TRUE(Playing());
    EXPECT_EQ(talk->m_conversationCRC, TalkKey("announce"));
    EXPECT_EQ(Briefings(briefings + 1), (std::vector<int>{2})) << "the briefing done";
    Frames(2);
    EXPECT_EQ(elderActor->fLastSegment, bkStringCRC("wave", 0)) << "he waves as he announces it";
    ASSERT_NO_FATAL_FAILURE(FramesUntil(false, 300));

    // He walks away and back: the thanks, then the reward.
    PlayPadFile("talk/leave.pad");
    Frames(80);
    EXPECT_FALSE(Playing());
    EXPECT_LT(hero->fTransform->fPosition[2], 200.0f) << "out of range";
    PlayPadFile("talk/approach.pad");
    ASSERT_NO_FATAL_FAILURE(FramesUntil(true, 90));
    EXPECT_EQ(talk->m_conversationCRC, TalkKey("thanks"));
    EXPECT_EQ(talk->m_lineCount, 2);
    // Halfway through the elder's line "D" moves on to the hero's, whose text is shown and never spoken:
    // the conversation ends with the elder's line.
    bool heroSpoke = false;
    for (int i = 0; i < 300 && Playing(); i++) {
        Frames(1);
        heroSpoke |= Playing() && talk->m_pSpeaker == &talk->m_characters[0];
    }
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(heroSpoke);
    Frames(2);
    EXPECT_EQ(elder->m_taskState, NPCTASK_THANKED);
    EXPECT_EQ(reward->m_collected, 1);

    // The checkpoint record: what is read back is what was written, the state and the task with it.
    char record[512];
    char* cursor = record;
    ASSERT_EQ(elder->SaveNode(&cursor), 1);
    const long written = cursor - record;
    elder->m_taskState = NPCTASK_NOTGIVEN;
    elder->SetCurrentTask(nullptr);
    cursor = record;
    elder->LoadNode(&cursor);
    EXPECT_EQ(cursor - record, written);
    EXPECT_EQ(elder->m_taskState, NPCTASK_THANKED);
    EXPECT_EQ(elder->m_pCurrentTask, task);
}

}   // namespace
