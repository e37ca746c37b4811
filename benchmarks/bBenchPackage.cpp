/*
 * Builds a package file in a local vector, copies it to the kernel heap and fixes it up there, so
 * the heap must be running before either function is called. The font function sends a one-entry
 * package down the same path, then looks the font up by the checksum of its name within that
 * package's id.
 */
#include "bBenchPackage.h"

#include <cstring>
#include <string>

#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "font/font.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"

_TBPackageIndex* BenchPackageInMemory(const std::vector<GcpEntry>& entries, uint32_t packageId)
{
    GcpPackage built;
    built.blockSize = 32;
    built.packageId = packageId;
    built.entries = entries;
    std::vector<uint8_t> file;
    std::string error;
    if (!gcpBuild(built, &file, &error))
        return nullptr;
    auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
    if (!image)
        return nullptr;
    // The vector goes when the function returns, so the package needs bytes of its own.
    std::memcpy(image, file.data(), file.size());
    _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, "bench.gcp");
    if (package)
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    return package;
}

_TBFont* BenchSansFont(uint32_t packageId, _TBPackageIndex** package)
{
    FontSource source;
    source.facePath = GULPO_FONT_FACE;
    source.pixelSize = 16;
    std::vector<uint8_t> file;
    std::string error;
    fontBuild(source, &file, &error);
    *package = BenchPackageInMemory({{"sans.fnt", {bFourCC("FONT")}, file}}, packageId);
    // The caller's pointer has been overwritten by now, with null on this path.
    if (!*package)
        return nullptr;
    return reinterpret_cast<_TBFont*>(bkFindResourceByCRC(BRESOURCETYPE_FONT, bkStringCRC("sans.fnt", 0),
                                                     (*package)->packageId, BRESOURCEGROUP_ANY, 0));
}
