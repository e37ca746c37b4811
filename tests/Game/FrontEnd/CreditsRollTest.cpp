// The credits roll over a small credits package: the first lines after half
// a second, one-frame batches, the paged layout, scrolling to 345, the mode
// change waiting for the last scrolling line, pictures and their numbers,
// the end and the release, and the header's bounds.
#include <gtest/gtest.h>

#include <string>

#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "FrontEnd/CGameCredits.h"
#include "VuntoEngine/Common/Src/feCore/fePackageTestEnv.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

// The credits: a page of four lines, a page of three with a picture, the
// switch to scrolling, scrolling lines, a scaled picture, a picture number
// past the header's, the switch back, and the end.
const char* const kCredits = R"TABLE(
HEADER "TEXTURE_HEADER"
COUNT "(2)"
PIC_A "pic_a"
PIC_B "pic_b"
L01 "Gulpovia" "o(30)"
L02 "Made by" "c(1,0,0,0.5)"
L03 "the team" "q(7)O(30)"
L04 "of four" "G(2)"
L05 "Page two" "o(10)"
L06 "" "t(0)"
L07 "second" "o(10)"
L08 "third" "g(1)"
L09 "" "sc()g(1)"
L10 "Rising one" ""
L11 "Rising two" "o(-50)"
L12 "Rising three" "g(1)"
L13 "" "ts(64)t(1)g(1)"
L14 "" "t(5)g(1)"
L15 "" "t(0)"
L16 "" "st()"
L17 "Last page" "g(1)"
L18 "" "e()"
)TABLE";

struct CreditsRoll : fePackageTestEnv {
    COverlayManager* manager = nullptr;
    CGameCredits* credits = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        manager = new ("File", 0, BALLOC_GAME) COverlayManager;
        credits = new ("File", 0, BALLOC_GAME) CGameCredits;
    }
    void TearDown() override
    {
        delete credits;
        delete manager;
        fePackageTestEnv::TearDown();
    }

    void Disc(const std::string& table)
    {
        AddPackage("gamecredits", {StringTable("gamecreditsstringtable.str.us", table), Texture("pic_a", 32, 32),
                                   Texture("pic_b", 32, 16)});
        Publish(PackageSource::Master);
    }

    // Init, the package loaded, Start.
    void StartRoll()
    {
        credits->Init(manager);
        for (int i = 0; i < 200 && credits->m_creditsState == CREDITS_LOADING; i++) {
            Frame();
            credits->Update();
        }
        ASSERT_EQ(credits->m_creditsState, CREDITS_READY);
        credits->Start();
        for (int i = 0; i < 10 && !credits->m_pStringTable->fIsLoaded(); i++)
            Frame();
        ASSERT_TRUE(credits->m_pStringTable->fIsLoaded());
    }

    // Frames until the line before the table line has been processed.
    void StepUntilLine(int line)
    {
        for (int i = 0; i < 2000 && credits->m_currentLine < line; i++)
            Step();
        ASSERT_EQ(credits->m_currentLine, line);
    }
    // One frame of the roll and its overlays.
    void Step()
    {
        credits->Update();
        manager->Update();
    }

    CStringOverlay* Line(int i) { return credits->m_pStringOverlays[i]; }
    static float X(const COverlay* o) { return o->m_info[OVERLAYINFO_POSITION].value[0]; }
    static float Y(const COverlay* o) { return o->m_info[OVERLAYINFO_POSITION].value[1]; }
    static std::u16string Text(const CStringOverlay* o) { return o->m_text; }
};

