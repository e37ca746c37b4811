// Vezez's lab, the level table's cutscene row, reached as a player reaches
// it: from the front end with the menus of play loaded (level select gives
// the row no icon; the game comes to it as the row after Banni Wastelands,
// whose world the demo disc does not hold yet, so a probe asks for the row
// as that level's end would). Its cutscene's subtitles step through the
// three entries of the lab's table at the speech's cues, the HUD shows
// each, in white above the bottom bar, and the cutscene's end completes the
// level and asks for The Spectral Cliffs. The second line's frame matches
// its stored picture; GULPO_UPDATE_PICTURES=1 writes it instead (check it
// by eye).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "../Framework/GameProbe.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/LevelTable.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "TestPaths.h"

namespace {

constexpr int kLabRow = 3;
// Retraces within each subtitle's time on screen, the bars in.
constexpr int kFirstLine = 1040, kSecondLine = 1140, kThirdLine = 1290;

struct SLabFrame {
    uint32_t shown;          // the retrace the frame shows from
    int cutscene;            // the cutscene manager's state
    std::u16string text;     // the subtitle the cutscene shows
    bool hudSubtitle;        // the HUD's subtitle item on screen
    int pendingId;           // the level id of the pending row
};
std::vector<SLabFrame> g_labFrames;

// Asks for the lab once the front end has been idle for two seconds, then
// records each frame; ends the run once a level after the lab is asked for.
class LabRowProbe : public CProbeMode {
public:
    LabRowProbe() : CProbeMode("LabRowProbe") {}
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        if (!m_asked) {
            m_idle = game->m_gameState == 25 ? m_idle + 1 : 0;
            if (m_idle == 120) {
                game->SetPendingLevel(kLabRow);
                m_asked = true;
            }
            return;
        }
        const CCutsceneManager* cutscenes = game->m_pCutsceneManager;
        const CComponent_Hud* hud = game->m_pHud;
        const uint32_t subtitle = hud ? hud->m_items[HUDITEM_SUBTITLE].state : 0;
        g_labFrames.push_back({VIGetRetraceCount() + 1, cutscenes ? cutscenes->GetCurrentState() : -1,
                               cutscenes ? std::u16string(cutscenes->m_shownText) : std::u16string(),
                               subtitle >= HUDSLIDE_INREQUESTED && subtitle <= HUDSLIDE_ON,
                               g_levelInfo[game->m_pendingLevel].m_levelId});
        m_played = m_played || (game->m_currentLevelInfo.m_levelId == LEVEL_CUTSCENETEST2 && game->m_gameState == 17);
        if (m_played && game->m_gameState == 11)
            plRequestQuit(true);
    }

private:
    int m_idle = 0;
    bool m_asked = false;
    bool m_played = false;   // the lab reached play
};

class LabCutsceneRow : public GameBoot {
protected:
    void SetUp() override
    {
        GameBoot::SetUp();
        g_labFrames.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("LabRowProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) LabRowProbe); });
        folder = std::filesystem::temp_directory_path() / ("gulpovia-labrow-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "frames");
        disc = DEMO_DISC_PATH;
        // No card in the slots: "Circle" answers the boot's card prompt with "Cancel".
        pads = (folder / "lab.pads").string();
        FILE* file = std::fopen(pads.c_str(), "w");
        std::fprintf(file, "0 0 plug\n720 0 buttons=B\n722 0 buttons=\n");
        std::fclose(file);
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        GameBoot::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string pads;
};

TEST_F(LabCutsceneRow, TheSubtitlesStepAtTheCuesAndTheHudShowsThem)
{
    drawPixels = true;
    dumpFrames = (folder / "frames").string();
    drawFrames = {{kFirstLine, kFirstLine}, {kSecondLine, kSecondLine}, {kThirdLine, kThirdLine}};
    Run({"mode=LabRowProbe"}, 4000, pads);
    ASSERT_FALSE(g_labFrames.empty()) << log;
    EXPECT_NE(log.find("Vezez's Lab: the cutscene is over"), std::string::npos) << log;
    EXPECT_EQ(g_labFrames.back().pendingId, 5) << "The Spectral Cliffs asked for after the lab";

    // The subtitles shown while the cutscene plays, in order, each on the HUD.
    std::vector<std::u16string> texts;
    for (const SLabFrame& frame : g_labFrames)
        if (frame.cutscene == CUTSCENESTATE_PLAYING && !frame.text.empty() &&
            (texts.empty() || texts.back() != frame.text)) {
            texts.push_back(frame.text);
            EXPECT_TRUE(frame.hudSubtitle) << "frame " << frame.shown;
        }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"At last, my engine hums.", u"Every bot in the valley...",
                                                  u"...will answer to Vezez!"}));
    // Each line in white above the bottom bar (rows 392 to 447, black in
    // front of everything), in the HUD's subtitle box right of the middle.
    for (int shown : {kFirstLine, kSecondLine, kThirdLine}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", shown);
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(plReadPNG((folder / "frames" / name).string().c_str(), &width, &height, &rgba)) << name;
        ASSERT_EQ(width * height, 512 * 448);
        int white = 0, lit = 0;
        for (int y = 0; y < 448; y++)
            for (int x = 0; x < 512; x++) {
                const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
                if (y >= 392)
                    lit += p[0] + p[1] + p[2] > 0;
                else if (y >= 340 && x >= 256 && p[0] > 200 && p[1] > 200 && p[2] > 200)
                    white++;
            }
        EXPECT_GT(white, 200) << "the subtitle's text in frame " << shown;
        EXPECT_EQ(lit, 0) << "the bottom bar in frame " << shown;
        if (shown == kSecondLine)
            bCheckPictureRgba("cutscene/labcutscene.png", rgba.data(), width, height, 2);
    }
}

}   // namespace
