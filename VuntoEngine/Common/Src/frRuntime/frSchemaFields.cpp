// The operations of the generated schema's field kinds.
#include "frRuntime/frSchemaFields.h"

#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frScriptRenderCallbacks.h"

// Carries out what schema fields need: making resource clients, parsing, resolving, registering,
// copying and blending. Parsing stores a CRC with a null pointer; a later fixup against a world
// fills in nodes and sectors, and registration fills in resource clients. Each registered
// reference holds one count on its client until it is unregistered. Instances of a class share one
// resource through a chain of holds, and a field owns its action list, so replacing the list
// deletes the old one.
CFResourceClient* fMakePlainResource(unsigned int crc, EFResourceClientType type)
{
    return new ("File", 0, FALLOC_RUNTIME) CFResource(0, crc, type);
}

// The type goes unused because the class fixes it; the parameter keeps the signature that
// form.make is called with.
CFResourceClient* fMakeStringTableResource(unsigned int crc, EFResourceClientType)
{
    return new ("File", 0, FALLOC_RUNTIME) CFStringTableResource(0, crc);
}

CFResourceClient* fMakeTextureResource(unsigned int crc, EFResourceClientType)
{
    return new ("File", 0, FALLOC_RUNTIME) CFTextureResource(0, crc);
}

CFResourceClient* fMakeDataResource(unsigned int crc, EFResourceClientType)
{
    return new ("File", 0, FALLOC_RUNTIME) CFDataResource(0, crc);
}

CFResourceClient* fMakeActorResource(unsigned int crc, int queueLength, int flags)
{
    return new ("File", 0, FALLOC_RUNTIME) CFActorResource(0, crc, queueLength, flags);
}

void fParseVector(CFWorldFileParser* parser, TBVector vector)
{
    for (int i = 0; i < 3; i++)
        vector[i] = parser->fGetNextFloat();
    // The file gives three numbers; the fourth component is not read from it.
    vector[3] = 1.0f;
}

void fParseNode(CFWorldFileParser* parser, TFNodeReference& reference)
{
    reference = {parser->fGetNextHex8(0), nullptr};
}

void fParseSector(CFWorldFileParser* parser, TFSectorReference& reference)
{
    reference = {parser->fGetNextHex8(0), nullptr};
}

void fParseResource(CFWorldFileParser* parser, TFResourceReference& reference)
{
    // The name must be read before the deploy location, since both come from one token stream in
    // that order.
    fParseResourceName(parser, reference);
    fParseResourceDeploy(parser, reference);
}

void fParseResourceName(CFWorldFileParser* parser, TFResourceReference& reference)
{
    reference.crc = parser->fGetNextHex8(0);
    reference.client = nullptr;
}

void fParseResourceDeploy(CFWorldFileParser* parser, TFResourceReference& reference)
{
    reference.deploy = parser->fGetNextInt();
}

void fParseActionList(CFWorldFileParser* parser, CFActionListEntry*& list)
{
    const int count = parser->fGetNextInt();
    // The new list is parsed in full before the field's old one is deleted.
    fSetActionList(list, parser->fParseActionList(count));
}

void fFixupNode(TFNodeReference& reference, CFMode_World* world)
{
    reference.node = world ? world->FindNodeByCrc(reference.crc, nullptr, 0) : nullptr;
}

void fFixupSector(TFSectorReference& reference, CFMode_World* world)
{
    reference.sector = world ? world->FindSectorByCrc(reference.crc) : nullptr;
}

void fRegisterResource(TFResourceReference& reference, const TFResourceForm& form, CFMode_World* world,
                       unsigned int ownPackage, unsigned int otherPackage)
{
    // A zero CRC means no resource, and the client is left as it was.
    if (!reference.crc)
        return;
    const auto deploy = EFDeployLocation(reference.deploy);
    // An unshared form makes a new client for every reference; a shared one first looks for an
    // existing client and makes one only when none is found.
    if (!form.shared) {
        reference.client = form.make(reference.crc, form.type);
        fRegisterResourceClientEx(reference.client, world, ownPackage, otherPackage, deploy, 0);
        return;
    }
    CFResourceClient* found = feResourceHandler->FindResourceClientEx(reference.crc, form.type, world, ownPackage,
                                                                      otherPackage, deploy, 1, form.plain);
    if (found) {
        // The count taken here is the one fUnregisterResource gives back.
        found->AddRef();
        reference.client = found;
        return;
    }
    reference.client = fRegisterResourceClientEx(form.make(reference.crc, form.type), world, ownPackage,
                                                 otherPackage, deploy, 1);
}

