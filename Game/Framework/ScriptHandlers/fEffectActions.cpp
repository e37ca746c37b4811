// The script actions on effect nodes and the fog: starting, stopping and
// resetting placed effects (one, or every effect below a node), a copy of
// a template at an animation event's node, and the level's fog.
#include "Effects/CEffectManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bActorInstance.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFDisplayContext.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// The run time of an effect reset without a time of its own: it runs until switched off.
constexpr float EFFECT_UNTIMED_DURATION = 5.0f;
// Seconds to the display context's sixtieths.
constexpr float SCRIPT_FRAMES_PER_SECOND = 60.0f;

CEffectManager* Effects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

// A time above 0 is the run time; else the effect runs until switched off.
// Then the effect starts afresh, enabled.
void ResetAndEnable(CFWorldNodeEffect* effect, float lifeTime)
{
    if (lifeTime > 0.0f) {
        effect->fDuration = lifeTime;
        effect->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
    } else {
        effect->fDuration = EFFECT_UNTIMED_DURATION;
        effect->fEffectFlags |= FEFFECT_NOTIMEOUT;
    }
    effect->Reset();
    effect->EnableNode(1);
}

// Every effect among the node's descendants, each before its own descendants.
void ResetAndEnableDescendants(CFWorldNode* node, float lifeTime)
{
    ScriptForEachChild(node, [lifeTime](CFWorldNode* child) {
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(child))
            ResetAndEnable(effect, lifeTime);
        ResetAndEnableDescendants(child, lifeTime);
    });
}

// A change of exactly 0 seconds happens at once; any other is linear.
EFChangeType ChangeType(float seconds) { return seconds == 0.0f ? FCHANGE_ATONCE : FCHANGE_LINEAR; }

}   // namespace

void StartEffect(CFStartEffect* parms)
{
    if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(ScriptNodeOrLookup(parms->fEffect)))
        effect->SwitchOn();
}

void StopEffect(CFStopEffect* parms)
{
    // Without its restart bit the effect stays off once it has finished.
    if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(ScriptNodeOrLookup(parms->fEffect))) {
        effect->fEffectFlags &= ~FEFFECT_REPEAT;
        effect->SwitchOff();
    }
}

void PlayEffectOnNode(CFPlayEffectOnNode* parms)
{
    CEffectManager* effects = Effects();
    if (!fAnimEventActorNodeInstance || !fAnimEventActorInstance || !fCurrentActionNode || !effects)
        return;
    float position[4];
    baGetNodesWorldPosition(fAnimEventActorInstance, fAnimEventActorNodeInstance, position, nullptr);
    for (int i = 0; i < 3; i++)
        position[i] += parms->fOffset[i];
    position[3] = 1.0f;
    effects->StartEffect(parms->fTemplate, position, bIdentityQuaternion, fCurrentActionNode,
                         fCurrentActionNode->fSector);
}

void ResetAndEnableEffect(CFResetAndEnableEffect* parms)
{
    if (auto* effect = ScriptNode<CFWorldNodeEffect>(parms->fEffect))
        ResetAndEnable(effect, parms->fLifeTime);
}

void ResetAndEnableEffectChildren(CFResetAndEnableEffectChildren* parms)
{
    if (CFWorldNode* root = parms->fParent.node)
        ResetAndEnableDescendants(root, parms->fLifeTime);
}

void SetFogValues(CFSetFogValues* parms)
{
    CMode_Game* game = CMode_Game::Get();
    CFDisplayContext* display = game && game->m_pLevelWorld ? game->m_pLevelWorld->fDisplayContext : nullptr;
    if (!display)
        return;
    if (parms->fChangeColour)
        display->SetFogColour(parms->fColour[0], parms->fColour[1], parms->fColour[2], ChangeType(parms->fColourTime),
                              parms->fColourTime * SCRIPT_FRAMES_PER_SECOND);
    if (parms->fChangeDistances)
        display->SetFogDistance(parms->fNear * SCRIPT_DISTANCE_SCALE, parms->fFar * SCRIPT_DISTANCE_SCALE,
                                ChangeType(parms->fDistanceTime), parms->fDistanceTime * SCRIPT_FRAMES_PER_SECOND);
    display->fFlags |= FDISPLAYFLAG_FOG;
    // The script owns the fog from now on.
    if (CEffectManager* effects = Effects())
        effects->m_scriptedFog = 1;
}

void SetLegacyFogValues(CFSetLegacyFogValues* parms)
{
    // The first two values reach the effect manager swapped, as they always
    // have; the call changes nothing on this platform.
    if (CEffectManager* effects = Effects())
        effects->SetFogParams(parms->fFogOn != 0, parms->fValues[1], parms->fValues[0], parms->fValues[2],
                              parms->fColour[0], parms->fColour[1], parms->fColour[2], parms->fValue4);
}
