#include "bBenchPackage.h"

#include <cstring>
#include <string>

#include "bKernel/bPackage.h"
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
    std::memcpy(image, file.data(), file.size());
    _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, "bench.gcp");
    if (package)
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    return package;
}
