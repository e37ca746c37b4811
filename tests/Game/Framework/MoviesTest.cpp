// Full-screen movies over the front-end fixture: a movie the disc lacks
// leaves the display as it was and restores the music and the portal
// effect; names that cannot be played; the display closed and opened again
// after a movie; the movie subtitles' start with the option on and off and
// their callback's look-up in the master string table; a level's music
// played again after a movie.
#include "Game/FrontEnd/FrontEndFixtureEnv.h"
#include "Game/Audio/MusicTestEnv.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"

#include <string>

#include "Audio/CMusicManager.h"
#include "Game/Dialogue/MemoryStringTable.h"
#include "Effects/CPortalEffect.h"
#include "Framework/Movies.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSubtitle.h"
#include "bKernel/bResource.h"

namespace {

struct Movies : FrontEndFixture {
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        bResetSubtitles();
        Frame();
    }
    void TearDown() override
    {
        bResetSubtitles();
        CMode_Overlays::m_pStringTable = nullptr;
        FrontEndFixture::TearDown();
    }
};

TEST_F(Movies, AMovieTheDiscLacksLeavesTheDisplayAndRestoresTheMusicAndPortal)
{
    CPortalEffect::GlobalShutdown();
    ASSERT_NE(GameMusicManager(), nullptr);
    const unsigned int music = GameMusicManager()->GetCurrentCRC();
    const uint32_t retraces = plRetraceCount();
    int width = 0, height = 0, colour = 0, depth = 0;
    bdGetDisplayInfo(&width, &height, &colour, &depth);
    bSubtitlesEnabled = 1;
    log.clear();

    PlayVideo("Media\\Lost", false, false, 0, 1);

    EXPECT_NE(log.find("Unable to load Media\\Lost.thp"), std::string::npos) << log;
    EXPECT_EQ(plRetraceCount(), retraces) << "no flips: the display was never given to a player";
    int w = 0, h = 0, c = 0, d = 0;
    bdGetDisplayInfo(&w, &h, &c, &d);
    EXPECT_EQ((std::vector<int>{w, h, c, d}), (std::vector<int>{width, height, colour, depth}));
    EXPECT_TRUE(bDisplayInfo.flags & BDISPLAYFLAG_OPEN);
    EXPECT_EQ(GameMusicManager()->GetCurrentCRC(), music);
    EXPECT_NE(CPortalEffect::ms_pOffscreenRenderTarget, nullptr) << "the portal effect started again";
    EXPECT_EQ(bSubtitlesEnabled, 0) << "movie subtitles closed";
    EXPECT_EQ(g_lastVideo, "Media\\Lost");
}

// A name that is missing or does not fit the player's path plays nothing,
// and the music and portal come back all the same.
TEST_F(Movies, NamesThatCannotBePlayedAskThePlayerForNothing)
{
    const std::string tooLong(VIDEO_PATH_SIZE - 4, 'm');   // with ".thp" one past the player's 255
    const std::string fits(VIDEO_PATH_SIZE - 5, 'm');
    const struct {
        const char* name;
        bool asked;
    } cases[] = {{nullptr, false}, {tooLong.c_str(), false}, {fits.c_str(), true}};
    for (const auto& c : cases) {
        CPortalEffect::GlobalShutdown();
        log.clear();
        PlayVideo(c.name, true, false, 0, 1);
        EXPECT_EQ(log.find("bdVideoPlayStream") != std::string::npos, c.asked) << (c.name ? c.name : "null");
        EXPECT_NE(CPortalEffect::ms_pOffscreenRenderTarget, nullptr);
    }
    EXPECT_NE(log.find(fits + ".thp"), std::string::npos);
}

// After a movie the display is opened again as it was and frames show as before.
TEST_F(Movies, TheDisplayIsOpenedAgainWithItsSettings)
{
    int width = 0, height = 0, colour = 0, depth = 0;
    bdGetDisplayInfo(&width, &height, &colour, &depth);
    const unsigned int flags = bDisplayInfo.flags;
    feSystem->fDisplayFlags = 0;   // as the fixture opened the display
    const uint32_t shown = plVideoFramesShown();
    ReopenDisplayAfterVideo();
    int w = 0, h = 0, c = 0, d = 0;
    bdGetDisplayInfo(&w, &h, &c, &d);
    EXPECT_EQ((std::vector<int>{w, h, c, d}), (std::vector<int>{width, height, colour, depth}));
    EXPECT_EQ(bDisplayInfo.flags, flags);
    EXPECT_GE(plVideoFramesShown(), shown + 2) << "the flips before the close and after the open show";
    backdrop[0] = 120;
    Frame();
    Frame();   // the clear colour comes with the copy of the frame before
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const std::vector<int> corner = Pixel(frame, 4, 4);   // the video output's rounding: within 4
    EXPECT_NEAR(corner[0], 120, 4) << "a frame drawn afterwards shows its clear colour";
    EXPECT_LE(corner[1] + corner[2], 4);
}

