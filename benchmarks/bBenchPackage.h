// A package built by the package writer from entries and fixed up in memory,
// its resources loaded into the registry.
#pragma once
#include <cstdint>
#include <vector>

#include "gcpack/gcpack.h"

struct _TBPackageIndex;

// The package, held in memory, with every resource loaded; null when it does not build.
_TBPackageIndex* BenchPackageInMemory(const std::vector<GcpEntry>& entries, uint32_t packageId);
