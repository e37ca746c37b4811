// A client's decisions to load and unload as packages come and go, with its
// own package, a spoofed second package or any package.
#include "bKernel/bPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceClient.h"

// Decides when a client may load as packages arrive and when it must let go as they leave. Offers
// come in through fLoadClient, either for one arriving package or from fLoadCheck, which goes
// through packages already loaded; departures come in through fUnloadClient. A client with a
// spoofed package loads from its own package's index, but only once both are present, and
// fOwnPackageIndex and the FRESOURCECLIENT_SPOOFEDLOADED bit remember which half has come. The
// loaded bit is set from the result of Load, of which the low bit counts.
int CFResourceClient::fLoadFrom(_TBPackageIndex* index)
{
    if (Load(index) & 1)
        fFlags |= FRESOURCECLIENT_LOADED;
    else
        fFlags &= ~FRESOURCECLIENT_LOADED;
    return fIsLoaded();
}

int CFResourceClient::fLoadClient(CFPackage* package)
{
    if (fIsLoaded())
        return 0;
    _TBPackageIndex* index = package->fPackageIndex;
    if (fFlags & FRESOURCECLIENT_ANYPACKAGE) {
        // Taken from the package on offer so that fUnloadClient can match it later. From here on
        // the FRESOURCECLIENT_ANYPACKAGE flag, not the CRC, marks a client of any package.
        fPackageCRC = package->fNameCRC;
        if (!fLoadFrom(index))
            return 0;
    } else if (package->fNameCRC != fPackageCRC) {
        if (!(fFlags & FRESOURCECLIENT_SPOOFED) || package->fNameCRC != fSpoofedPackageCRC)
            return 0;
        // Recorded even when the own package has not come yet. Whichever of the two arrives second
        // triggers the load: own first keeps its index and waits, then the spoofed one sets this
        // bit and loads from that index.
        fFlags |= FRESOURCECLIENT_SPOOFEDLOADED;
        if (!fOwnPackageIndex || !fLoadFrom(fOwnPackageIndex))
            return 0;
    } else {
        // The own package's index is kept whenever there is a spoofed package,
        // so the client loads again when that one leaves and comes back.
        if (fFlags & FRESOURCECLIENT_SPOOFED)
            fOwnPackageIndex = index;
        if ((fFlags & FRESOURCECLIENT_SPOOFED) && !(fFlags & FRESOURCECLIENT_SPOOFEDLOADED))
            return 0;
        if (!fLoadFrom(index))
            return 0;
    }
    // Sent after the loaded bit is set, so the client's user hears of the load before any
    // requirement or dependent is dealt with.
    fCallBack(FRESOURCEREASON_LOADED, nullptr);
    GetRequirementNotifications(FRESOURCEREASON_LOADED);
    NotifyDependents(FRESOURCEREASON_LOADED);
    return 1;
}

void CFResourceClient::fLoseSpoofedPackage()
{
    // Cleared even if the client is not loaded, so that its own package, arriving later, waits
    // again.
    fFlags &= ~FRESOURCECLIENT_SPOOFEDLOADED;
    if (fIsLoaded()) {
        fCallBack(FRESOURCEREASON_UNLOADING, nullptr);
        Unload();
    }
}

int CFResourceClient::fUnloadClient(CFPackage* package)
{
    if (package->fNameCRC == fPackageCRC) {
        // The index belongs to the leaving package; dropping it keeps a spoofed package that
        // arrives later from loading through it.
        fOwnPackageIndex = nullptr;
        if (fIsLoaded()) {
            // Called before Unload, while derived classes still hold their pointer.
            fCallBack(FRESOURCEREASON_UNLOADING, nullptr);
            Unload();
        }
        // The search takes packages in state FPACKAGESTATE_LOADED, so the leaving package must
        // already be out of that state or it would be chosen again.
        if (fFlags & FRESOURCECLIENT_ANYPACKAGE)
            fLoadCheck(FPACKAGECRC_ANY);
    } else if ((fFlags & FRESOURCECLIENT_SPOOFED) && package->fNameCRC == fSpoofedPackageCRC) {
        fLoseSpoofedPackage();
    }
    return 1;
}

// The package of the CRC when it is loaded, else null.
static CFPackage* fLoadedPackage(unsigned int packageCRC)
{
    CFPackage* package = fePackageHandler->GetPackageHandleByCRC(packageCRC);
    return package && package->fState == FPACKAGESTATE_LOADED ? package : nullptr;
}

int CFResourceClient::fLoadCheck(unsigned int packageCRC)
{
    if (!fePackageHandler)
        return 1;
    if (packageCRC == FPACKAGECRC_ANY) {
        // The least wanted package first.
        for (int queue = FPACKAGEPRIORITY_LOW; queue <= FPACKAGEPRIORITY_TOP; queue++) {
            CFPackage& head = fePackageHandler->fQueues[queue];
            for (CFPackage* package = head.fNext; package != &head; package = package->fNext)
                if (package->fState == FPACKAGESTATE_LOADED && fLoadClient(package))
                    return 1;
        }
        // fLoadClient wrote the CRC of the packages it tried, so the wildcard is put back when
        // none had the resource.
        fPackageCRC = FPACKAGECRC_ANY;
        return 1;
    }
    // The own package goes first: its offer stores the index that the spoofed package's offer then
    // loads from.
    if (CFPackage* own = fLoadedPackage(packageCRC))
        fLoadClient(own);
    if (fFlags & FRESOURCECLIENT_SPOOFED)
        if (CFPackage* spoofed = fLoadedPackage(fSpoofedPackageCRC))
            fLoadClient(spoofed);
    return 1;
}

void CFResourceClient::SetSpoofedPackageCRC(unsigned int packageCRC)
{
    // Whether the previous spoofed package was counted as present. If it was and the new one is
    // loaded too, nothing changes, because the resource comes from the own package.
    const bool wasCounted = (fFlags & FRESOURCECLIENT_SPOOFED) && (fFlags & FRESOURCECLIENT_SPOOFEDLOADED);
    fSpoofedPackageCRC = packageCRC;
    if (!packageCRC) {
        fFlags &= ~FRESOURCECLIENT_SPOOFED;
        return;
    }
    fFlags |= FRESOURCECLIENT_SPOOFED;
    if (!fIsRegistered() || !fOwnPackageIndex)
        return;
    if (CFPackage* spoofed = fePackageHandler ? fLoadedPackage(packageCRC) : nullptr) {
        if (!wasCounted)
            fLoadClient(spoofed);
    } else if (wasCounted) {
        fLoseSpoofedPackage();
    }
}

int CFResourceClient::Reload()
{
    if (fIsLoaded())
        Unload();
    if ((fFlags & FRESOURCECLIENT_SPOOFED) && !(fFlags & FRESOURCECLIENT_SPOOFEDLOADED))
        return 0;
    fLoadCheck(fPackageCRC);
    return fIsLoaded();
}

int CFResourceClient::Missing()
{
    if (fIsLoaded())
        return 0;
    const CFPackage* package = GetPackageHandle();
    // Unknown, missing, or loaded without the resource: it will not come.
    if (!package || (package->fFlags & FPACKAGE_MISSING) || package->fState == FPACKAGESTATE_LOADED)
        return 1;
    return 0;
}
