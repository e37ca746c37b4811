// The options screen over the demo's own front-end world: options from a
// crafted options file brought into range, the screen-position page's step
// and repeat with "Circle" and "Cross", and a failed options save asking
// whether to leave without saving.
#include "FrontEndFixtureEnv.h"

#include <string>

#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CProgressBar.h"
#include "bDisplay/bDisplay.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFResource.h"

namespace {

struct OptionsScreen : DemoFrontEndWorld {
    void SetUp() override
    {
        DemoFrontEndWorld::SetUp();
        options = dynamic_cast<CComponent_GameOptions*>(Screen(FRONTEND_GAMEOPTIONS));
        confirm = dynamic_cast<CComponent_Confirm*>(Screen(FRONTEND_CONFIRM));
        ASSERT_NE(options, nullptr);
        ASSERT_NE(confirm, nullptr);
        game->InitGameOptions();
        options->Fixup();
        // The picture's origin when centred.
        bdSetScreenOffset(0, 0, 0);
        centreX = bDisplayInfo.renderMode.viXOrigin;
        centreY = bDisplayInfo.renderMode.viYOrigin;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            Frame();
    }
    // The picture's offset from the centre as the display has it.
    int OffsetX() const { return int16_t(bDisplayInfo.renderMode.viXOrigin - centreX); }
    int OffsetY() const { return int16_t(bDisplayInfo.renderMode.viYOrigin - centreY); }
    // The screen opened on its hub, then the picture page and its screen-position item chosen.
    void ToPositionPage()
    {
        manager->StartPanel(FRONTEND_GAMEOPTIONS);
        Frames(2);
        ASSERT_NE(options->m_pTitle, nullptr);
        EXPECT_EQ(std::u16string(options->m_pTitle->fText), u"Options") << "the string table's entry 60";
        Pads("0 0 buttons=A\n2 0 buttons=\n");   // the hub's first item: the picture page
        Frames(4);
        ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_PICTURE)->IsActive());
        EXPECT_EQ(std::u16string(options->m_pTitle->fText), u"Picture") << "entry 62";
        options->m_pPictureMenu->SetCurrentIndex(1);
        Pads("0 0 buttons=A\n2 0 buttons=\n");
        Frames(4);
        ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_POSITION)->IsActive());
    }

    CComponent_GameOptions* options = nullptr;
    CComponent_Confirm* confirm = nullptr;
    int centreX = 0, centreY = 0;
};

// An options file may hold anything: the offsets are applied and edited
// within 25 of the centre, and the two-state bytes take any non-zero value
// as on; the block keeps what the file held.
TEST_F(OptionsScreen, ACraftedOptionsFileIsAppliedWithinRange)
{
    struct SCraft {
        int32_t x, y;
        uint8_t twoState;
        int wantX, wantY;
    } const crafts[] = {{40, -100, 7, 25, -25}, {-26, 26, 255, -25, 25}, {3, -4, 1, 3, -4}};
    for (const SCraft& c : crafts) {
        SCOPED_TRACE(c.x);
        game->m_options.SetU32(GAMEOPTION_SCREENOFFSETX, uint32_t(c.x));
        game->m_options.SetU32(GAMEOPTION_SCREENOFFSETY, uint32_t(c.y));
        for (int offset : {GAMEOPTION_ASPECTRATIO, GAMEOPTION_SOUNDMODE, GAMEOPTION_RUMBLE, GAMEOPTION_INVERTCAMERAX,
                           GAMEOPTION_INVERTCAMERAY, GAMEOPTION_SUBTITLES})
            game->m_options.SetU8(offset, c.twoState);
        options->UpdateGameOptions();
        EXPECT_EQ(OffsetX(), c.wantX);
        EXPECT_EQ(OffsetY(), c.wantY);
        EXPECT_EQ(game->m_aspectRatio, ASPECTRATIO_16_9);
        EXPECT_EQ(game->m_invertCameraYaw, 1);
        EXPECT_EQ(game->m_invertCameraPitch, 1);
        EXPECT_EQ(game->m_subtitlesEnabled, 1);
        EXPECT_EQ(bsGetSoundMode(), BSOUNDMODE_STEREO);
        for (CMultiStringOverlay* item : options->m_pSwitches)
            EXPECT_EQ(item->GetCurrentState(), 1);
        EXPECT_EQ(game->m_options.U8(GAMEOPTION_INVERTCAMERAX), c.twoState) << "the block keeps its byte";
        EXPECT_EQ(game->m_options.U32(GAMEOPTION_SCREENOFFSETX), uint32_t(c.x));
    }
    // The page's edit values start within range too.
    game->m_options.SetU32(GAMEOPTION_SCREENOFFSETX, uint32_t(-90));
    ToPositionPage();
    EXPECT_EQ(options->m_editX, -25);
}