TEST_F(Movies, TheCallbackAnswersOneAndSuppliesNoMemory)
{
    TBVideoMemRequest request{BVIDEOMEM_READBUFFERS, nullptr, 4096};
    TBVideoStreamInfo info{640, 480, -1};
    for (const auto reason : {BVIDEOREASON_START, BVIDEOREASON_END, BVIDEOREASON_POLL, BVIDEOREASON_FRAMEDRAWN})
        EXPECT_EQ(VideoActions_VideoCallBack(reason, 0, &info, nullptr), 1) << reason;
    EXPECT_EQ(VideoActions_VideoCallBack(BVIDEOREASON_MEMREQUEST, 0, &request, nullptr), 1);
    EXPECT_EQ(request.address, nullptr) << "the player takes its buffers from the heap";
}

// The subtitles of a resource registered for the test, started with the
// option on (light grey, the box in the lower part of the 512 x 448 screen)
// and not with it off or without the resource.
TEST_F(Movies, SubtitlesStartOnlyWithTheOptionOnAndTheirResource)
{
    _TBSubtitleEntry entry{0.0f, 1000.0f, {0, 0, 0, 0}, "movie_line", nullptr};
    _TBSubtitle subtitles{};
    subtitles.info.crc = bkStringLwrCRC("cutscenesubtitles\\test.wav", 0);
    subtitles.count = 1;
    subtitles.entries = &entry;
    bAddGlobalResource(&subtitles.info, nullptr, BRESOURCETYPE_SUBTITLE, BRESOURCEGROUP_DEFAULT);
    ASSERT_NE(CMode_Overlays::m_pMainFont, nullptr);

    game->m_subtitlesEnabled = 0;
    StartSubtitles("cutscenesubtitles\\test.wav");
    EXPECT_EQ(bSubtitlesEnabled, 0) << "option off";
    game->m_subtitlesEnabled = 1;
    StartSubtitles("cutscenesubtitles\\missing.wav");
    EXPECT_EQ(bSubtitlesEnabled, 0) << "no resource";
    StartSubtitles("cutscenesubtitles\\test.wav");
    EXPECT_EQ(bSubtitlesEnabled, 1);
    EXPECT_EQ(bSubtitles, &subtitles);
    EXPECT_EQ((std::vector<int>{bSubtitleDefaultColour[0], bSubtitleDefaultColour[1], bSubtitleDefaultColour[2],
                                bSubtitleDefaultColour[3]}),
              (std::vector<int>{200, 200, 200, 127}));
    EXPECT_EQ(bSubtitlePersistentColour, 1);
    int width = 0, height = 0;
    bdGetDisplayInfo(&width, &height, nullptr, nullptr);
    ASSERT_EQ((std::vector<int>{width, height}), (std::vector<int>{512, 448}));
    // -0.4296875 x 512 = -220, -0.25 x 448 = -112, 0.859375 x 512 = 440, 448 / 6.
    EXPECT_FLOAT_EQ(bSubtitleRectX, -220.0f);
    EXPECT_FLOAT_EQ(bSubtitleRectY, -112.0f);
    EXPECT_FLOAT_EQ(bSubtitleRectW, 440.0f);
    EXPECT_FLOAT_EQ(bSubtitleRectH, 448.0f / 6.0f);
    EXPECT_EQ(bSubtitleRectColour[3], 32);

    PlayVideo("Media\\ZRK5_CS1", true, false, 0, 1);
    EXPECT_EQ(bSubtitlesEnabled, 0) << "closed after the movie";
    bDeleteGlobalResource(&subtitles.info);
}

TEST_F(Movies, TheSubtitleCallbackTakesItsTextFromTheMasterStringTable)
{
    CMemoryTable table({{"movie_line", nullptr, nullptr, 4}});
    CMode_Overlays::m_pStringTable = &table.m_resource;
    const struct {
        const char* key;
        int answer;
        bool text;
    } cases[] = {{"movie_line", 1, true}, {"not_there", 0, false}, {nullptr, 0, false}};
    for (const auto& c : cases) {
        _TBSubtitleParams params{0.0f, c.key, nullptr, nullptr};
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 3, 0);
        EXPECT_EQ(SubtitleCallback(BSUBTITLEREASON_DUE, &params, nullptr), c.answer) << (c.key ? c.key : "null");
        EXPECT_EQ(params.text != nullptr, c.text);
        if (c.answer) {
            EXPECT_EQ(std::u16string(params.text), u"line");
            EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 1u);
            EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, 0u);
        }
    }
    CMode_Overlays::m_pStringTable = nullptr;
}


// The music of a level around a movie: the tune stopped for the movie plays
// again afterwards; with no music playing none is started.
struct MovieMusic : MusicLevelTest {};

TEST_F(MovieMusic, TheTuneStoppedForTheMoviePlaysAgainAfterIt)
{
    PlayVideo("Media\\Test", true, false, 0, 1);
    EXPECT_EQ(music->GetCurrentCRC(), 0u) << "nothing played before, nothing after";

    ASSERT_NE(music->PlayStream(Crc("tune"), FSTREAMPLAY_FULL, 0, 1, 1), nullptr);
    Frames(10);
    ASSERT_EQ(music->GetCurrentCRC(), Crc("tune"));
    PlayVideo("Media\\Test", true, false, 0, 1);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune"));
    ASSERT_NE(music->m_pMusicStream, nullptr);
    EXPECT_EQ(music->m_pMusicStream->playMode, FSTREAMPLAY_FADEIN) << "mode 1";
    Frames(10);
    EXPECT_EQ(music->GetCurrentCRC(), Crc("tune")) << "still playing";
}

}   // namespace
