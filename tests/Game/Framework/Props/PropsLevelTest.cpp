// The demo disc's small-props level ("tests\propslevel") played headless
// with the hero over the static world: his face's parts, S1's, switch to the
// meshes of the level's expressions by the tables, blink and take the morph
// reasons; the ghostly crates turn real and back; a broken crate's debris is
// thrown and fades out; the countdown runs from 7.25 s with the level's own
// tick samples; the counter, timer and pulse generator start from their
// records; and a ghost's eyes, copied from the level's templates and worn by
// an eye-test character, follow it into the next room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentParts.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropBrokenPart.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

// The level's eye-test character: a plain character whose actor has the nodes the eyes are fixed to.
CFWorldNode* MakeEyeTestCharacter() { return new ("File", 0, BALLOC_GAME) CPropCharacter; }

uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// The mesh a part shows (its first level's actor name).
uint32_t Mesh(const CPropAttachment* part) { return part->fActorResource->fLevelCrcs[0]; }

struct PropsLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    CFWorldNodeCamera* camera = nullptr;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CEyeTestCharacter", MakeEyeTestCharacter);
        level = LoadLevel("propslevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        hero = Get<CPropGulpo>(level, "Gulpo");
        ASSERT_NE(hero, nullptr);
        face = hero->m_pAttachmentManager;
        ASSERT_NE(face, nullptr) << "the hero found S1's face";
        camera = Get<CFWorldNodeCamera>(level, "FaceCamera");
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->fCamera, nullptr);
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, "Hall"));
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames of the level drawn through its face camera.
    void Frames(int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            FrameThrough(camera->fCamera);
    }
    // One frame drawn through the face camera, checked against the stored picture under props/; it stays
    // in the EFB (the flip comes first) for checks by hand.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("props/") + stored, 2);
    }
};