TEST_F(CreditsRoll, PagesScrollingPicturesAndTheEnd)
{
    Disc(kCredits);
    StartRoll();
    EXPECT_EQ(credits->m_textureCount, 2);
    EXPECT_EQ(credits->m_currentLine, 4) << "the first credit line";
    // The overlay layer measures a line; here every line is 20 high.
    Line(0)->SetSize(100.0f, 20.0f);

    // Nothing before half a second; then the whole first page in one frame.
    for (int i = 0; i < 29; i++)
        Step();
    EXPECT_EQ(credits->m_stringsInFlight, 0);
    Step();
    ASSERT_EQ(credits->m_stringsInFlight, 4);
    EXPECT_EQ(Text(Line(0)), u"Gulpovia");
    EXPECT_EQ(Text(Line(3)), u"of four");
    const float page1[] = {40.0f, 20.0f, 0.0f, -20.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(Y(Line(i)), page1[i]) << i;
        EXPECT_FLOAT_EQ(X(Line(i)), 0.0f) << "the last line's offset, for all";
    }
    Step();
    EXPECT_FLOAT_EQ(Line(1)->m_info[OVERLAYINFO_COLOUR].value[0], 1.0f);
    EXPECT_FLOAT_EQ(Line(1)->m_info[OVERLAYINFO_COLOUR].value[1], 0.0f);
    EXPECT_FLOAT_EQ(Line(1)->m_info[OVERLAYINFO_COLOUR].value[3], 0.5f);
    EXPECT_NEAR(credits->m_nextEventTime, 1.5f, 1e-4f) << "g(2): one second on";

    // At 1.5 s the page goes and the next comes: three lines and a picture.
    StepUntilLine(12);
    EXPECT_NEAR(credits->m_creditsTime, 1.5f, 0.02f);
    EXPECT_EQ(credits->m_stringsInFlight, 3);
    EXPECT_EQ(credits->m_oldestStringOverlay, 4);
    EXPECT_EQ(Line(0)->m_flags, 0x82000000u) << "put away";
    EXPECT_FLOAT_EQ(Y(Line(0)), -350.0f);
    const float page2[] = {20.0f, 0.0f, -20.0f};
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(Y(Line(4 + i)), page2[i]) << i;
    EXPECT_EQ(Text(Line(5)), u"second");
    EXPECT_EQ(credits->m_texturesInFlight, 1);
    CTextureOverlay* picture = credits->m_pTextureOverlays[0];
    EXPECT_EQ(picture->m_pTexture, credits->m_pTextureResources[0]);
    EXPECT_FLOAT_EQ(Y(picture), 0.0f);

    // 2 s: the scrolling request; 2.5 s: the mode changes and no line goes.
    StepUntilLine(13);
    EXPECT_NEAR(credits->m_creditsTime, 2.0f, 0.07f);
    for (int i = 0; i < 60 && credits->m_currentMode == CREDITSMODE_PAGED; i++)
        Step();
    EXPECT_NEAR(credits->m_creditsTime, 2.5f, 0.07f);
    EXPECT_EQ(credits->m_currentMode, CREDITSMODE_SCROLLING);
    EXPECT_EQ(credits->m_stringsInFlight, 0);
    EXPECT_EQ(credits->m_currentLine, 13);
    Step();
    EXPECT_EQ(credits->m_stringsInFlight, 1) << "an empty command text ends its batch";
    Step();
    EXPECT_EQ(credits->m_stringsInFlight, 3) << "the next batch a frame later";
    CStringOverlay* rising = Line(7);
    EXPECT_EQ(Text(rising), u"Rising one");
    EXPECT_FLOAT_EQ(X(Line(8)), -50.0f);
    // The pictures: scaled to 64, then number 5 shows nothing but moves the ring on.
    StepUntilLine(21);
    EXPECT_EQ(credits->m_texturesInFlight, 2);
    CTextureOverlay* scaled = credits->m_pTextureOverlays[1];
    EXPECT_FLOAT_EQ(scaled->m_info[OVERLAYINFO_SCALE].value[0], 2.0f);
    EXPECT_FLOAT_EQ(scaled->m_info[OVERLAYINFO_SCALE].value[1], 4.0f);
    EXPECT_EQ(credits->m_nextTextureOverlay, 4) << "number 5 took overlay 2, the last picture overlay 3";
    EXPECT_EQ(credits->m_pTextureOverlays[3]->m_pTexture, credits->m_pTextureResources[0]);

    // Every line takes 15 seconds to the top and is put away at 345; the
    // paged request waits until the last is gone.
    int frames = 0;
    for (; Y(rising) < 345.0f && frames < 1000; frames++) {
        EXPECT_EQ(rising->m_flags, 0x1000000u);
        Step();
    }
    EXPECT_GE(Y(rising), 345.0f);
    EXPECT_EQ(credits->m_currentMode, CREDITSMODE_SCROLLING);
    Step();
    EXPECT_EQ(rising->m_flags, 0x82000000u);
    EXPECT_FLOAT_EQ(Y(rising), -350.0f);
    for (frames = 0; credits->m_currentMode == CREDITSMODE_SCROLLING && frames < 200; frames++)
        Step();
    EXPECT_EQ(credits->m_stringsInFlight, 0);
    EXPECT_EQ(credits->m_texturesInFlight, 0) << "the passed-over slot does not hold the ring";
    EXPECT_EQ(credits->m_currentMode, CREDITSMODE_PAGED);

    // The last page, then the end: released, then the music fades for 3 s.
    for (frames = 0; credits->m_creditsState == CREDITS_ROLLING && frames < 200; frames++)
        Step();
    EXPECT_EQ(credits->m_creditsState, CREDITS_RELEASING);
    for (CStringOverlay* line : credits->m_pStringOverlays)
        EXPECT_EQ(line->m_flags, 0x80000000u);
    for (frames = 0; credits->m_creditsState == CREDITS_RELEASING && frames < 200; frames++) {
        Frame();
        Step();
    }
    EXPECT_EQ(credits->m_creditsState, CREDITS_FADING);
    for (frames = 0; credits->m_creditsState == CREDITS_FADING && frames < 400; frames++)
        Step();
    EXPECT_NEAR(frames, 180, 1) << "three seconds, until below 0";
    EXPECT_EQ(credits->m_creditsState, CREDITS_IDLE);
}

