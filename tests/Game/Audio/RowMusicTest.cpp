// The music packages of the level table's rows, as the demo disc has them
// (the Shadow Temple's tune in the package it shares with the front end):
// each loads through the stream handler, as the game loads a row's music,
// and its tune, played looping as a level's PlayMusicStream with
// fNoEndTransition plays it (the loop toggle, play flag 2), comes round to
// its start through the mixer with no silence longer than one audio frame.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Framework/Modes/LevelTable.h"
#include "Platform/plAudio.h"
#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bSound/bSound.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFSystem.h"
#include "VuntoEngine/Common/Src/feCore/StreamTestEnv.h"
#include "TestPaths.h"

namespace {

struct SRowMusic {
    const char* package;   // as the level table names it
    const char* tune;      // its looping stream
};

const SRowMusic kRowMusic[] = {
    {"music\\m_outpost", "mu_outpost.wav"}, {"music\\m_cs2", "mu_cs2.wav"},
    {"music\\m_spectral", "mu_spectral.wav"}, {"music\\m_gogekka", "mu_gogekka.wav"},
    {"music\\m_mountains", "mu_mountains.wav"}, {"music\\m_cs5", "mu_cs5.wav"},
    {"music\\m_goen", "mu_goen.wav"}, {"music\\m_ep_&_at", "mu_shadow_temple.wav"},
};

// A tune's stereo pass: one segment of a one-track stereo ring, 229,319 samples at 32 kHz.
constexpr double kPassSeconds = 229319.0 / 32000.0;
// A sample this close to zero on both sides is heard as silence.
constexpr int kQuiet = 16;

class RowMusic : public ::testing::TestWithParam<SRowMusic> {
protected:
    CFStreamHandler* handler = nullptr;
    std::string log;

    void SetUp() override
    {
        plOSReset();
        plDiscSetRoot(DEMO_DISC_PATH);
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        bSoundInfo.outputRate = 48000;
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
        CFSystem::deltaTDebugSeconds = 1.0f / 60;
        handler = new CFStreamHandler;
        feStreamHandler = handler;
        handler->fInitialise();
    }

    void TearDown() override
    {
        delete handler;
        feStreamHandler = nullptr;
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }
};

TEST_P(RowMusic, TheRowsTuneLoadsFromTheDiscAndComesRoundWithoutAGap)
{
    const SRowMusic& row = GetParam();
    bool named = false;
    for (const SLevelInfo& info : g_levelInfo)
        named = named || std::strcmp(info.m_musicPackage, row.package) == 0;
    EXPECT_TRUE(named) << row.package << " is no row's music";

    ASSERT_EQ(handler->LoadStreamPackage(row.package), 1) << log;
    handler->PushStreamGroup("music", 0, 0);
    const uint32_t music = bkStringCRC("music", 0);
    plAudioCapture(true);
    ASSERT_NE(handler->PlayStream(bkStringLwrCRC(row.tune, 0), music, FSTREAMPLAY_FULL, FSTREAMPLAYFLAG_LOOPTOGGLE, 0, 1,
                                  nullptr, nullptr),
              nullptr);
    // A pass and a half: the join lies in the middle.
    for (int frame = 0; frame < int(kPassSeconds * 1.5 * 60); frame++)
        StreamFrame(handler);
    const std::vector<int16_t> out = plAudioTakeCaptured();
    plAudioCapture(false);

    size_t first = 0;
    while (first + 1 < out.size() && std::abs(out[first]) <= kQuiet && std::abs(out[first + 1]) <= kQuiet)
        first += 2;
    ASSERT_LT(first / 2, size_t(48000)) << "the tune starts within a second";
    ASSERT_GT((out.size() - first) / 2, size_t(kPassSeconds * 1.2 * 48000)) << "the run reaches past the join";
    size_t longest = 0, run = 0, longestEnd = 0;
    for (size_t i = first; i + 1 < out.size(); i += 2) {
        run = std::abs(out[i]) <= kQuiet && std::abs(out[i + 1]) <= kQuiet ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            longestEnd = (i - first) / 2;
        }
    }
    EXPECT_LE(longest, size_t(plAudioFrameSamples()))
        << "silence of " << longest << " samples ending " << longestEnd << " samples into the tune";
}

INSTANTIATE_TEST_SUITE_P(Rows, RowMusic, ::testing::ValuesIn(kRowMusic),
                         [](const ::testing::TestParamInfo<SRowMusic>& info) {
                             std::string name = std::strchr(info.param.package, '\\') + 1;
                             // A test's name takes letters, digits and underscores only.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}   // namespace