TEST_F(PropsLevel, TheHerosFaceTakesTheTablesBlinksAndMorphs)
{
    Frames(2);
    const char* nodes[GULPOPART_CUTSCENEHEAD] = {"head", "mouth", "left_eye", "right_eye", "attach1"};
    for (int i = 0; i < GULPOPART_CUTSCENEHEAD; i++) {
        CPropAttachment* part = face->m_pParts[i];
        ASSERT_NE(part, nullptr) << nodes[i];
        EXPECT_EQ(part->fAttachedTo, hero) << nodes[i];
        EXPECT_EQ(part->fActorNodeCRC, Crc(nodes[i])) << nodes[i];
        EXPECT_FALSE(FacePartHidden(part)) << nodes[i];
        // Its actor draws where the part stands (it drew at the hero's feet, where the part's first,
        // still transform was).
        EXPECT_EQ(part->fActorResource->fTransform, part->GetSafeTransform()) << nodes[i];
    }
    CPropAttachment* mouth = face->m_pParts[GULPOPART_MOUTH];
    CPropAttachment* left = face->m_pParts[GULPOPART_LEFTEYE];
    CPropAttachment* right = face->m_pParts[GULPOPART_RIGHTEYE];
    // Each mouth and eye shape of the tables sets its mesh on the part, which stays shown and finds the mesh
    // in the package it loaded from, S1's.
    auto loaded = [](const CPropAttachment* part) { return part->fActorResource->fLevelActors[0] != nullptr; };
    for (int shape = 0; shape < GULPOMOUTH_MESHES; shape++) {
        face->SetMouthShape(shape);
        Frames(1);
        EXPECT_EQ(Mesh(mouth), Crc(g_gulpoMouthMeshes[shape])) << shape;
        EXPECT_TRUE(loaded(mouth)) << g_gulpoMouthMeshes[shape];
        EXPECT_FALSE(FacePartHidden(mouth)) << shape;
    }
    for (int eyes = 0; eyes < GULPOEYES_SHAPES; eyes++) {
        face->SetEyeShapes(eyes);
        Frames(1);
        EXPECT_EQ(Mesh(left), Crc(g_gulpoEyeMeshes[eyes][0])) << eyes;
        EXPECT_EQ(Mesh(right), Crc(g_gulpoEyeMeshes[eyes][1])) << eyes;
        EXPECT_TRUE(loaded(left)) << eyes;
        EXPECT_TRUE(loaded(right)) << eyes;
    }
    // The blink: ten sixtieths on the blinking eyes, then open again.
    face->SetEyeShapes(GULPOEYES_OPEN);
    face->Blink();
    Frames(5);
    EXPECT_EQ(Mesh(left), Crc("l_blink_m"));
    Frames(6);
    EXPECT_EQ(face->BlinkState(), GULPOEYES_OPEN);
    EXPECT_EQ(Mesh(left), Crc("gulpo_eye_left_m"));
    // The ghost call's morphs go to code: eyes closed, the head open; the chomp's to the animation; its end
    // back to code, with open eyes and the smile.
    face->MorphWithCode(hero, GULPOMORPH_GHOSTCALL);
    EXPECT_EQ(face->m_morphByCode, 1);
    EXPECT_EQ(face->m_eyeShape, GULPOEYES_CLOSED);
    EXPECT_EQ(Mesh(face->m_pParts[GULPOPART_HEAD]), Crc(g_gulpoHeadOpenMesh));
    face->MorphWithAnimation(hero, GULPOMORPH_CHOMP);
    EXPECT_EQ(face->m_morphByCode, 0);
    face->MorphWithCode(hero, GULPOMORPH_CHOMPEND);
    EXPECT_EQ(face->m_morphByCode, 1);
    EXPECT_EQ(face->m_eyeShape, GULPOEYES_OPEN);
    EXPECT_EQ(face->m_mouthShape, GULPOMOUTH_SMILE);
    face->SetMouthShape(GULPOMOUTH_BREATHE);
    Frames(1);
    Shoot("face_breathe.png");
    // Worked by hand: the floor, (90, 120, 90), lit by the ambient of 70 alone at 70 / 128 of its colour;
    // above its far edge (z = 500, level with the camera's 70 at 260 away) nothing is drawn.
    ExpectPixelByHand(20, 400, 49, 66, 49);
    ExpectPixelByHand(490, 300, 49, 66, 49);
    ExpectPixelByHand(10, 10, 0, 0, 0);
}

