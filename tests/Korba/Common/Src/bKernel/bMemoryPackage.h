// A package built in memory from tool-built files and opened as a package
// held in memory, as the tests of the resource loaders use it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "gcpack/gcpack.h"

struct MemoryPackageEntry {
    std::string name;
    const char* type;   // the four-character code
    std::vector<uint8_t> file;
};

// Packs the entries, opens the package from the heap under `name` and loads
// every resource; null (with a test failure) when it cannot be built.
inline _TBPackageIndex* OpenMemoryPackage(const std::vector<MemoryPackageEntry>& entries, uint32_t packageId,
                                          const char* name)
{
    GcpPackage built;
    built.packageId = packageId;
    built.blockSize = 32;
    for (const MemoryPackageEntry& e : entries) {
        uint32_t tag = 0;
        EXPECT_TRUE(gcpParseTag(e.type, &tag));
        built.entries.push_back({e.name, {tag}, e.file});
    }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
    if (file.empty())
        return nullptr;
    auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
    std::memcpy(image, file.data(), file.size());
    _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, name);
    EXPECT_NE(package, nullptr);
    if (package)
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    return package;
}
