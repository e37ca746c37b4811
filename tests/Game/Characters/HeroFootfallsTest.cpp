// The hero's footfalls on the demo's soak road: as his walk passes a shoe's
// landing (the walk's events at frames 0 and 20 of its 40), the pit's
// footstep patch takes a voice, and at no other time.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "../Framework/GameProbe.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "feCore/CFFactoryClass.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 1500;      // the frames the probe sees
constexpr int kRetraces = 1769;    // the run's length: the start-up's and the movies' retraces besides

// What one frame showed: whether the hero walks, and the IDs of the
// footstep patch's parts that hold a voice.
struct SStep {
    bool walking = false;
    std::vector<uint32_t> footsteps;
};
std::vector<SStep> g_steps;

class FootfallProbe : public CProbeMode {
public:
    FootfallProbe() : CProbeMode("FootfallProbe") {}
    void Update() override
    {
        SStep step;
        CMode_Game* game = CMode_Game::Get();
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        auto* hero = level ? dynamic_cast<CPropGulpo*>(level->FindNode("Gulpo", nullptr, 1)) : nullptr;
        if (hero && hero->m_pStateManager)
            step.walking = hero->m_pStateManager->CurrentState() == hero->m_pWalkState;
        const uint32_t footstep = bkStringLwrCRC("s_zp_footstep", 0);
        for (const _TBSoundPartInstance& part : bPlayingParts)
            if (part.state >= 1 && part.state <= 4 && part.patch && part.patch->info.crc == footstep &&
                part.channel >= 0)
                step.footsteps.push_back(part.id);
        g_steps.push_back(step);
    }
};

struct HeroFootfalls : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_steps.clear();
        noofRegisteredClasses = 0;
        feRegisterClass("FootfallProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) FootfallProbe); });
        disc = DEMO_DISC_PATH;
    }
};

TEST_F(HeroFootfalls, TheFootstepPatchSoundsAtTheWalksLandings)
{
    Run({"mode=CMode_Frontend", "mode=FootfallProbe", "soak"}, kRetraces, DEMO_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    ASSERT_EQ(g_steps.size(), size_t(kFrames));
    // The frames where a footstep's voice is first seen.
    std::vector<size_t> heard;
    for (size_t i = 1; i < g_steps.size(); i++)
        for (uint32_t id : g_steps[i].footsteps)
            if (std::find(g_steps[i - 1].footsteps.begin(), g_steps[i - 1].footsteps.end(), id) ==
                g_steps[i - 1].footsteps.end())
                heard.push_back(i);
    size_t walked = 0;
    for (const SStep& s : g_steps)
        walked += s.walking;
    ASSERT_GT(walked, 60u) << "he walks for a second or more";
    ASSERT_GE(heard.size(), 2u) << "footsteps while he walks";
    std::string seen;
    for (size_t i : heard)
        seen += std::to_string(i) + (g_steps[i - 1].walking ? "w " : "- ");
    SCOPED_TRACE(seen);
    // Each is heard the frame after the update that played the walk's event:
    // he walks then, or has just left the walk for a run, its clip still
    // blending out.
    size_t whileWalking = 0;
    for (size_t i : heard) {
        bool walkedJustBefore = false;
        for (size_t k = i > 20 ? i - 20 : 0; k < i; k++)
            walkedJustBefore = walkedJustBefore || g_steps[k].walking;
        EXPECT_TRUE(walkedJustBefore) << i;
        whileWalking += g_steps[i - 1].walking;
    }
    EXPECT_GE(whileWalking, 4u);
    // At a steady walk a shoe lands every half cycle: three steps in a row
    // while walking come at an even beat (the clip's pace follows his speed).
    for (size_t k = 2; k < heard.size(); k++) {
        if (g_steps[heard[k - 2] - 1].walking && g_steps[heard[k - 1] - 1].walking && g_steps[heard[k] - 1].walking) {
            EXPECT_LE(std::labs(long(heard[k] - heard[k - 1]) - long(heard[k - 1] - heard[k - 2])), 2) << heard[k];
        }
    }
}

}   // namespace
