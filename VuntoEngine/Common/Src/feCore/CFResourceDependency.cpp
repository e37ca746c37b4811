// Dependencies between clients: the link pool, making and breaking a
// dependency, and telling each end when the other loads or unloads.
#include "bKernel/bDebug.h"
#include "feCore/CFResourceHandler.h"

// Links clients that need each other, using a fixed pool of links instead of allocating one per
// dependency. A dependency takes two links, one in the dependent's requirements ring and one in
// the requirement's dependents ring, and holds a reference on the requirement until
// BreakDependency. A pair is notified when both clients are loaded, so whichever loads second
// brings the notice about. The search for a free link starts at a cursor and wraps: with 4 links
// and the cursor at 2 it tries 2, 3, 0, 1 and then gives up.
_TFResourceLink* CFResourceHandler::GetResourceLink(_TFResourceLink* ring)
{
    if (fLinkCount <= 0)
        return nullptr;
    int index = fLinkCursor;
    while (fLinks[index].client) {
        index = (index + 1) % fLinkCount;
        if (index == fLinkCursor)
            return nullptr;
    }
    fLinkCursor = (index + 1) % fLinkCount;
    _TFResourceLink* link = &fLinks[index];
    // Placed just before the head, at the end of the ring. The link still counts as free until the
    // caller fills in its client.
    if (ring) {
        link->next = ring;
        link->prev = ring->prev;
        ring->prev->next = link;
        ring->prev = link;
    } else {
        link->next = link->prev = link;
    }
    return link;
}

void CFResourceHandler::FreeResourceLink(_TFResourceLink* link, _TFResourceLink** head)
{
    // The head moves on before the link is cut out, as its next pointer is reset below; a ring of
    // one becomes null.
    if (*head == link)
        *head = link->next == link ? nullptr : link->next;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link->prev = link;
    // A null client is what returns the link to the pool.
    link->client = nullptr;
}

// A link to the client, made the new head of the ring; null when no link is free.
static _TFResourceLink* fLinkTo(CFResourceHandler* handler, _TFResourceLink** ring, CFResourceClient* client)
{
    _TFResourceLink* link = handler->GetResourceLink(*ring);
    if (link) {
        // Claimed at once, so the next search cannot hand it out again.
        link->client = client;
        *ring = link;
    }
    return link;
}

int CFResourceHandler::CreateDependency(CFResourceClient* dependent, CFResourceClient* requirement)
{
    _TFResourceLink* toRequirement = fLinkTo(this, &dependent->fRequirements, requirement);
    if (!toRequirement || !fLinkTo(this, &requirement->fDependents, dependent)) {
        // Both ends or none: a caller must not keep a requirement it does not hold.
        if (toRequirement)
            FreeResourceLink(toRequirement, &dependent->fRequirements);
        bkPrintf("CFResourceHandler::CreateDependency: out of resource links (%d); dependency refused\n",
                 fLinkCount);
        return 0;
    }
    // Keeps the requirement alive for as long as it is needed. The dependent is not held in
    // return.
    requirement->AddRef();
    // With both already loaded, no later load would announce the requirement, so the dependent is
    // told now.
    if (dependent->fIsRegistered() && dependent->fIsLoaded() && requirement->fIsRegistered() &&
        requirement->fIsLoaded()) {
        dependent->RequirementNotification(requirement, FRESOURCEREASON_LOADED);
        dependent->fCallBack(FRESOURCEREASON_REQUIREMENTLOADED, requirement);
    }
    return 1;
}

void CFResourceHandler::BreakDependency(CFResourceClient* dependent, CFResourceClient* requirement)
{
    if (dependent->fIsRegistered() && dependent->fIsLoaded() && requirement->fIsRegistered() &&
        requirement->fIsLoaded()) {
        // The reverse of the order on loading: the callback runs while the dependent can still use
        // the requirement, and RequirementNotification follows.
        dependent->fCallBack(FRESOURCEREASON_REQUIREMENTUNLOADING, requirement);
        dependent->RequirementNotification(requirement, FRESOURCEREASON_UNLOADING);
    }
    requirement->fRemoveDependent(dependent);
    dependent->fRemoveRequirement(requirement);
    // Gives back the reference CreateDependency took, so call this once for each dependency made.
    // It comes last because it may delete the requirement.
    requirement->Release();
}

// The link of the ring that names the client, or null.
static _TFResourceLink* fLinkNaming(_TFResourceLink* ring, const CFResourceClient* client)
{
    _TFResourceLink* link = ring;
    if (link) {
        do {
            // The first match wins: a pair linked twice has two links, and one is freed per break.
            if (link->client == client)
                return link;
            link = link->next;
        } while (link != ring);
    }
    return nullptr;
}

void CFResourceClient::fRemoveDependent(CFResourceClient* dependent)
{
    if (_TFResourceLink* link = fLinkNaming(fDependents, dependent))
        feResourceHandler->FreeResourceLink(link, &fDependents);
}

void CFResourceClient::fRemoveRequirement(CFResourceClient* requirement)
{
    if (_TFResourceLink* link = fLinkNaming(fRequirements, requirement))
        feResourceHandler->FreeResourceLink(link, &fRequirements);
}

void CFResourceClient::NotifyDependents(EFResourceClientReason reason)
{
    fForEachLinked(fDependents, [this, reason](CFResourceClient* dependent) {
        // A dependent that is not loaded is passed over; it learns of this client from
        // GetRequirementNotifications when it loads itself.
        if (!dependent->fIsLoaded())
            return;
        // On unloading the callback goes first, on loading it goes last, as in BreakDependency and
        // CreateDependency.
        if (reason == FRESOURCEREASON_UNLOADING)
            dependent->fCallBack(FRESOURCEREASON_REQUIREMENTUNLOADING, this);
        dependent->RequirementNotification(this, reason);
        if (reason == FRESOURCEREASON_LOADED)
            dependent->fCallBack(FRESOURCEREASON_REQUIREMENTLOADED, this);
    });
}

void CFResourceClient::GetRequirementNotifications(EFResourceClientReason reason)
{
    fForEachLinked(fRequirements, [this, reason](CFResourceClient* requirement) {
        // A requirement still to come is skipped here and reports through NotifyDependents once it
        // loads. If A needs B and A loads first, A hears nothing now and is told when B arrives.
        if (!requirement->fIsLoaded())
            return;
        if (reason == FRESOURCEREASON_UNLOADING)
            fCallBack(FRESOURCEREASON_REQUIREMENTUNLOADING, requirement);
        RequirementNotification(requirement, reason);
        if (reason == FRESOURCEREASON_LOADED)
            fCallBack(FRESOURCEREASON_REQUIREMENTLOADED, requirement);
    });
}