// Each expression's picture: the mouths of the table (the breathing one is above), each with an eye shape of
// its table, the open head, and the ghost call's pucker (its head's morph target 5 at full weight). The held
// dot, which hangs in front of the mouth, is hidden.
//
// Worked by hand: the camera at (0, 70, 260) looks at (0, 60, 0) with 40 degrees across 512 pixels, so a
// unit at depth d spans 256 / tan 20 / d = 703.4 / d pixels across, and 512 / 448 of that down (the view
// keeps 4:3 on the 512 by 448 frame). The mouth's node stands at (0, 67.6, 30); a mouth's front at z = 37
// lies 222.9 deep along the view (3.156 pixels a unit across, 3.607 down), 6.2 above the view's axis: its
// centre at (255.5, 201.6), and its +x runs to the screen's left. So the straight mouth, x from -8 to
// 8, covers x 230.3 to 280.7; the swim mouth, -4 to 4, 242.9 to 268.1; the smirk, -2 to 9, 227.1 to 261.8;
// the ball "o" (radius 4, 226 deep) 243 to 268; the "ooo" (radius 6) 237 to 274; the sad mouth, 0 to 2
// above the node, rows 194.4 to 201.6;
// the smile, 2 below to 1 above, rows 198 to 208.8. The open head's mouth (radius 9, 230 deep) reaches
// 27.5 either side of the centre. The head lies 0.5 inside the hero's body (34.5 against 35); the ghost
// call's pucker pushes its front forward by 8 at the mouth, falling to nothing 24 away, so the head's skin
// stands out of the body within 22.5 of the mouth: 71 pixels to either side. Each case names a pixel the
// mouth (or the pucker) covers and one beside it where the body shows as it does 24 to the mouth's side.
TEST_F(PropsLevel, EachExpressionHasItsPicture)
{
    Frames(2);
    face->SetAttachmentVisible(GULPOPART_DOT, 0);
    struct Pixel {
        int x, y;
    };
    const struct {
        int mouth, eyes;
        const char* picture;
        Pixel mouthAt, skinAt;
    } expressions[] = {
        {GULPOMOUTH_CONCERNED, GULPOEYES_CLOSED, "face_concerned.png", {235, 204}, {226, 204}},
        {GULPOMOUTH_O, GULPOEYES_BLINK, "face_o.png", {256, 204}, {275, 204}},
        {GULPOMOUTH_OOO, GULPOEYES_DEAD, "face_ooo.png", {270, 204}, {280, 204}},
        {GULPOMOUTH_SAD, GULPOEYES_LEFTSHUT, "face_sad.png", {256, 198}, {256, 210}},
        {GULPOMOUTH_SMILE, GULPOEYES_RIGHTSHUT, "face_smile.png", {240, 206}, {256, 214}},
        {GULPOMOUTH_SMIRK, GULPOEYES_OPEN, "face_smirk.png", {232, 204}, {266, 204}},
        {GULPOMOUTH_STRAIGHT, GULPOEYES_OPEN, "face_straight.png", {276, 204}, {285, 204}},
        {GULPOMOUTH_SWIM, GULPOEYES_OPEN, "face_swim.png", {246, 204}, {238, 204}},
        {GULPOMOUTH_HEADOPEN, GULPOEYES_OPEN, "face_headopen.png", {256, 204}, {290, 204}},
        {GULPOMOUTH_BREATHE, GULPOEYES_CLOSED, "face_ghostcall.png", {200, 204}, {175, 204}},
    };
    for (const auto& e : expressions) {
        SCOPED_TRACE(e.picture);
        face->SetMouthShape(e.mouth);
        face->SetEyeShapes(e.eyes);
        const bool ghostCall = std::string(e.picture) == "face_ghostcall.png";
        if (ghostCall)
            face->MorphWithCode(hero, GULPOMORPH_GHOSTCALL);
        Shoot(e.picture);
        EXPECT_EQ(face->m_mouthShape, ghostCall ? GULPOMOUTH_BREATHE : e.mouth) << "held through the frame";
        EXPECT_EQ(face->m_eyeShape, e.eyes);
        // The body beside the mouth, where no expression reaches.
        uint8_t skin[4], mouth[4], beside[4];
        plGXReadEFB(180, 204, 1, 1, skin);
        plGXReadEFB(e.mouthAt.x, e.mouthAt.y, 1, 1, mouth);
        plGXReadEFB(e.skinAt.x, e.skinAt.y, 1, 1, beside);
        int apart = 0, near = 0;
        for (int k = 0; k < 3; k++) {
            apart = std::max(apart, std::abs(int(mouth[k]) - int(skin[k])));
            near = std::max(near, std::abs(int(beside[k]) - int(skin[k])));
        }
        EXPECT_GT(apart, 15) << "the mouth at " << e.mouthAt.x << ", " << e.mouthAt.y;
        EXPECT_LE(near, 2) << "the skin at " << e.skinAt.x << ", " << e.skinAt.y;
    }
}

