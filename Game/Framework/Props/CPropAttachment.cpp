/*
 * Draws props that take on the lighting of the node they hang on. Both render passes put the base
 * prop's draw between BeginDraw and EndDraw, which work on state shared with other draws: the
 * environment matrix, the world's lighting rig and the level's lights. The eye variant goes
 * through RenderEye, which sets its render states and then calls the same two passes. Parent and
 * sector are looked up at draw time, so a node without them simply skips the steps that need them.
 */
#include "Framework/Props/CPropAttachment.h"

#include <cstring>

#include "Characters/CPropGhost.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorShader.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldSector.h"

namespace {

TBRenderStateBlock EyeBlock()
{
    TBRenderStateBlock block;
    bdInitRenderStateBlock(&block);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_LIGHTING, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_CULL, 1, 0);
    return block;
}

// The world of the node's sector.
CFMode_World* SectorWorld(const CFWorldNode* node) { return node->fSector ? node->fSector->fWorld : nullptr; }

// Without derived the parent's class id must match exactly; with it, HasClass decides. A missing
// parent or class counts as no match, so callers can cast fParent after a true result.
bool ParentIs(const CFWorldNode* node, EFEntityClassId id, bool derived)
{
    const CFWorldNode* parent = node->fParent;
    if (!parent || !parent->fEntityClass)
        return false;
    return derived ? parent->fEntityClass->HasClass(id) != 0 : parent->fEntityClass->fId == id;
}

}   // namespace

TBRenderStateBlock CPropEyeAttachment::ms_RenderStateBlock_EyeAttachment = EyeBlock();

// A rig borrowed from the wearer is the wearer's to free; a rig of its own goes with the prop.
CPropAttachment::~CPropAttachment()
{
    if (!(fPropFlags & FPROP_OWNRIG))
        fLightingRig = nullptr;
}

void CPropAttachment::SetSpecularEnvMatrix(float (*matrix)[4][4]) { m_pSpecularEnvMatrix = matrix; }

CFActorResource* CPropAttachment::CreateActorResource(unsigned int packageCrc, char* name)
{
    // The cast is valid only once HasClass has confirmed the class. Any other class gives kind 0
    // and so ends in the default case, a plain actor.
    const auto* attachmentClass = fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_PROPATTACHMENT)
                                      ? static_cast<const CECPropAttachment*>(fEntityClass)
                                      : nullptr;
    switch (attachmentClass ? attachmentClass->fActorKind : 0u) {
    case ATTACHMENTACTOR_QUEUE:
        return new ("File", 0, BALLOC_GAME)
            CAnimatingActorResource(packageCrc, name, fAnimationCount, 0, ACTORRESOURCE_ANIMATEDFLAGS);
    case ATTACHMENTACTOR_TREE:
        return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, fAnimationCount);
    default:
        return new ("File", 0, BALLOC_GAME) CActorResource(packageCrc, name, 0, ACTORRESOURCE_PLAINFLAGS);
    }
}

void CPropAttachment::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    // The second argument is the mask and the first the new value, so this clears the post-update
    // bit. It comes after the base fix-up so that the base cannot switch the bit back on.
    SetPollingFlags(0, FNODEPOLL_POSTUPDATE);
}

void CPropAttachment::BeginDraw()
{
    // The matrix is read through the pointer at draw time, so it must outlive the link. This
    // happens before the rig test and therefore also serves an attachment without a rig.
    if (m_pSpecularEnvMatrix)
        std::memcpy(bEnvTextureMatrix, *m_pSpecularEnvMatrix, sizeof bEnvTextureMatrix);
    CFMode_World* world = SectorWorld(this);
    // EndDraw makes the same test, so a draw that set no rig here does not reset one there.
    if (!fLightingRig || !world)
        return;
    world->SetLightingRig(fLightingRig);
    if (m_yellowLights)
        if (auto* level = dynamic_cast<CGameMode_World*>(world))
            level->SetLightsToYellow();
}

void CPropAttachment::EndDraw()
{
    CFMode_World* world = SectorWorld(this);
    if (!fLightingRig || !world)
        return;
    // The world's default rig comes back, not whichever rig was current before BeginDraw.
    world->SetDefaultLightingRig();
    if (m_yellowLights)
        if (auto* level = dynamic_cast<CGameMode_World*>(world))
            level->RestoreLights();
}

void CPropAttachment::Render_Midground(TFRoomViewInfo* view)
{
    // The flag is static and has to be set before the draw starts. Only a parent of exactly this
    // class, with its chrome look showing, sets it.
    if (ParentIs(this, FENTITYCLASSID_GULPO, false))
        if (auto* hero = dynamic_cast<CPropGulpo*>(fParent); hero && hero->m_chromeLookShown)
            CPropGulpo::ms_chromeDrawPass = 1;
    BeginDraw();
    CPropBase::Render_Midground(view);
    EndDraw();
    CPropGulpo::FinishedRenderingChromeTint();
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
}

void CPropAttachment::Render_Foreground(TFRoomViewInfo* view)
{
    auto* ghost = ParentIs(this, FENTITYCLASSID_GHOST, true) ? dynamic_cast<CPropGhost*>(fParent) : nullptr;
    BeginDraw();
    // The ambient light is changed inside the BeginDraw and EndDraw pair and restored before
    // EndDraw, so the changes are undone in reverse order.
    if (ghost)
        ghost->SetAmbientLight();
    CPropBase::Render_Foreground(view);
    if (ghost)
        ghost->RestoreAmbientLight();
    EndDraw();
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CPropEyeAttachment::RenderEye(TFRoomViewInfo* view, bool foreground)
{
    // The block turns culling on, so the choice of m_lateReset decides whether the attachment's
    // draw starts with culling on (non-zero) or off (0).
    bdSetRenderStateBlock(&ms_RenderStateBlock_EyeAttachment);
    if (!m_lateReset)
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    // The class-qualified calls bypass virtual dispatch; a plain call would land in the eye's own
    // override and recurse.
    if (foreground)
        CPropAttachment::Render_Foreground(view);
    else
        CPropAttachment::Render_Midground(view);
    if (m_lateReset)
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CPropEyeAttachment::Render_Midground(TFRoomViewInfo* view) { RenderEye(view, false); }

void CPropEyeAttachment::Render_Foreground(TFRoomViewInfo* view) { RenderEye(view, true); }

CFWorldNode* NodeFactory_CPropAttachment() { return new ("File", 0, BALLOC_GAME) CPropAttachment; }

CFWorldNode* NodeFactory_CPropEyeAttachment() { return new ("File", 0, BALLOC_GAME) CPropEyeAttachment; }
