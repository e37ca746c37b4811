// Level select in the running game, headless, on an empty card folder with
// its pad script (data/levelselect.pads): the boot, the title and the main
// menu, the unlock input, the extras, level select with its fifteen story
// levels, browsing, and the first level chosen: the fade, the opening video
// asked of the movie stand-in, and Zarvos Pit loaded. A probe mode notes each
// frame the screens running, the unlockables' masks and card bytes, the level
// select's icons, selection and description, and the pending level.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "../GameProbe.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Movies.h"
#include "FrontEnd/CComponent_LevelSelect.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 3641;   // retraces: 3,000 frames, the boot's and the story's movies besides

struct SSelectFrame {
    uint32_t screens = 0;
    uint32_t levelMask = 0, mazeMask = 0;
    uint32_t cardBytes = 0;     // bytes 0 to 15 of the unlockables, OR-ed by words
    int activeIcons = 0;        // level select's active icons with a picture
    int pictured = 0;           // of them, those showing a level's own picture
    int selected = -1;
    bool selectorShown = false;
    int arrowsShown = 0;
    uint32_t descriptionKey = 0;
    int descriptionOffset = 0;
    int starting = 0;
    int pendingLevel = -1;
    bool levelLoaded = false;
    std::string levelName;
    std::string lastVideo;
};
std::vector<SSelectFrame> g_frames;

class LevelSelectProbe : public CProbeMode {
public:
    LevelSelectProbe() : CProbeMode("LevelSelectProbe") {}
    void Update() override
    {
        SSelectFrame frame;
        CMode_Game* game = CMode_Game::Get();
        if (game) {
            CFrontEnd_Manager* manager = game->m_pFrontEndManager;
            for (int n = 0; manager && n < FRONTEND_COMPONENTS; n++)
                if (manager->IsActive(n))
                    frame.screens |= 1u << n;
            frame.levelMask = game->m_unlockables.U32(UNLOCK_LEVELMASK);
            frame.mazeMask = game->m_unlockables.U32(UNLOCK_MAZEMASK);
            for (int offset = 0; offset < 16; offset += 4)
                frame.cardBytes |= game->m_unlockables.U32(offset);
            auto* screen = manager ? dynamic_cast<CComponent_LevelSelect*>(manager->GetComponent(FRONTEND_LEVELSELECT))
                                   : nullptr;
            if (screen && screen->m_pScrollBox) {
                CIconScrollBox* box = screen->m_pScrollBox;
                for (int i = 0; i < box->m_iconCount; i++) {
                    const CIcon* icon = box->GetItemAt(i);
                    if (!icon->IsActive() || !icon->fTexture)
                        continue;
                    frame.activeIcons++;
                    frame.pictured += icon->fTexture != screen->m_pLevelLocked && icon->fTexture->fTexture;
                }
                frame.selected = box->GetSelectedItemIndex();
                frame.selectorShown = box->m_pSelector && (box->m_pSelector->fFlags & FWORLDNODE_SHOWN);
                for (const CFWorldNodeOverlay* arrow : screen->m_arrows)
                    frame.arrowsShown += arrow && (arrow->fFlags & FWORLDNODE_SHOWN);
                if (screen->m_pDescription) {
                    frame.descriptionKey = screen->m_pDescription->fKey;
                    frame.descriptionOffset = screen->m_pDescription->fEntryOffset;
                }
                frame.starting = screen->m_starting;
            }
            frame.pendingLevel = game->m_pendingLevel;
            if (CGameMode_World* level = game->m_pLevelWorld) {
                frame.levelLoaded = level->m_loaded == 1;
                frame.levelName = level->fWorldName;
            }
        }
        frame.lastVideo = g_lastVideo;
        g_frames.push_back(frame);
    }
};

struct LevelSelectRun : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_frames.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("LevelSelectProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) LevelSelectProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "levelselect-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
    // The first frame from `from` on that passes the test, or the run's end.
    template <class Test> size_t First(size_t from, Test test) const
    {
        while (from < g_frames.size() && !test(g_frames[from]))
            from++;
        return from;
    }
};

