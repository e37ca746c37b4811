// Placeholder until the face attachments are built: the stand-in's head is
// found and its factory is real (see DialogueManagersPlaceholder.h).
#include "Dialogue/DialogueManagersPlaceholder.h"

#include "Framework/Main/GameNodeFactories.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"

void CGulpoAttachmentManager::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber || !world)
        return;
    CFWorldSector* sector = nullptr;
    CFWorldNode* head = world->FindNode("GulpoHeadOpen", &sector, 1);
    m_pHead = head && sector == fSector ? head : nullptr;
}

bool CGulpoAttachmentManager::HeadReady() const
{
    const auto* prop = dynamic_cast<const CFWorldNodeProp*>(m_pHead);
    return prop && prop->fActorResource && prop->fActorResource->fInstance;
}

CFWorldNode* NodeFactory_CGulpoAttachmentManager() { return new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager; }
