// The game's actor clients, wrapping the engine's (feCore/CFActorResource.h
// and feCore/CFAnimationResource.h):
//
//  - CActorResource: a plain actor;
//  - CAnimatingActorResource: an actor played through the actor layer's
//    queue, with a default animation started as soon as the animations
//    arrive, a callback when they arrive, and the valid-action window that
//    "animevent_validaction" events open ("1") and close ("0");
//  - CAnimTreeActorResource (CAnimTreeActorResource.h): the same over an
//    animation tree, with a blending player that keeps the tree small.
//
// Props and characters make them in their CreateActorResource.
#pragma once
#include <cstdint>

#include "feCore/CFAnimationResource.h"

struct TActorEventData;

// The game's own resource flag: set on every queue wrapper.
constexpr uint32_t ACTORRESOURCE_GAMEQUEUE = 0x4000;

// The flags a simulated prop's or character's animated actor is made with,
// and a plain actor's.
constexpr int ACTORRESOURCE_ANIMATEDFLAGS = 0x10040020;
constexpr int ACTORRESOURCE_PLAINFLAGS = 0x28040020;

class CActorResource : public CFActorResource {
public:
    using CFActorResource::CFActorResource;
    // The engine's update and solid pass.
    void Update(float dt) override;
    void fRenderSolid() override;
};

using TActorLoadedCallback = void (*)(void* argument);

class CAnimatingActorResource : public CFAnimatingActorResource {
public:
    // The engine's client with the game's flag 0x4000; the default animation starts when the animations arrive.
    CAnimatingActorResource(unsigned int packageCrc, const char* name, int slotCount, unsigned int defaultAnim,
                            int flags);
    CAnimatingActorResource(unsigned int packageCrc, unsigned int nameCrc, int slotCount, unsigned int defaultAnim,
                            int flags);
    ~CAnimatingActorResource() override;
    // The engine's animated load.
    int Load(_TBPackageIndex* package) override;
    // A new wrapper (no package, no name, this one's slots, current default and flags, loaded callback) when
    // no target is given; then the engine's copy.
    CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode) override;
    void Update(float dt) override;
    void fRenderSolid() override;
    // The default animation asked for (with an instance), the engine's, then the loaded callback; the engine's answer.
    int AnimationResourceLoaded() override;

    // The first parameter's '1' opens the valid-action window at the event's node, '0' closes it.
    virtual void HandleEvent(TActorEventData* event);

    // Called with the argument after the animations arrive.
    void SetLoadedCallback(TActorLoadedCallback callback, void* argument);

    uint32_t m_defaultAnim = 0;
    TActorLoadedCallback m_loadedCallback = nullptr;
    void* m_callbackArgument = nullptr;
    int32_t m_validAction = 0;
    _TBActorNodeInstance* m_pValidActionNode = nullptr;
};

// The valid-action window of either wrapper from an event: '1' opens it at the node, '0' closes it.
void HandleValidActionEvent(const TActorEventData* event, int32_t* validAction, _TBActorNodeInstance** node);
