/*
 * Looks up the glow under a prop and drives its size, its switching, the prop's loop sound and its
 * opacity. TakeDiscGlow has to run before SetDiscGlowSize, which ignores a glow still drawing with
 * a shared class. Nothing is stored here, so callers keep the returned glow and loop and pass them
 * back in. A missing glow, loop or actor is ignored, but CreateDiscLoop needs a node that is not
 * null.
 */
#include "Props/DiscGlow.h"

#include "Audio/CSoundUser.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr float kDiscLoopNear = 50.0f, kDiscLoopFar = 5000.0f;
constexpr int kDiscLoopVolume = 255;
constexpr unsigned kDiscLoopFlags = 0xC8000000u;

// The node's first child when it is a glow effect, else null.
CFWorldNodeEffect* FindDiscGlow(CFWorldNode* node)
{
    CFWorldNode* child = node ? node->fFirstChild : nullptr;
    // Only the first child is looked at, so a glow placed behind another child is not found.
    if (!child || !child->fEntityClass || !child->fEntityClass->HasClass(FENTITYCLASSID_NEWGLOWEFFECT))
        return nullptr;
    return dynamic_cast<CFWorldNodeEffect*>(child);
}

// Whether the class the glow draws with is a copy of its own, held by it alone.
bool GlowOwnsItsClass(const CFWorldNodeEffect* glow)
{
    const CFEntityClass* drawn = glow ? glow->fCurrentClass : nullptr;
    // A shared or second-held class, or the glow's original one, would pass a new size on to other
    // glows.
    return drawn && drawn != glow->fEntityClass && !(drawn->fFlags & FENTITYCLASS_SHARED) && drawn->fRefCount == 1;
}

}   // namespace

CFWorldNodeEffect* TakeDiscGlow(CFWorldNode* node)
{
    CFWorldNodeEffect* glow = FindDiscGlow(node);
    if (glow)
        glow->fOwnCurrentClass();
    return glow;
}

void SetDiscGlowSize(CFWorldNodeEffect* glow, float size)
{
    if (!GlowOwnsItsClass(glow))
        return;
    if (auto* glowClass = dynamic_cast<CECNewGlowEffect*>(glow->fCurrentClass))
        glowClass->fGlowSize = size;
}

void SwitchDiscGlow(CFWorldNodeEffect* glow, bool on)
{
    if (!glow)
        return;
    on ? glow->SwitchOn() : glow->SwitchOff();
}

CFSoundResource* CreateDiscLoop(CSoundUser& soundUser, CFWorldNode* node)
{
    if (!node->fTransform)
        return nullptr;
    const unsigned loop = bkStringCRC("s_sr1_disc_loop.wav", 0);
    return soundUser.CreateSoundPositional(loop, loop, node->fTransform, kDiscLoopNear, kDiscLoopFar, kDiscLoopVolume,
                                           kDiscLoopFlags, unsigned(-1));
}

void PlayDiscLoop(CFSoundResource* loop, bool on)
{
    if (!loop)
        return;
    // Start is sent on every call with on set, Stop only to a loop that is active.
    if (on)
        loop->Start();
    else if (loop->IsActive())
        loop->Stop();
}

void SetDiscOpacity(CFWorldNode* node, float opacity)
{
    auto* prop = dynamic_cast<CFWorldNodeProp*>(node);
    if (!prop || !prop->fActorResource)
        return;
    prop->fActorResource->fAlpha = opacity;
    // Refreshed after the alpha is stored, so the flags are worked out with the new value.
    prop->fActorResource->RefreshRenderPassFlags();
}