// Holding the stick right moves one step at once, the next after 25 frames,
// then one every 10 frames, up to 25; "Circle" puts the stored offsets back
// and "Cross" stores the edited ones.
TEST_F(OptionsScreen, ThePositionPageStepsRepeatsAndRestoresOrStores)
{
    game->m_options.SetU32(GAMEOPTION_SCREENOFFSETX, uint32_t(-2));
    ToPositionPage();
    Pads("0 0 stick=127,0\n");
    std::vector<int> steps;
    for (int frame = 0; frame < 60; frame++) {
        Frames(1);
        if (options->m_moved)
            steps.push_back(frame);
    }
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[1] - steps[0], 25);
    EXPECT_EQ(steps[2] - steps[1], 10);
    EXPECT_EQ(steps[3] - steps[2], 10);
    EXPECT_EQ(options->m_editX, -2 + int(steps.size()));
    EXPECT_EQ(OffsetX(), options->m_editX) << "the picture moves as it is edited";
    EXPECT_EQ(options->m_changed, 1);
    Frames(400);
    EXPECT_EQ(options->m_editX, 25);
    // "Circle": the stored offset comes back, unchanged in the block.
    Pads("0 0 stick=0,0 buttons=B\n2 0 buttons=\n");
    Frames(4);
    EXPECT_EQ(OffsetX(), -2);
    EXPECT_EQ(int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETX)), -2);
    EXPECT_TRUE(options->GetPanel(OPTIONSPANEL_PICTURE)->IsActive());
    // Again, down three steps, then "Cross" stores them.
    options->m_pPictureMenu->SetCurrentIndex(1);
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(4);
    ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_POSITION)->IsActive());
    Pads("0 0 stick=0,-127\n1 0 stick=0,0\n3 0 stick=0,-127\n4 0 stick=0,0\n6 0 stick=0,-127\n7 0 stick=0,0\n");
    Frames(10);
    EXPECT_EQ(options->m_editY, 3) << "the display's y grows downwards";
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(4);
    EXPECT_EQ(int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETY)), 3);
    EXPECT_EQ(OffsetY(), 3);
}

// The controller page's three switches write bytes 20, 21 and 14 (the last
// the one the rumble reads), each change marking the options changed.
TEST_F(OptionsScreen, TheControllerSwitchesWriteTheirBytes)
{
    manager->StartPanel(FRONTEND_GAMEOPTIONS);
    Frames(2);
    options->m_pMenu->SetCurrentIndex(2);   // the controller page
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(4);
    ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_CONTROLLER)->IsActive());
    const struct {
        int index, offset;
        uint8_t before;
    } switches[] = {{0, GAMEOPTION_INVERTCAMERAX, 0}, {1, GAMEOPTION_INVERTCAMERAY, 0}, {2, GAMEOPTION_RUMBLE, 1}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(game->m_options.U8(s.offset), s.before);
        options->m_pControllerMenu->SetCurrentIndex(uint8_t(s.index));
        options->m_changed = 0;
        // Right turns a switch on, left off.
        Pads(s.before ? "0 0 stick=-127,0\n2 0 stick=0,0\n" : "0 0 stick=127,0\n2 0 stick=0,0\n");
        Frames(4);
        EXPECT_EQ(game->m_options.U8(s.offset), 1 - s.before);
        EXPECT_EQ(options->m_changed, 1);
    }
}