// Bad input: more pictures than slots, a count that does not parse, a
// missing parenthesis, a table without its end, no batch past 30 lines.
TEST_F(CreditsRoll, HeaderAndCommandBounds)
{
    std::string table = "HEADER \"TEXTURE_HEADER\"\nCOUNT \"(9)\"\n";
    for (int i = 0; i < 9; i++)
        table += "PIC" + std::to_string(i) + " \"pic_" + (i % 2 ? "b" : "a") + "\"\n";
    table += "FIRST \"First\" \"o(12\"\n";
    for (int i = 0; i < 35; i++)
        table += "R" + std::to_string(i) + " \"Row\" \"o(1)\"\n";
    Disc(table);
    StartRoll();
    EXPECT_EQ(credits->m_textureCount, 6) << "at most six registered";
    EXPECT_EQ(credits->m_currentLine, 11) << "the header's nine names passed over";
    EXPECT_EQ(credits->ProcessCommands("o(12"), 1) << "a missing parenthesis ends the commands";
    EXPECT_FLOAT_EQ(credits->m_lineOffsetX, 0.0f);
    EXPECT_EQ(credits->ProcessCommands("g(x)o(5)"), 1) << "a number that does not parse is 0";
    EXPECT_FLOAT_EQ(credits->m_lineOffsetX, 5.0f);
    EXPECT_EQ(credits->ProcessCommands("z(abc)G(3)"), 0) << "an unknown letter is passed over";
    EXPECT_EQ(credits->IncrementListIndex(29), 0);
    EXPECT_EQ(credits->IncrementTextureIndex(5), 0);
    credits->CreateTexture(6);
    EXPECT_EQ(credits->m_texturesInFlight, 0);

    credits->m_nextEventTime = 0.5f;
    for (int i = 0; i < 30; i++)
        Step();
    EXPECT_EQ(credits->m_stringsInFlight, 30) << "the batch ends with every line overlay in flight";
    EXPECT_EQ(credits->m_currentLine, 41);
    EXPECT_EQ(credits->m_creditsState, CREDITS_ROLLING);
    Step();
    EXPECT_EQ(credits->m_creditsState, CREDITS_RELEASING) << "the table ended without its end command";
    EXPECT_EQ(credits->m_currentLine, 47);
}

TEST_F(CreditsRoll, AMissingPackageEndsTheRoll)
{
    AddPackage("other", {Blob("other.dat", 8)});
    Publish(PackageSource::Master);
    credits->Init(manager);
    for (int i = 0; i < 100 && credits->m_creditsState == CREDITS_LOADING; i++) {
        Frame();
        credits->Update();
    }
    EXPECT_NE(credits->m_creditsState, CREDITS_LOADING);
    EXPECT_NE(credits->m_creditsState, CREDITS_READY);
    credits->Start();
    EXPECT_EQ(credits->m_pStringTable, nullptr) << "Start does nothing unless ready";
}

}   // namespace
