// Placeholder until resource clients and their handler are built: the ring
// bookkeeping a mode's lists need, and nothing loaded.
#include "feCore/CFResourceClient.h"
#include "feCore/CFResourceHandler.h"

CFResourceHandler* feResourceHandler;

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

void CFResourceClient::fInsertAfter(CFResourceClient* head)
{
    fUnlink();
    fPrev = head;
    fNext = head->fNext;
    head->fNext->fPrev = this;
    head->fNext = this;
}

void CFResourceClient::fUnlink()
{
    fPrev->fNext = fNext;
    fNext->fPrev = fPrev;
    fNext = fPrev = this;
}

void CFResourceHandler::UnregisterClient(CFResourceClient* client) { client->fUnlink(); }
