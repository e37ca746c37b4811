// The kernel the harnesses share, and inputs made into packages.
#include "fuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "gcpack/gcpack.h"

namespace {

std::string& ScratchDisc()
{
    static std::string folder;
    return folder;
}

void Discard(const char*, void*) {}

void RemoveScratchDisc() { std::filesystem::remove_all(ScratchDisc()); }

}   // namespace

void fzStartKernel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // mkdtemp fills in the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "gulpofuzzXXXXXX").string();
    ScratchDisc() = mkdtemp(pattern.data());
    // Exit work runs in reverse order: ScratchDisc() built its string before this registration, so
    // the folder is removed while the string still exists.
    std::atexit(RemoveScratchDisc);
    plOSReset();
    plVideoReset();
    plVideoSetTvFormat(VI_NTSC);
    plDiscSetRoot(ScratchDisc());
    plSetDebugSink(&Discard, nullptr);
    if (!bkInit(nullptr, 64 << 20, 0) || !bdOpenDisplay(512, 448, 32, 32, 0) || !bdBeginScene()) {
        std::fprintf(stderr, "fuzz: the kernel did not start\n");
        std::abort();
    }
}

_TBPackageIndex* fzMemoryPackage(const uint8_t* image, size_t size)
{
    // The heap and the loader take 32-bit sizes; a size of 4294967296 would be cut to 0 by the
    // casts below.
    if (size > UINT32_MAX)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(size), "File", __LINE__, BALLOC_KERNEL));
    if (!copy)
        return nullptr;
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(copy, image, size);
    return bFixupPackage(copy, uint32_t(size), 0, "fuzz.gcp");
}

_TBPackageIndex* fzPackageOfOne(const char* name, const char* type, const uint8_t* data, size_t size)
{
    return fzPackageOfOne(name, type, data, size, {});
}

_TBPackageIndex* fzPackageOfOne(const char* name, const char* type, const uint8_t* data, size_t size,
                                std::vector<GcpEntry> entries)
{
    GcpPackage built;
    built.packageId = 0xF022;
    built.blockSize = 32;
    built.entries = std::move(entries);
    uint32_t tag = 0;
    gcpParseTag(type, &tag);
    // The input goes in last, so with three given entries it is built.entries[3].
    built.entries.push_back({name, {tag}, std::vector<uint8_t>(data, data + size)});
    std::vector<uint8_t> file;
    std::string error;
    if (!gcpBuild(built, &file, &error))
        return nullptr;
    // fzMemoryPackage takes its own copy, so the built image may go when this returns.
    return fzMemoryPackage(file.data(), file.size());
}

_TBResourceInfo* fzKeptResource(const char* name, const char* type, const std::vector<uint8_t>& file,
                                _TBResourceInfo* (*load)(_TBPackageIndex*, uint32_t))
{
    _TBPackageIndex* package = fzPackageOfOne(name, type, file.data(), file.size());
    // A package that could not be made and a load that was refused both end as null, and so in the
    // one trap below.
    _TBResourceInfo* loaded = package ? load(package, bkStringCRC(name, 0)) : nullptr;
    if (!loaded)
        __builtin_trap();
    // The package stays open and its bytes stay taken, so a harness makes this call before its
    // fzHeapCheck counts the heap.
    return loaded;
}

void fzLoadEverything(_TBPackageIndex* package)
{
    const bool inMemory = package->packageId & BPACKAGEID_MEMORY;
    auto* small = static_cast<uint8_t*>(bkHeapAlloc(64, "File", __LINE__, BALLOC_KERNEL));
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < package->entryCount; ++i) {
        const uint32_t crc = package->index[i].crc;
        int size = 0;
        _TBFileTagInfo tags{};
        auto* data = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, &tags, 0));
        for (int k = 0; data && k < size; ++k)
            sum = sum + data[k];
        for (uint32_t k = 0; data && k < tags.tagCount; ++k)
            sum = sum + tags.tags[k];
        // For a package held in memory the pointer is not this function's to free; otherwise each
        // load gave a buffer that has to go back.
        if (data && !inMemory)
            bkHeapFree(data);
        bkLoadFileByCRC(package, crc, small, &size, nullptr, 1);
    }
    bkHeapFree(small);
    // The mask has one bit per resource type, so all ones takes every type.
    bLoadPackageResources(package, 0xFFFFFFFFu, BRESOURCEGROUP_DEFAULT, 0);
    bDeletePackageResources(package->packageId, 0xFFFFFFFFu);
}

void fzWriteDiscFile(const char* name, const uint8_t* data, size_t size)
{
    // The temporary stream closes at the end of the statement, so the file is written out before
    // the return. fzStartKernel must have run first, as it sets the folder.
    std::ofstream(std::filesystem::path(ScratchDisc()) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

fzHeapCheck::fzHeapCheck() : before_(bHeap.usedBytes) {}

fzHeapCheck::~fzHeapCheck()
{
    // Only growth fails: from 1000 bytes to 1016 reports 16, while ending lower passes. Being a
    // destructor, it also covers a harness's early returns.
    if (bHeap.usedBytes > before_) {
        std::fprintf(stderr, "fuzz: %u heap bytes not given back\n", bHeap.usedBytes - before_);
        std::abort();
    }
}

size_t fzTouch(const char* text)
{
    return text ? std::strlen(text) : 0;
}

size_t fzTouch(const char16_t* text)
{
    size_t length = 0;
    // Counts 16-bit units, not bytes: u"Game A" gives 6, and null gives 0.
    while (text && text[length])
        ++length;
    return length;
}
