// A package built by the package writer from entries and fixed up in memory,
// its resources loaded into the registry.
#pragma once
#include <cstdint>
#include <vector>

#include "gcpack/gcpack.h"

struct _TBPackageIndex;

// The package, held in memory, with every resource loaded; null when it does not build.
_TBPackageIndex* BenchPackageInMemory(const std::vector<GcpEntry>& entries, uint32_t packageId);

struct _TBFont;
// DejaVu Sans at 16 pixels as "sans.fnt" in a package held in memory (its
// index in `package`); the font, or null.
_TBFont* BenchSansFont(uint32_t packageId, _TBPackageIndex** package);