TEST_F(PropsLevel, GhostlyCratesTurnRealAndBackAndDebrisFadesOut)
{
    auto* ghostly = Get<CPropObjectBase>(level, "GhostCrate");
    auto* real = Get<CPropObjectBase>(level, "RealCrate");
    ASSERT_NE(ghostly, nullptr);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(ghostly->m_pGhostObject, nullptr);
    ASSERT_NE(real->m_pGhostObject, nullptr);
    EXPECT_FALSE(ghostly->m_pGhostObject->IsRealFromTheStart());
    EXPECT_TRUE(real->m_pGhostObject->IsRealFromTheStart());
    EXPECT_EQ(ghostly->m_pGhostObject->m_state, GHOSTSTATE_GHOSTLY);
    EXPECT_EQ(real->m_pGhostObject->m_opacity, 1.0f);
    Frames(2);
    EXPECT_NE(ghostly->m_pGhostObject->PatternTexture(), nullptr) << "the pattern from the information";
    EXPECT_TRUE(ghostly->m_pGhostObject->m_opacity >= 0.2f && ghostly->m_pGhostObject->m_opacity <= 0.8f);
    EXPECT_EQ(ghostly->m_pGhostObject->Transmute(1), 1);
    Frames(1);
    EXPECT_EQ(ghostly->m_pGhostObject->m_state, GHOSTSTATE_REAL);
    EXPECT_EQ(ghostly->m_pGhostObject->m_opacity, 1.0f);
    EXPECT_EQ(ghostly->m_pGhostObject->Transmute(0), 1);
    Frames(1);
    EXPECT_EQ(ghostly->m_pGhostObject->m_state, GHOSTSTATE_GHOSTLY);

    // The crate breaks: its two splinters thrown, opaque until 1.5 s, fading, gone at 2 s.
    auto* crate = Get<CPropObjectBase>(level, "BreakCrate");
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->BreakIntoParts(nullptr), 1);
    EXPECT_EQ(crate->fFlags & FWORLDNODE_SHOWN, 0u);
    std::vector<CPropBrokenPart*> pieces;
    for (const char* name : {"SplinterA", "SplinterB"}) {
        auto* piece = Get<CPropBrokenPart>(level, name);
        ASSERT_NE(piece, nullptr) << name;
        EXPECT_NE(piece->fFlags & FWORLDNODE_SHOWN, 0u) << name;
        pieces.push_back(piece);
    }
    const float start = pieces[0]->fTransform->fPosition[1];
    Frames(84);   // 1.4 s
    for (CPropBrokenPart* piece : pieces) {
        EXPECT_EQ(piece->fActorResource->fAlpha, 1.0f) << piece->fName;
        EXPECT_NE(piece->fFlags & FWORLDNODE_SHOWN, 0u) << piece->fName;
    }
    EXPECT_NE(pieces[0]->fTransform->fPosition[1], start) << "thrown";
    Frames(18);   // 1.7 s: 0.3 s left of the 0.5 s fade
    for (CPropBrokenPart* piece : pieces)
        EXPECT_NEAR(piece->fActorResource->fAlpha, 0.6f, 0.04f) << piece->fName;
    Frames(20);   // 2.03 s
    for (CPropBrokenPart* piece : pieces)
        EXPECT_EQ(piece->fFlags & FWORLDNODE_SHOWN, 0u) << piece->fName;
}

