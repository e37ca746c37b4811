// Full-screen movies over the front-end fixture: a movie the disc lacks
// leaves the display as it was and restores the music and the portal
// effect; names that cannot be played; the display closed and opened again
// after a movie; the movie subtitles' start with the option on and off and
// their callback's look-up in the master string table; the story movies
// with the subtitles of the resident package, as shown; a level's music
// played again after a movie.
#include "Game/FrontEnd/FrontEndFixtureEnv.h"
#include "Game/Audio/MusicTestEnv.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Game/Dialogue/MemoryStringTable.h"
#include "Effects/CPortalEffect.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Movies.h"
#include "Platform/Src/video/viFrameHook.h"
#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSubtitle.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplay/bVideo.h"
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


// The subtitle box of the story movies as the game sets it on the 512 x 448
// screen: x -220 to 220 and y -112 down to -186.7 about the centre, so
// columns 36 to 476 and rows 336 to 410; its black at alpha 32 (of 128)
// leaves three quarters of the picture under it.
constexpr int kBoxLeft = 36, kBoxRight = 476, kBoxTop = 336, kBoxBottom = 411;

bool SubtitleWhite(const uint8_t* p)   // the game's 200, 200, 200: white
{
    return p[0] >= 150 && p[1] >= 150 && p[2] >= 150 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 16;
}
bool SubtitleYellow(const uint8_t* p) { return p[0] >= 200 && p[1] >= 170 && p[2] <= 130 && p[0] >= p[1]; }   // 255, 220, 60
bool SubtitleBlue(const uint8_t* p) { return p[2] >= 200 && p[1] >= 150 && p[0] >= 100 && p[0] < p[1] && p[1] < p[2]; }   // 140, 190, 255

// What each movie picture showed in the subtitle box, by the picture's number.
struct SubtitleWatch {
    struct Shown {
        int pixels[3] = {};            // white, yellow, blue text
        int left = 512, right = -1;    // the columns of the text's light pixels
        uint8_t inside[3] = {}, outside[3] = {};   // row 400 at column 40 (in the box) and 20 (not)
    };
    std::map<int, Shown> pictures;
    std::map<int, std::vector<uint8_t>> frames;   // the pictures kept whole

    static void Hook(uint32_t, void* context)
    {
        auto* watch = static_cast<SubtitleWatch*>(context);
        const int picture = THPPlayerDisplayedFrame();
        int width = 0, height = 0;
        const uint8_t* rgba = nullptr;
        if (picture < 0 || !plVideoLastFrame(&width, &height, &rgba) || width != 512 || height != 448)
            return;
        Shown shown;
        for (int y = kBoxTop; y < kBoxBottom; y++)
            for (int x = kBoxLeft; x < kBoxRight; x++) {
                const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
                const bool text[3] = {SubtitleWhite(p), SubtitleYellow(p), SubtitleBlue(p)};
                for (int k = 0; k < 3; k++)
                    shown.pixels[k] += text[k];
                if (p[0] + p[1] + p[2] > 330) {
                    shown.left = std::min(shown.left, x);
                    shown.right = std::max(shown.right, x);
                }
            }
        std::memcpy(shown.inside, &rgba[(400 * 512 + 40) * 4], 3);
        std::memcpy(shown.outside, &rgba[(400 * 512 + 20) * 4], 3);
        watch->pictures[picture] = shown;
        if (picture == 45 || picture == 135)
            watch->frames[picture].assign(rgba, rgba + 512 * 448 * 4);
    }
    // The first and last picture whose box shows text of that colour, or -1s.
    std::pair<int, int> Span(int colour) const
    {
        int first = -1, last = -1;
        for (const auto& [picture, shown] : pictures)
            if (shown.pixels[colour] > 100) {
                first = first < 0 ? picture : first;
                last = picture;
            }
        return {first, last};
    }
};