// A volume bar moves by a twentieth: left at 0 stays 0, right from 0 gives
// 0.05 x 255 = 12 (truncated) in the block and the music streams.
TEST_F(OptionsScreen, AVolumeStopsAtZeroAndStepsByATwentieth)
{
    game->m_options.SetU8(GAMEOPTION_MUSICVOLUME, 0);
    manager->StartPanel(FRONTEND_GAMEOPTIONS);
    Frames(2);
    options->m_pMenu->SetCurrentIndex(1);   // the audio page
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(4);
    ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_AUDIO)->IsActive());
    EXPECT_EQ(std::u16string(options->m_pTitle->fText), u"Sound") << "entry 61";
    options->m_pAudioMenu->SetCurrentIndex(0);   // music
    Pads("0 0 stick=-127,0\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(game->m_options.U8(GAMEOPTION_MUSICVOLUME), 0);
    EXPECT_FLOAT_EQ(options->m_pMusicBar->GetCurrentPercentage(), 0.0f);
    Pads("0 0 stick=127,0\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(game->m_options.U8(GAMEOPTION_MUSICVOLUME), 12);
    EXPECT_EQ(options->m_changed, 1);
}

// A failed options save in the front end asks "GAMEOPTIONS_REPEATMSG"; "no"
// tries again, anything else leaves through the closing timer.
TEST_F(OptionsScreen, AFailedOptionsSaveAsksWhetherToLeave)
{
    manager->StartPanel(FRONTEND_GAMEOPTIONS);
    Frames(2);
    options->m_saveRequested = 1;
    options->m_optionsFile = 1;
    game->m_pMemoryCard->m_lastResult = 2;
    options->PostChildUpdate(FRONTEND_LOADSAVE);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(options->m_retryConfirmPending, 1);
    ASSERT_NE(confirm->m_pQuestionText, nullptr);
    const std::u16string asked = confirm->m_pQuestionText->fText;
    EXPECT_EQ(asked, std::u16string(options->m_pSwitches[0]->fStringTable->FindString("GAMEOPTIONS_REPEATMSG", 0)));
    EXPECT_EQ(asked.rfind(u"The options were not saved", 0), 0u);
    EXPECT_EQ(options->m_closing, 0) << "nothing else happens this time";
    // "Yes": the screen closes without saving.
    confirm->m_response = 1;
    options->PostChildUpdate(FRONTEND_CONFIRM);
    EXPECT_EQ(options->m_retryConfirmPending, 0);
    EXPECT_EQ(options->m_closing, 1);
    Frames(40);
    EXPECT_FALSE(manager->IsActive(FRONTEND_GAMEOPTIONS));
}

// The audio page with the music at 51 of 255 (a fifth), the other volumes
// full, as the program draws it. Overlay space is 640 by 480 about the centre,
// y up, on 512 by 448 pixels: x' = 256 + 0.8 x, y' = 224 - 0.9333 y. The
// music bar (160 long from 0, 58) spans x' 256 to 384 at y' 170, green for
// its first fifth (to x' 281.6) and grey after; the speech bar (at 0, -2) is
// green to its end at y' 226. The title (400 wide from -200, 190, centred)
// has its first row at y' 47. The world asks for 3D vertices of its own: in
// the engine's 200 the title's text did not fit and was left out. Behind the
// page is the front end's background (600 by 420 about the centre, x' 16 to
// 496, y' 28 to 420): the panel picture's middle texel (20, 30, 80, alpha
// 176) times its colour (40, 40, 60 of 128) over black, about (4, 6, 26): a
// dark blue, which hides the main menu's logo behind the options.
TEST_F(OptionsScreen, TheAudioPageLooksAsStored)
{
    game->m_options.SetU8(GAMEOPTION_MUSICVOLUME, 51);
    game->m_options.SetU8(GAMEOPTION_SPEECHVOLUME, 255);
    game->m_options.SetU8(GAMEOPTION_EFFECTSVOLUME, 255);
    manager->StartPanel(FRONTEND_GAMEOPTIONS);
    Frames(2);
    options->m_pMenu->SetCurrentIndex(1);
    Pads("0 0 buttons=A\n2 0 buttons=\n");
    Frames(60);
    ASSERT_TRUE(options->GetPanel(OPTIONSPANEL_AUDIO)->IsActive());
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const auto at = [&](int x, int y) { return Pixel(frame, x, y); };
    const auto green = [](const std::vector<int>& rgb) { return rgb[1] > 64 && rgb[0] < 16 && rgb[2] < 16; };
    const auto backdrop = [](const std::vector<int>& rgb) { return rgb[0] < 12 && rgb[1] < 12 && rgb[2] >= 16 && rgb[2] < 40; };
    const auto white = [](const std::vector<int>& rgb) { return rgb[0] > 160 && rgb[1] > 160 && rgb[2] > 160; };
    const auto grey = [](const std::vector<int>& rgb) {
        return rgb[0] > 32 && std::abs(rgb[0] - rgb[1]) < 4 && std::abs(rgb[1] - rgb[2]) < 4;
    };
    EXPECT_TRUE(green(at(258, 170))) << "the music bar's start";
    EXPECT_TRUE(green(at(279, 170)));
    EXPECT_TRUE(grey(at(285, 170))) << "past its fifth";
    EXPECT_TRUE(grey(at(381, 170)));
    EXPECT_TRUE(backdrop(at(253, 170)));
    EXPECT_TRUE(green(at(381, 226))) << "the speech bar, full";
    EXPECT_TRUE(backdrop(at(387, 226)));
    EXPECT_TRUE(Dark(at(8, 224))) << "outside the background";
    int title = 0, above = 0;
    for (int x = 156; x < 356; x++) {
        above += white(at(x, 45));
        for (int y = 47; y < 75; y++)
            title += white(at(x, y));
    }
    EXPECT_GT(title, 100) << "the title";
    EXPECT_EQ(above, 0);
    ExpectAsStored(frame, "optionsaudio.png");
}

}   // namespace