TEST_F(PropsLevel, TheLevelLogicStartsFromItsRecordsAndTheCountdownTicksItsSamples)
{
    auto* tally = Get<CCounter>(level, "Tally");
    auto* stopwatch = Get<CTimer>(level, "Stopwatch");
    auto* pulse = Get<CRandomPulseGen>(level, "Pulse");
    auto* clock = Get<CCountdown>(level, "Clock");
    ASSERT_NE(tally, nullptr);
    ASSERT_NE(stopwatch, nullptr);
    ASSERT_NE(pulse, nullptr);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(tally->m_value, 3);
    EXPECT_EQ(stopwatch->m_time, 2.0f);
    EXPECT_EQ(pulse->m_minimum, 1.0f);
    EXPECT_EQ(pulse->m_maximum, 1.0f);
    // The samples are the level's.
    for (const char* sample : g_countdownSampleNames)
        EXPECT_NE(bLoadResourceByCRC(nullptr, bkStringCRC(sample, 0), BRESOURCETYPE_SAMPLE, 0), nullptr) << sample;

    auto* sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
    level->SetSoundContext(sounds);
    // Pulses a second apart.
    std::vector<int> pulses;
    for (int frame = 0; frame < 130; frame++) {
        Frames(1);
        if (pulse->IsOn())
            pulses.push_back(frame);
    }
    // The frame a pulse is on draws the next second and runs that frame's sixtieth off it: sixty more
    // leave it at 0 (summed in floats, not below), the sixty-first below.
    ASSERT_GE(pulses.size(), 2u);
    EXPECT_EQ(pulses[1] - pulses[0], 61);

    clock->StartCountdown();
    Frames(1);
    EXPECT_EQ(std::u16string(clock->m_text), u"0:07:25");
    std::vector<int> ticks;
    const size_t before = sounds->calls.size();
    for (int frame = 1; frame <= 440 && !clock->m_stopped; frame++) {
        const size_t heard = sounds->calls.size();
        Frames(1);
        if (sounds->calls.size() > heard && !clock->m_stopped)
            ticks.push_back(frame);
        // The clock shows the time at the frame's start: 7.25 less 30 sixtieths, summed in floats just short
        // of 0.5, whose hundredths are cut.
        if (frame == 30) {
            EXPECT_EQ(std::u16string(clock->m_text), u"0:06:74");
        }
    }
    EXPECT_EQ(clock->m_stopped, 1);
    EXPECT_EQ(clock->m_remaining, 0.0f);
    // Whole seconds 7, 6 and 5 a second apart, then every half second.
    ASSERT_GE(ticks.size(), 4u);
    EXPECT_EQ(ticks[1] - ticks[0], 60);
    EXPECT_EQ(ticks[3] - ticks[2], 30);
    ASSERT_GT(sounds->calls.size(), before);
    EXPECT_EQ(sounds->calls.back(), "play " + std::to_string(bkStringCRC("puzzle_time_out.wav", 0)) + " 255 0");
}

TEST_F(PropsLevel, TheGhostsEyesFollowTheEyeTestCharacterIntoTheYard)
{
    auto* eyes = Get<CGhostAttachmentManager>(level, "GhostEyes");
    auto* wisp = Get<CPropCharacter>(level, "Wisp");
    ASSERT_NE(eyes, nullptr);
    ASSERT_NE(wisp, nullptr);
    const char* copies[GHOSTPART_COUNT] = {"GhostEyes_EyeWhiteLeft", "GhostEyes_EyeWhiteRight", "GhostEyes_EyeLeft",
                                           "GhostEyes_EyeRight"};
    for (int i = 0; i < GHOSTPART_COUNT; i++) {
        ASSERT_NE(eyes->m_pParts[i], nullptr) << copies[i];
        EXPECT_STREQ(eyes->m_pParts[i]->fName, copies[i]);
    }
    eyes->Attach(wisp);
    Frames(2);
    auto* hall = Get<CFWorldNodeRoom>(level, "Hall");
    auto* yard = Get<CFWorldNodeRoom>(level, "Yard");
    for (CPropAttachment* part : eyes->m_pParts) {
        EXPECT_EQ(part->fAttachedTo, wisp) << part->fName;
        EXPECT_EQ(part->fRoom, hall) << part->fName;
        EXPECT_NEAR(part->fActorResource->fAlpha, 0.999f, 1e-6f) << part->fName;
    }
    // The test character walks through the door into the Yard.
    for (int frame = 0; frame < 40; frame++) {
        wisp->fNextTransform->SetPosition(0.0f, 0.0f, 400.0f + 10.0f * float(frame + 1));
        Frames(1);
    }
    ASSERT_EQ(wisp->fRoom, yard);
    for (CPropAttachment* part : eyes->m_pParts) {
        EXPECT_EQ(part->fRoom, yard) << part->fName;
        EXPECT_EQ(part->fAttachedTo, wisp) << part->fName;
    }
    eyes->Detach();
}

}   // namespace
