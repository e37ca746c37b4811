// A started kernel (whose start-up brings sound up) with the log captured,
// and samples built by the sample builder in a package held in memory.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "bSound/bSoundUpdate.h"
#include "../bKernel/bMemoryPackage.h"
#include "samp/samp.h"
#include "TestPaths.h"

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, kernelFlags), 1);
        log.clear();
    }

    void TearDown() override
    {
        if (package)
            bkClosePackage(package);
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }

    // The listener at the origin looking down z, the view with it.
    static void IdentityListener()
    {
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
        bdSetViewPosition(0, 0, 0);
        bdSetViewOrientation(0, 0, 0, BVIEWPORT_ZYX);
        bdSetupView();
    }

    struct Entry {
        std::string name;
        std::vector<uint8_t> file;
    };

    // Packs SAMP files into a package held in memory, loads them and lets
    // their transfers finish.
    void LoadPackage(const std::vector<Entry>& entries)
    {
        std::vector<MemoryPackageEntry> packed;
        for (const Entry& e : entries)
            packed.push_back({e.name, "SAMP", e.file});
        package = OpenMemoryPackage(packed, 0x5A00, "sounds.gcp");
        ASSERT_NE(package, nullptr);
        bUpdateARAM();
    }

    _TBSample* Sample(const char* name)
    {
        return bkFindSampleByCRC(bkStringCRC(name, 0), package ? package->packageId : 0, BRESOURCEGROUP_ANY, 0);
    }

    // A tone of `count` samples.
    static std::vector<int16_t> Tone(size_t count, double step = 0.07, double amplitude = 8000)
    {
        std::vector<int16_t> samples(count);
        for (size_t i = 0; i < count; i++)
            samples[i] = int16_t(amplitude * std::sin(double(i) * step));
        return samples;
    }

    static std::vector<uint8_t> Build(const std::vector<int16_t>& samples, SampFormat format, uint32_t flags = 0,
                                      uint16_t group = 0, int rate = 32000)
    {
        SampOptions options;
        options.format = format;
        options.flags = flags;
        options.group = group;
        return sampBuild(samples, rate, options);
    }

    // Mixes n audio frames; the interleaved output.
    static std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out;
        std::vector<int16_t> frame(size_t(plAudioFrameSamples()) * 2);
        for (int f = 0; f < frames; f++) {
            plAudioMixFrame(frame.data());
            out.insert(out.end(), frame.begin(), frame.end());
        }
        return out;
    }

    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    std::string log;
    unsigned int kernelFlags = 0;
    _TBPackageIndex* package = nullptr;
};

// A second of 48 kHz stereo mix against the stored WAV of the name in the
// test data's "sound" folder, every sample within 1; a missing file is
// written from the mix and the test skipped.
inline void ExpectMixAsStored(const std::vector<int16_t>& mixed, const char* name)
{
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "sound" / name;
    if (!std::filesystem::exists(stored)) {
        std::filesystem::create_directories(stored.parent_path());
        std::ofstream(stored, std::ios::binary).write(reinterpret_cast<const char*>(sampWriteWav(mixed, 2, 48000).data()),
                                                      std::streamsize(44 + mixed.size() * 2));
        GTEST_SKIP() << "stored " << stored;
    }
    std::ifstream file(stored, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44 + mixed.size() * 2);
    for (size_t i = 0; i < mixed.size(); i++) {
        const int16_t want = int16_t(bytes[44 + i * 2] | bytes[45 + i * 2] << 8);
        ASSERT_NEAR(mixed[i], want, 1) << i;
    }
}
