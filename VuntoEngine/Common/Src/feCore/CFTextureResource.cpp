// The texture client, with frame selection for animated textures.
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"

// Holds a texture found by CRC in its package, along with its width, height and format, and
// selects the frame it shows. Load must have found the texture before SetFrame or SetFrameByTime
// has an effect; until then both give -1. Unload clears the pointer but leaves the size and format
// at their last values.
CFTextureResource::CFTextureResource(unsigned int packageCRC, unsigned int nameCRC)
    : CFResourceClient(packageCRC, nameCRC, FRESOURCECLIENT_TEXTURE), fWidth(0), fHeight(0), fFormat(),
      fTexture(nullptr)
{
}

CFTextureResource::CFTextureResource(unsigned int packageCRC, const char* name)
    : CFResourceClient(packageCRC, name, FRESOURCECLIENT_TEXTURE), fWidth(0), fHeight(0), fFormat(),
      fTexture(nullptr)
{
}

CFTextureResource::~CFTextureResource() = default;

int CFTextureResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    fTexture = bkFindTextureByCRC(fNameCRC, package->packageId, BRESOURCEGROUP_DEFAULT, BFINDRESOURCE_THISPACKAGE);
    if (fTexture)
        bdGetTextureInfo(fTexture, &fWidth, &fHeight, &fFormat, nullptr, nullptr);
    return fTexture != nullptr;
}

void CFTextureResource::Unload()
{
    fTexture = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFTextureResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFTextureResource(0, 0u), mode);
}

int CFTextureResource::SetFrame(int frame)
{
    if (!fTexture)
        return -1;
    bdSetTextureFrame(fTexture, frame);
    // Read back from the texture rather than repeating the argument, so the caller learns the
    // frame actually set.
    return fTexture->currentFrame;
}

// The time reaches the texture in whole milliseconds: 0.0155 seconds is passed as 15.
int CFTextureResource::SetFrameByTime(float seconds)
{
    if (!fTexture)
        return -1;
    // Milliseconds truncated toward zero.
    bdSetTextureFrameByTime(fTexture, int(int64_t(seconds * 1000.0f)));
    return fTexture->currentFrame;
}