void fUnregisterResource(TFResourceReference& reference)
{
    if (reference.client) {
        reference.client->Release();
        // Cleared so that a second call does not release again.
        reference.client = nullptr;
    }
}

void fInitClassResource(TFClassResource& resource, uint32_t crc, int32_t deploy)
{
    resource.crc = crc;
    resource.deploy = deploy;
}

void fRegisterClassResource(TFClassResource& resource, TFClassResourceHold& hold, const TFResourceForm& form,
                            CFMode_World* world, unsigned int ownPackage, unsigned int otherPackage)
{
    fUnregisterClassResource(resource, hold);   // registered again: the old reference goes first
    // The local reference starts with a null client, so a zero CRC ends at the test below with
    // nothing linked.
    TFResourceReference own = {resource.crc, nullptr, resource.deploy};
    fRegisterResource(own, form, world, ownPackage, otherPackage);
    if (!own.client)
        return;
    // The hold goes in at the head of the chain by address, so it must stay in place until it is
    // unregistered.
    hold = {own.client, resource.holds};
    resource.holds = &hold;
    // The first client stays in use: after instances A and B register, the chain is B, A but the
    // client is still A's.
    if (!resource.client)
        resource.client = own.client;
}

void fUnregisterClassResource(TFClassResource& resource, TFClassResourceHold& hold)
{
    if (!hold.client)
        return;
    // Walks the links rather than the holds, so removing the head needs no special case.
    TFClassResourceHold** link = &resource.holds;
    while (*link && *link != &hold)
        link = &(*link)->next;
    if (*link)
        *link = hold.next;
    // The nodes keep drawing with a client that a registered instance still holds.
    bool held = false;
    for (const TFClassResourceHold* other = resource.holds; other; other = other->next)
        held |= other->client == resource.client;
    // If A leaves while B holds a different client, B's takes over; if both hold the same one,
    // nothing changes. With no holds left the client becomes null.
    if (!held)
        resource.client = resource.holds ? resource.holds->client : nullptr;
    // Released last, once neither the chain nor the hold refers to it through this instance.
    CFResourceClient* client = hold.client;
    hold = {nullptr, nullptr};
    client->Release();
}

void fSetActionList(CFActionListEntry*& field, CFActionListEntry* list)
{
    // Setting the same list again must not delete it; setting null just deletes the old one.
    if (field && field != list) {
        // A list still registered as a render callback leaves its world first.
        frForgetScriptRenderCallbacks(field);
        field->DeleteActionList();
    }
    field = list;
}

void fCopyActionList(CFActionListEntry*& field, CFActionListEntry* source)
{
    // The replica is made before the old list is deleted, so the source may be the field's own
    // list.
    fSetActionList(field, frReplicateActionList(source));
}

void fSetVector(TBVector vector, float x, float y, float z)
{
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = 1.0f;
}

void fCopyVector(TBVector field, const TBVector source)
{
    // Leaves the field's fourth component alone, unlike fSetVector, which sets it to 1.
    for (int i = 0; i < 3; i++)
        field[i] = source[i];
}

void fBorrowResource(TFResourceReference& field, const TFResourceReference& source, CFEntityClass* copy,
                     CFEntityClass* from)
{
    // The client pointer is copied without AddRef, so the loan is noted between the two entity
    // classes instead; a null client needs no note.
    field = source;
    if (source.client)
        frNoteBorrowedClients(copy, from);
}

void fBlendVectorPlain(TBVector field, const TBVector a, const TBVector b, float s, float t)
{
    bmVectorCombine(field, a, s, b, t);
}

void fBlendVectorFused(TBVector field, const TBVector a, const TBVector b, float s, float t)
{
    // Only the first three components are blended; the fourth keeps its value.
    for (int i = 0; i < 3; i++)
        field[i] = fLerpFused(a[i], b[i], s, t);
}