TEST_F(LevelSelectRun, TheFirstLevelIsChosenFromTheExtras)
{
    g_lastVideo.clear();
    Run({"mode=LevelSelectProbe"}, kFrames, LEVELSELECT_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    ASSERT_FALSE(g_frames.empty());
    // The unlock input: every level in the level mask, the cards' bytes untouched.
    const size_t unlocked = First(0, [](const SSelectFrame& f) { return f.levelMask == 0xFFFFFFFFu; });
    ASSERT_LT(unlocked, g_frames.size()) << "the unlock input never took";
    EXPECT_EQ(g_frames[unlocked - 1].levelMask, 1u) << "a fresh game's mask";
    EXPECT_EQ(g_frames[unlocked].mazeMask, 0u);
    for (const SSelectFrame& f : g_frames)
        ASSERT_EQ(f.cardBytes, 0u) << "no collector card marked";
    // Level select opens from the extras with fifteen levels, each its picture.
    const size_t opened =
        First(unlocked, [](const SSelectFrame& f) { return f.screens & 1u << FRONTEND_LEVELSELECT; });
    ASSERT_LT(opened, g_frames.size()) << "level select never opened";
    EXPECT_TRUE(g_frames[opened].screens & 1u << FRONTEND_MAINMENU) << "as the main menu's child";
    const SSelectFrame& shown = g_frames[opened + 5];
    EXPECT_EQ(shown.activeIcons, 15);
    EXPECT_EQ(shown.pictured, 15);
    EXPECT_TRUE(shown.selectorShown);
    EXPECT_EQ(shown.selected, 0);
    EXPECT_EQ(shown.arrowsShown, 1) << "the box's right arrow alone";
    EXPECT_EQ(shown.descriptionKey, bkStringCRC("LEVEL_ZARVOSPIT", 0));
    // Browsing: right twice and back.
    std::vector<int> selections;
    for (size_t i = opened; i < g_frames.size() && g_frames[i].screens & 1u << FRONTEND_LEVELSELECT; i++)
        if (selections.empty() || selections.back() != g_frames[i].selected)
            selections.push_back(g_frames[i].selected);
    EXPECT_EQ(selections, (std::vector<int>{0, 1, 2, 1, 0}));
    const size_t browsing = First(opened, [](const SSelectFrame& f) { return f.selected == 2; });
    ASSERT_LT(browsing, g_frames.size());
    EXPECT_EQ(g_frames[browsing].descriptionOffset, 3) << "past the cutscene's entry";
    // The choice: a second's fade, then the first level pending with its video.
    const size_t chosen = First(opened, [](const SSelectFrame& f) { return f.starting == 1; });
    ASSERT_LT(chosen, g_frames.size()) << "never chosen";
    const size_t pending = First(chosen, [](const SSelectFrame& f) { return f.pendingLevel == 1; });
    ASSERT_LT(pending, g_frames.size());
    EXPECT_NEAR(double(pending - chosen), 60.0, 4.0) << "after the fade";
    EXPECT_EQ(g_frames[pending].lastVideo, "Media\\ZRK5_CS1");
    EXPECT_NE(log.find("StartSubtitles cutscenesubtitles\\cs1_subtitles.wav"), std::string::npos);
    EXPECT_LT(log.find("StartSubtitles cutscenesubtitles\\cs1_subtitles.wav"), log.find("PlayVideo Media\\ZRK5_CS1"))
        << "the subtitles before their movie";
    EXPECT_FALSE(g_frames[pending].screens & 1u << FRONTEND_LEVELSELECT) << "closed";
    // Zarvos Pit loads.
    const size_t loaded = First(pending, [](const SSelectFrame& f) { return f.levelLoaded; });
    ASSERT_LT(loaded, g_frames.size()) << "the level never loaded";
    EXPECT_EQ(g_frames[loaded].levelName, "Zarvos_Pit");
}

}   // namespace
