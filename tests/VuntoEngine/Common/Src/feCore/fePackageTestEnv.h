// The package handler and resource handler over a scratch disc, with
// packages built by the data tools and published as loose files, as
// sub-files of a master package on the disc, or of a master held in memory.
// Every test ends with the kernel's leak report, which must be empty.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "fePackageHandlers.h"
#include "feModeTestEnv.h"
#include "gcpack/gcpack.h"
#include "stab/stab.h"
#include "texture/texture.h"

// Where the packages of a test are.
enum class PackageSource { Loose, Master, MemoryMaster };

inline const char* SourceName(PackageSource source)
{
    switch (source) {
    case PackageSource::Loose:
        return "Loose";
    case PackageSource::Master:
        return "Master";
    case PackageSource::MemoryMaster:
        return "MemoryMaster";
    }
    return "";
}

inline void PrintTo(PackageSource source, std::ostream* out) { *out << SourceName(source); }

class fePackageTestEnv : public feModeTestEnv {
public:
    plTestFolder disc;
    // Packages by path (as the engine asks for them, without ".gcp").
    std::map<std::string, GcpPackage> packages;

    void SetUp() override
    {
        feModeTestEnv::SetUp();
        plDiscSetRoot(disc.path());
        StartPackageHandlers();
        bkSetLanguage(BLANGUAGE_US);
        frame = 0;
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        StopPackageHandlers();
        feModeTestEnv::TearDown();
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }

    // ---------------------------------------------------------------- packages
    static GcpEntry Entry(const std::string& name, const std::vector<uint32_t>& tags, const std::vector<uint8_t>& data)
    {
        return GcpEntry{name, tags, data};
    }
    static GcpEntry Blob(const std::string& name, size_t size, uint8_t fill = 0x5A)
    {
        return GcpEntry{name, {}, std::vector<uint8_t>(size, fill)};
    }
    static GcpEntry StringTable(const std::string& name, const std::string& source)
    {
        StabTable table;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(stabParseSource(source, &table, &error) && stabBuild(table, &file, &error)) << error;
        return GcpEntry{name, {bFourCC("STAB")}, file};
    }
    // A width x height texture of frames that each last the given milliseconds.
    static GcpEntry Texture(const std::string& name, int width, int height, std::vector<int32_t> durations = {},
                            uint32_t tag = bFourCC("TEXR"))
    {
        TexSource source;
        const size_t frames = durations.empty() ? 1 : durations.size();
        for (size_t f = 0; f < frames; f++) {
            TexImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4, uint8_t(f * 40 + 20))};
            source.frames.push_back(image);
        }
        source.durations = durations;
        for (int32_t duration : durations)
            source.cycleLength += duration;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        EXPECT_TRUE(texBuild(source, &file, &error)) << error;
        return GcpEntry{name, {tag}, file};
    }

    // A package of the entries, with the id its name gives it.
    void AddPackage(const std::string& path, std::vector<GcpEntry> entries)
    {
        GcpPackage package;
        package.packageId = gcpDefaultPackageId(path + ".gcp");
        package.blockSize = 32;
        package.entries = std::move(entries);
        packages[path] = package;
    }

    static std::vector<uint8_t> Build(const GcpPackage& package)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(package, &file, &error)) << error;
        return file;
    }

    // Writes the packages where the source says and opens the master.
    void Publish(PackageSource source)
    {
        GcpPackage master;
        master.blockSize = 32;
        master.packageId = gcpDefaultPackageId("allpaks.gcp");
        for (const auto& [path, package] : packages) {
            std::vector<uint8_t> file = Build(package);
            std::string hostPath = path;
            std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
            if (source == PackageSource::Loose)
                disc.write(hostPath + ".gcp", std::string(file.begin(), file.end()));
            else
                master.entries.push_back({gcpLowerCase(path) + ".gcp", {}, file});
        }
        if (source == PackageSource::Loose)
            return;
        std::vector<uint8_t> file = Build(master);
        if (source == PackageSource::Master) {
            disc.write("allpaks.gcp", std::string(file.begin(), file.end()));
            ASSERT_EQ(fePackageHandler->SetMasterPackage("allpaks"), 1);
            return;
        }
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", 0, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        fePackageHandler->fMasterPackage = bFixupPackage(image, uint32_t(file.size()), 0, "allpaks.gcp");
        ASSERT_NE(fePackageHandler->fMasterPackage, nullptr);
    }

    // ------------------------------------------------------------------ frames
    // One frame of the main loop as far as packages go: the handler's update,
    // the flip and its kernel tick, then the loader's read of this frame, to
    // its end.
    void Frame()
    {
        frame++;
        fePackageHandler->fUpdate();
        bdFlip(0, 0, 0, 127, 1);
        // Done when the worker has read this tick's chunk, on whichever
        // channel, and waits for the next tick.
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            Frame();
    }

    // Frames until three in a row pass with no read, fix-up, unload or group
    // work (a bound of 200).
    void RunUntilSettled()
    {
        const CFPackageHandler& handler = *fePackageHandler;
        for (int i = 0, quiet = 0; i < 200; i++) {
            Frame();
            const bool busy = (handler.fFlags & (FPACKAGEHANDLER_READING | FPACKAGEHANDLER_UNLOADS)) ||
                              handler.fAwaitingFixup || handler.fPendingReleases || handler.fPendingSetups;
            quiet = busy ? 0 : quiet + 1;
            if (quiet == 3)
                return;
        }
        ADD_FAILURE() << "the package handler did not settle";
    }

    // Requests a package for the mode and returns its record.
    static CFPackage* Request(const char* name, int priority, CFMode* mode = nullptr, int unloadNow = 0)
    {
        return fePackageHandler->SetPackagePriority(name, EFPackagePriority(priority), mode, unloadNow);
    }

    static CFPackage* Package(const char* name) { return fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(name, 0)); }

    // The package events the modes heard, as "<reason> <package>".
    static std::vector<std::string> Reasons()
    {
        std::vector<std::string> reasons;
        for (const std::string& event : TestMode::events) {
            const size_t at = event.find(" package ");
            if (at != std::string::npos)
                reasons.push_back(event.substr(at + 9));
        }
        return reasons;
    }

    int frame = 0;
};
