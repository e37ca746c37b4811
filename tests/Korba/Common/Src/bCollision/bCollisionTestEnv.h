// Collision tests on a started heap and registry: meshes built in code with
// the collision-mesh writer, loaded from packages held in memory or straight
// from their bytes, and comparisons of vectors and records.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bKernel/bPackageTestEnv.h"
#include "../bMaths/bMathsTestSupport.h"
#include "bCollisionFixtures.h"
#include "bCollision/bCollision.h"
#include "bMaths/bMaths.h"
#include "cmes/cmes.h"

class CollisionTest : public bPackageTestEnv {
protected:
    void SetUp() override
    {
        bPackageTestEnv::SetUp();
        bkSetVerboseLevel(BDVERBOSE_ALL, 0xFFFFFFFF, 0);
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
    }

    void TearDown() override
    {
        // The base TearDown runs last, so the meshes and the package are released while its
        // environment still stands. Only meshes made by FromBytes are in the list; those loaded
        // through LoadPackage are not.
        for (_TBCollisionMesh* mesh : built)
            bDeleteCollisionMesh(&mesh->info);
        if (package)
            bkClosePackage(package);
        bPackageTestEnv::TearDown();
    }

    static std::vector<uint8_t> Build(const CmesSource& source)
    {
        std::vector<uint8_t> file;
        std::string error;
        // A failed build marks the test as failed but does not stop it. The bytes are returned
        // either way, so a caller may go on with an empty or partial file.
        EXPECT_TRUE(cmesBuild(source, &file, &error)) << error;
        return file;
    }

    static std::vector<uint8_t> Build(const CmesMesh& mesh)
    {
        CmesSource source;
        source.mesh = mesh;
        return Build(source);
    }

    // The mesh read straight from its bytes; deleted after the test.
    _TBCollisionMesh* FromBytes(const std::vector<uint8_t>& file)
    {
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0x1234);
        // A null result goes back to the caller but not into the list, so TearDown has no null
        // entry to dereference.
        if (mesh)
            built.push_back(mesh);
        return mesh;
    }

    // Packs the files into a package held in memory and loads its resources.
    void LoadPackage(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        // This local hides the member of the same name, so nothing added here is queued for
        // deletion in TearDown.
        GcpPackage built;
        built.packageId = 0x6C00;
        built.blockSize = 32;
        for (const auto& [name, file] : files)
            built.entries.push_back({name, {bFourCC("CMES")}, file});
        package = InMemory(BuildPackage(built), "meshes.gcp");
        // A fatal failure leaves only this helper. The calling test runs on unless it checks for
        // that, and Find then looks under package id 0.
        ASSERT_NE(package, nullptr);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    }

    _TBCollisionMesh* Find(const char* name)
    {
        return reinterpret_cast<_TBCollisionMesh*>(bkFindResourceByCRC(
            BRESOURCETYPE_COLLISIONMESH, Crc(name), package ? package->packageId : 0, BRESOURCEGROUP_ANY, 0));
    }

    // Big-endian numbers in a file's bytes.
    static uint32_t Word(const std::vector<uint8_t>& file, size_t at)
    {
        // Indexing through at() turns an offset beyond the file into an exception instead of a
        // stray read. Bytes 00 00 6C 00 give 0x6C00.
        return uint32_t(file.at(at)) << 24 | uint32_t(file.at(at + 1)) << 16 | uint32_t(file.at(at + 2)) << 8 |
               file.at(at + 3);
    }
    static uint16_t Half(const std::vector<uint8_t>& file, size_t at)
    {
        return uint16_t(file.at(at) << 8 | file.at(at + 1));
    }
    static float Float(const std::vector<uint8_t>& file, size_t at)
    {
        const uint32_t bits = Word(file, at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    static void Put32(std::vector<uint8_t>* file, size_t at, uint32_t value)
    {
        // The top byte goes first: for 0x1234 the shifts 24, 16, 8 and 0 store 00 00 12 34, which
        // Word reads back as the same number.
        for (int i = 0; i < 4; ++i)
            file->at(at + size_t(i)) = uint8_t(value >> (24 - 8 * i));
    }
    static void Put16(std::vector<uint8_t>* file, size_t at, uint16_t value)
    {
        file->at(at) = uint8_t(value >> 8);
        file->at(at + 1) = uint8_t(value);
    }

    static bool LastError(const std::string& text)
    {
        // Looks at the first message slot alone, which SetUp cleared, so text left by an earlier
        // test cannot match.
        return std::string(bErrorMessages[0].text).find(text) != std::string::npos;
    }

protected:
    std::vector<_TBCollisionMesh*> built;
    _TBPackageIndex* package = nullptr;
};
