// What the loaders' fuzz harnesses share. Each harness is a libFuzzer target:
// it is handed one input at a time and must survive every one, giving back
// each heap byte it took.
//
// The kernel is started once per process (heap, registry, background loader,
// display open at 512 by 448 inside a scene, its log going nowhere), since a
// start-up per input would cost more than the input. An input is then made
// into what its loader reads: the file of a package entry with the entry's
// type tag, a whole package image, or a disc file; the harness loads it,
// uses what loaded as the game would, and deletes it again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "gcpack/gcpack.h"

// Starts the kernel and opens the display, the first time only.
void fzStartKernel();

// A package held in memory, made of a copy of a whole package image; null
// when the loader refuses it.
_TBPackageIndex* fzMemoryPackage(const uint8_t* image, size_t size);
// A package held in memory whose one entry, named `name` and tagged with the
// four-character `type`, is the input.
_TBPackageIndex* fzPackageOfOne(const char* name, const char* type, const uint8_t* data, size_t size);
// The same with the input after the given entries.
_TBPackageIndex* fzPackageOfOne(const char* name, const char* type, const uint8_t* data, size_t size,
                                std::vector<GcpEntry> entries);
// The resource of a file loaded by `load` from a package of its own, both
// kept for the process; the file is the harness's own, so a refusal traps.
_TBResourceInfo* fzKeptResource(const char* name, const char* type, const std::vector<uint8_t>& file,
                                _TBResourceInfo* (*load)(_TBPackageIndex*, uint32_t));
// Loads every entry of an open package as a file (and once more into a small
// buffer of the caller's), reads its bytes, then loads and deletes the
// package's resources of every type.
void fzLoadEverything(_TBPackageIndex* package);
// Writes the input to the scratch disc as the file `name`; its name for
// bkOpenPackage and the like is the same.
void fzWriteDiscFile(const char* name, const uint8_t* data, size_t size);

// Fails the run (an abort libFuzzer reports, with the input) when the heap
// holds more at its end than at its start.
class fzHeapCheck {
public:
    fzHeapCheck();
    ~fzHeapCheck();
    fzHeapCheck(const fzHeapCheck&) = delete;
    fzHeapCheck& operator=(const fzHeapCheck&) = delete;

private:
    uint32_t before_;
};

// Reads every byte of a text up to its terminator, so that a text the
// loader let through without one is caught by the address sanitizer; the
// sum keeps the reads from being optimised away.
size_t fzTouch(const char* text);
size_t fzTouch(const char16_t* text);
