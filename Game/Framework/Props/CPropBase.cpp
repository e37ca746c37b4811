/*
 * Forwards drawing to the engine prop and animation requests to the shared PropAnims helpers,
 * handing them fActorResource.
 */
#include "Framework/Props/CPropBase.h"

#include "Framework/Props/PropAnims.h"
#include "bDisplay/bRenderState.h"

namespace {
// A tree actor's other layers clear over this many seconds.
constexpr float kTreeClearBlend = 0.3f;
}   // namespace

void CPropBase::Render_Midground(TFRoomViewInfo* view) { CFWorldNodeProp::Render_Midground(view); }

void CPropBase::Render_Foreground(TFRoomViewInfo* view)
{
    // Set before the draw because render state carries over from whatever was drawn earlier.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    CFWorldNodeProp::Render_Foreground(view);
}

void CPropBase::LoadNode(char**) {}

int CPropBase::SaveNode(char**) { return 0; }

int CPropBase::PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore, unsigned int flags,
                              int variant, float blend, float speed, float start, _TFAnimCallbackOverideData* override)
{
    // The caller's blend applies to the requested animation only; the clearing of a tree's other
    // layers takes its own fixed time, passed last.
    return PropPlayAnimOfType(fActorResource, type, loop, ignore, flags, variant, blend, speed, start, override,
                              kTreeClearBlend);
}

int CPropBase::SetDefaultAnim(unsigned int crc, int loop, float blend)
{
    return PropSetDefaultAnim(fActorResource, crc, loop, blend);
}

int CPropBase::ClearDefaultAnim(int n, float blend) { return PropClearDefaultAnim(fActorResource, n, blend); }

int CPropBase::IsAnimPlaying() { return PropIsAnimPlaying(fActorResource); }
