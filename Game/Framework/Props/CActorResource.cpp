/*
 * Forwards the game's actor clients to the engine's and adds a default animation, a loaded
 * callback and a valid-action window. The constructor keeps the default's CRC,
 * AnimationResourceLoaded starts it and then tells the callback's owner, and HandleEvent passes
 * events to a free function that works on the two window fields it is given.
 */
#include "Framework/Props/CActorResource.h"

#include "Framework/Events/TActorEventData.h"
#include "bKernel/heap/bHeap.h"

void CActorResource::Update(float dt) { CFActorResource::Update(dt); }

void CActorResource::fRenderSolid() { CFActorResource::fRenderSolid(); }

CAnimatingActorResource::CAnimatingActorResource(unsigned int packageCrc, const char* name, int slotCount,
                                                 unsigned int defaultAnim, int flags)
    : CFAnimatingActorResource(packageCrc, name, slotCount, int(uint32_t(flags) | ACTORRESOURCE_GAMEQUEUE)),
      m_defaultAnim(defaultAnim)
{
}

CAnimatingActorResource::CAnimatingActorResource(unsigned int packageCrc, unsigned int nameCrc, int slotCount,
                                                 unsigned int defaultAnim, int flags)
    : CFAnimatingActorResource(packageCrc, nameCrc, slotCount, int(uint32_t(flags) | ACTORRESOURCE_GAMEQUEUE)),
      m_defaultAnim(defaultAnim)
{
}

CAnimatingActorResource::~CAnimatingActorResource() = default;

int CAnimatingActorResource::Load(_TBPackageIndex* package) { return CFAnimatingActorResource::Load(package); }

CFResourceClient* CAnimatingActorResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    if (!target) {
        // The 0u picks the CRC constructor; a plain 0 would be ambiguous between the name and the
        // CRC.
        auto* copy = new ("File", 0, BALLOC_GAME)
            CAnimatingActorResource(0, 0u, fQueueLength, fDefaultType, int(fActorFlags));
        // The callback is carried over here because the constructor doesn't take it.
        copy->SetLoadedCallback(m_loadedCallback, m_callbackArgument);
        target = copy;
    }
    return CFAnimatingActorResource::ReplicateResourceClient(target, mode);
}

void CAnimatingActorResource::Update(float dt) { CFAnimatingActorResource::Update(dt); }

void CAnimatingActorResource::fRenderSolid() { CFAnimatingActorResource::fRenderSolid(); }

int CAnimatingActorResource::AnimationResourceLoaded()
{
    if (fInstance && m_defaultAnim)
        SetDefaultAnim(m_defaultAnim, 0);
    const int loaded = CFAnimatingActorResource::AnimationResourceLoaded();
    // The callback runs last, after the default was requested and the engine's handling is done,
    // and whatever that handling answered.
    if (m_loadedCallback)
        m_loadedCallback(m_callbackArgument);
    return loaded;
}

void CAnimatingActorResource::HandleEvent(TActorEventData* event)
{
    HandleValidActionEvent(event, &m_validAction, &m_pValidActionNode);
}

void CAnimatingActorResource::SetLoadedCallback(TActorLoadedCallback callback, void* argument)
{
    m_loadedCallback = callback;
    m_callbackArgument = argument;
}

void HandleValidActionEvent(const TActorEventData* event, int32_t* validAction, _TBActorNodeInstance** node)
{
    // A null event, a null first parameter or any other first character leaves the window as it
    // was.
    const char* parameter = event ? event->parameters[0] : nullptr;
    if (!parameter)
        return;
    if (parameter[0] == '1') {
        *validAction = 1;
        *node = event->nodeInstance;
    } else if (parameter[0] == '0') {
        *validAction = 0;
        *node = nullptr;
    }
}
