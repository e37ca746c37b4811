// The raw-data, generic and splash clients.
#include "feCore/CFResource.h"

#include "bDisplay/bDisplayLoaders.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"

// Fetches one resource by name CRC from the package whose index is handed to Load and holds the
// bare pointer until Unload. The three clients follow one pattern. Load runs the base first, which
// renews the validation handle, and returns 1 only when the lookup gave a pointer; the caller sets
// the loaded bit from that result. ReplicateResourceClient supplies an object of the right class
// and leaves the CRCs and the registration to the base.
CFDataResource::CFDataResource(unsigned int packageCRC, const char* name)
    : CFResourceClient(packageCRC, name, FRESOURCECLIENT_DATA), fData(nullptr), fDataLength(0)
{
}

CFDataResource::CFDataResource(unsigned int packageCRC, unsigned int nameCRC)
    : CFResourceClient(packageCRC, nameCRC, FRESOURCECLIENT_DATA), fData(nullptr), fDataLength(0)
{
}

CFDataResource::~CFDataResource() = default;

int CFDataResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // In a package held in memory: the bytes in place.
    fData = static_cast<uint8_t*>(
        bkLoadFileByCRC(package, fNameCRC, nullptr, &fDataLength, nullptr, int(BRESOURCEGROUP_DEFAULT)));
    return fData != nullptr;
}

void CFDataResource::Unload()
{
    // Forgotten before the base runs, because the base notifies dependents and they must not pick
    // up a pointer that is going away.
    fData = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFDataResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    // The 0u picks the constructor that takes a name CRC; a plain 0 would fit the const char* one
    // equally well.
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFDataResource(0, 0u), mode);
}

CFResource::CFResource(unsigned int packageCRC, const char* name, EFResourceClientType type)
    : CFResourceClient(packageCRC, name, type), fResource(nullptr)
{
    // Set in the body because the base constructor clears the flags. The handler does not share a
    // generic client with a non-generic one.
    fFlags |= FRESOURCECLIENT_GENERIC;
}

CFResource::CFResource(unsigned int packageCRC, unsigned int nameCRC, EFResourceClientType type)
    : CFResourceClient(packageCRC, nameCRC, type), fResource(nullptr)
{
    fFlags |= FRESOURCECLIENT_GENERIC;
}

CFResource::~CFResource() = default;

int CFResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    fResource = bkFindResourceByCRC(EBResourceType(fType), fNameCRC, package->packageId, BRESOURCEGROUP_DEFAULT,
                                    BFINDRESOURCE_THISPACKAGE);
    return fResource != nullptr;
}

void CFResource::Unload()
{
    fResource = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    // The type goes in through the constructor, since the base copies just the two CRCs.
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFResource(0, 0u, fType), mode);
}

CFSplashResource::CFSplashResource(unsigned int packageCRC, const char* name)
    : CFResourceClient(packageCRC, name, FRESOURCECLIENT_SPLASH), fSplash(nullptr)
{
}

CFSplashResource::~CFSplashResource() = default;

int CFSplashResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // Only the lookup uses the converted CRC; fNameCRC stays as given, so searches and sharing
    // still match on it.
    fSplash = bkFindSplashByCRC(bdFixSplashCRC(fNameCRC), package->packageId, BRESOURCEGROUP_DEFAULT,
                                BFINDRESOURCE_THISPACKAGE);
    return fSplash != nullptr;
}

void CFSplashResource::Unload()
{
    fSplash = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFSplashResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFSplashResource(0, nullptr), mode);
}
