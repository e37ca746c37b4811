// The small resource clients: each fetches one kind of resource from a loaded
// package and keeps a pointer to it while loaded. Raw data files (world
// scripts), any resource of the kernel's registry (the generic client that
// designer data shares), splash screens, string tables (whose lookups never
// return null) and textures (with frame selection for animated ones).
#pragma once
#include <cstdint>

#include "bDisplay/bTexture.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResourceClient.h"

// A raw data file of the package: in a package held in memory, the bytes in place.
class CFDataResource : public CFResourceClient {
public:
    CFDataResource(unsigned int packageCRC, const char* name);
    CFDataResource(unsigned int packageCRC, unsigned int nameCRC);
    ~CFDataResource() override;
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    uint8_t* fData;
    int32_t fDataLength;
};

// Any resource of the kernel's registry, of the type it is made with.
class CFResource : public CFResourceClient {
public:
    CFResource(unsigned int packageCRC, const char* name, EFResourceClientType type);
    CFResource(unsigned int packageCRC, unsigned int nameCRC, EFResourceClientType type);
    ~CFResource() override;
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    void* fResource;
};

class CFSplashResource : public CFResourceClient {
public:
    CFSplashResource(unsigned int packageCRC, const char* name);
    ~CFSplashResource() override;
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    _TBSplash* fSplash;
};

constexpr int FSTRINGTABLE_BADSTRING_SIZE = 16;

// The string table of the current language: the name continued over "." and
// the language's code when it loads.
class CFStringTableResource : public CFResourceClient {
public:
    CFStringTableResource(unsigned int packageCRC, const char* name);
    CFStringTableResource(unsigned int packageCRC, unsigned int nameCRC);
    ~CFStringTableResource() override;
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    // The text of the key (variant: that many entries on), or "NO STRING".
    const char16_t* FindString(const char* key, int variant);
    const char16_t* FindStringByCRC(unsigned int keyCRC, int variant);
    // The text of the table's entry, or "NO STRING" outside the table.
    const char16_t* FindStringByIndex(int index);
    // The entry of the key, or null when not loaded or absent.
    _TBStringTableString* FindStringTableEntry(const char* key, int variant);
    _TBStringTableString* FindStringTableEntryByCRC(unsigned int keyCRC, int variant);

    _TBStringTable* fTable;
    // What every lookup that finds nothing returns.
    static char16_t badString[FSTRINGTABLE_BADSTRING_SIZE];
};

class CFTextureResource : public CFResourceClient {
public:
    CFTextureResource(unsigned int packageCRC, unsigned int nameCRC);
    CFTextureResource(unsigned int packageCRC, const char* name);
    ~CFTextureResource() override;
    int Load(_TBPackageIndex* package) override;
    void Unload() override;
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;

    // Selects the frame (wrapped into the frame count); the frame shown, -1 when not loaded.
    int SetFrame(int frame);
    // Selects the frame of the animation at the time; the frame shown, -1 when not loaded.
    int SetFrameByTime(float seconds);

    int32_t fWidth;
    int32_t fHeight;
    EBTextureFormat fFormat;
    _TBTexture* fTexture;
};