// The two story movies played as the game plays them with the subtitles of
// "resident": the entries start at 0.5 s and 3.5 s and stay two seconds, 60
// pictures at 30 a second. The subtitle clock adds up the time between the
// player's passes from its first; 15 passes make a hair under 500 ms in
// single precision, so the first entry is due at the 16th pass, and the
// picture on show when its frame comes up is the 17th: pictures 17 to 76 and
// 107 to 166. The game's colour (200 on the console's scale, where 128 is
// full) shows white, the others are the entries' own; after a coloured
// entry the next without one is the game's again. Each line sits centred
// in the box, which darkens the picture under it only while a line shows.
TEST_F(Movies, TheStoryMoviesShowTheirTwoSubtitlesAtTheirTimes)
{
    enum { WHITE, YELLOW, BLUE };
    const struct {
        const char* movie;
        const char* subtitles;
        int first, second;   // the lines' colours
        const char* stored;
    } cases[] = {
        {"Media\\ZRK5_CS1", "cutscenesubtitles\\cs1_subtitles.wav", WHITE, YELLOW, "movie_cs1"},
        {"Media\\ZRK5_CS8", "cutscenesubtitles\\cs8_subtitles.wav", BLUE, WHITE, "movie_cs8"},
    };
    auto* overlays = new ("File", 0, BALLOC_GAME) CMode_Overlays;
    for (int frame = 0; frame < 200 && !(CMode_Overlays::m_pStringTable && CMode_Overlays::m_pStringTable->fTable);
         frame++)
        Frame();
    ASSERT_NE(CMode_Overlays::m_pStringTable->fTable, nullptr) << "the master strings";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        SubtitleWatch watch;
        plVideoSetFrameHook(SubtitleWatch::Hook, &watch);
        StartSubtitles(c.subtitles);
        ASSERT_EQ(bSubtitlesEnabled, 1) << "the resource is in resident";
        EXPECT_EQ(bSubtitles->count, 2);
        PlayVideo(c.movie, true, false, 0, 1);
        plVideoSetFrameHook(nullptr, nullptr);
        ASSERT_GE(watch.pictures.size(), 170u);

        const int colours[2] = {c.first, c.second};
        const int starts[2] = {17, 107};
        for (int line = 0; line < 2; line++) {
            SCOPED_TRACE(line);
            const auto [first, last] = watch.Span(colours[line]);
            EXPECT_NEAR(first, starts[line], 1);
            EXPECT_NEAR(last, starts[line] + 60, 1);
            const SubtitleWatch::Shown& middle = watch.pictures[starts[line] + 30];
            EXPECT_EQ(middle.pixels[colours[1 - line]], 0) << "the other line's colour";
            EXPECT_NEAR(middle.left + middle.right, 2 * 256, 16) << "centred";
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(middle.inside[k], middle.outside[k] * 3 / 4, 3) << "the box's shade, channel " << k;
        }
        for (int picture : {5, 90, 175}) {
            SCOPED_TRACE(picture);
            const SubtitleWatch::Shown& none = watch.pictures[picture];
            EXPECT_EQ(none.pixels[0] + none.pixels[1] + none.pixels[2], 0) << "no line";
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(none.inside[k], none.outside[k], 2) << "no box";
        }
        for (const auto& [picture, frame] : watch.frames)
            ExpectLooksAsStored((std::string(c.stored) + "_" + std::to_string(picture) + ".png").c_str(), frame.data(),
                                512, 448);
    }
    delete overlays;
}

// A drive error while the story movie shows its first subtitle: the player
// ends a subtitled movie at once, with result 0 (played), at the picture
// the error stopped, and the subtitles go with the movie.
TEST_F(Movies, ADriveErrorEndsTheSubtitledStoryMovieWithZero)
{
    auto* overlays = new ("File", 0, BALLOC_GAME) CMode_Overlays;
    for (int frame = 0; frame < 200 && !(CMode_Overlays::m_pStringTable && CMode_Overlays::m_pStringTable->fTable);
         frame++)
        Frame();
    StartSubtitles("cutscenesubtitles\\cs1_subtitles.wav");
    ASSERT_EQ(bSubtitlesEnabled, 1);
    struct Watch {
        int last = -1;
        bool textAtError = false;
    } watch;
    plVideoSetFrameHook(
        [](uint32_t, void* context) {
            auto* w = static_cast<Watch*>(context);
            const int picture = THPPlayerDisplayedFrame();
            if (picture < 0)
                return;
            w->last = picture;
            if (picture == 30 && !w->textAtError) {
                w->textAtError = bSubtitleItemTimeRemaining > 0.0f;
                plDiscErrorScript(DVD_STATE_COVER_OPEN, int(plRetraceCount()) + 1, int(plRetraceCount()) + 30);
            }
        },
        &watch);
    char movie[] = "Media\\ZRK5_CS1.thp";
    const int result = bdVideoPlayStream(movie, 0x240, VideoActions_VideoCallBack, nullptr, 255, 0, nullptr);
    plVideoSetFrameHook(nullptr, nullptr);
    EXPECT_EQ(result, BVIDEORESULT_ENDED);
    EXPECT_TRUE(watch.textAtError) << "the first line was on";
    EXPECT_GE(watch.last, 30);
    EXPECT_LT(watch.last, 40) << "ended at the error, not played on to picture 179";
    bdVideoCloseSubtitles();
    ReopenDisplayAfterVideo();
    delete overlays;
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
