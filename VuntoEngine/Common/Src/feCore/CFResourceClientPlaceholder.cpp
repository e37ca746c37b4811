// Placeholder until resource clients are built: the ring bookkeeping a
// mode's lists need, and nothing loaded.
#include "feCore/CFResourceClient.h"
#include "feCore/fRing.h"

CFResourceClient::CFResourceClient() : fNext(this), fPrev(this), fRefCount(1), fNameKey(0), fPackageKey(0) {}

CFResourceClient::~CFResourceClient() { fUnlink(); }

void CFResourceClient::AddRef() { fRefCount++; }

int CFResourceClient::Release()
{
    fUnlink();
    const int count = --fRefCount;
    if (count == 0)
        delete this;
    return count;
}

void CFResourceClient::fInsertAfter(CFResourceClient* head) { fRingInsertAfter(this, head); }

void CFResourceClient::fUnlink() { fRingUnlink(this); }
