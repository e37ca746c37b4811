// The entity-class base and the empty class.
#include "frRuntime/CFEntityClass.h"

#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"

CFEntityClass::CFEntityClass()
    : fName(nullptr), fKey(0), fFlags(0), fId(FENTITYCLASSID_NULL), fLayoutSignature(0), fNodeClassCRC(0),
      fRefCount(1)
{
}

CFEntityClass::~CFEntityClass() = default;

int CFEntityClass::Parse(CFWorldFileParser*) { return 0; }

CFEntityClass* CFEntityClass::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CFEntityClass; }

void CFEntityClass::PostLoadFixup(CFMode_World*, int) {}

void CFEntityClass::RegisterResourceClients(CFMode_World*, unsigned int, unsigned int)
{
    fFlags |= FENTITYCLASS_CLIENTSREGISTERED;
}

void CFEntityClass::UnregisterResourceClients() { fFlags &= ~FENTITYCLASS_CLIENTSREGISTERED; }

int CFEntityClass::HasParentClass(EFEntityClassId) { return 0; }

void CFEntityClass::InitEntityClass() {}

void CFEntityClass::CopyEntityClass(CFEntityClass*) {}

void CFEntityClass::BlendValues(CFEntityClass*, CFEntityClass*, float) {}

void CFEntityClass::FreeData() {}

void CFEntityClass::AddRef() { fRefCount++; }

void CFEntityClass::Release()
{
    if (--fRefCount > 0)
        return;
    if (fFlags & FENTITYCLASS_CLIENTSREGISTERED)
        UnregisterResourceClients();
    FreeData();
    delete this;
}

int CFEntityClass::HasClass(EFEntityClassId id) { return id == fId || HasParentClass(id) ? 1 : 0; }

static const char FENTITYCLASS_NULLNAME[] = "CECEntityClassNULL";

CECEntityClassNULL::CECEntityClassNULL()
{
    fName = FENTITYCLASS_NULLNAME;
    fKey = bkStringLwrCRC(FENTITYCLASS_NULLNAME, 0);
}

CFEntityClass* CECEntityClassNULL::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CECEntityClassNULL; }

CIECEntityClassNULL::CIECEntityClassNULL()
{
    fFlags |= FENTITYCLASS_SHARED;
    InitEntityClass();
}

CFEntityClass* CIECEntityClassNULL::ReplicateInitialisedEntityClass() { return EntityClassFactory_NULL(); }

CFEntityClass* EntityClassFactory_NULL() { return new ("File", 0, FALLOC_RUNTIME) CIECEntityClassNULL; }
