// The bloom and depth-of-field states and their script actions.
#include "Framework/ScriptHandlers/fScreenEffects.h"

#include <algorithm>

#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFSystem.h"

SBloomState g_bloom;
SDoFState g_dof;

namespace {

template <int N>
void ResetState(SScreenEffectState<N>& state, const float (&values)[N])
{
    state = {};
    std::copy(values, values + N, state.m_values);
}

// Moves the values by their steps for this frame's sixtieths, never past the change's end.
template <int N>
void StepState(SScreenEffectState<N>& state)
{
    if (state.m_framesLeft <= 0.0f)
        return;
    const float step = std::min(CFSystem::deltaT60ths, state.m_framesLeft);
    for (int i = 0; i < N; i++)
        state.m_values[i] += state.m_steps[i] * step;
    state.m_framesLeft -= step;
}

// Sets the targets at once (a time of 0 or less), or the steps that reach them over time x 60 sixtieths.
template <int N>
bool AlterState(SScreenEffectState<N>& state, const float (&targets)[N], float seconds)
{
    const float frames = seconds * 60.0f;
    if (!(frames > 0.0f)) {
        std::copy(targets, targets + N, state.m_values);
        state.m_framesLeft = 0.0f;
        return true;
    }
    for (int i = 0; i < N; i++)
        state.m_steps[i] = (targets[i] - state.m_values[i]) / frames;
    state.m_framesLeft = frames;
    return false;
}

// Switches the state: nothing when the flag already has the value; else the running change stops.
template <int N>
bool SwitchState(SScreenEffectState<N>& state, int on)
{
    if (state.m_enabled == on)
        return false;
    state.m_framesLeft = 0.0f;
    return true;
}

}   // namespace

void InitBloomEffect() { ResetState(g_bloom, {128.0f, 128.0f, 128.0f, 16.0f, 16.0f, 1.0f, 1.4f}); }

void InitDoFEffect() { ResetState(g_dof, {2000.0f, 4000.0f, 5.0f, 0.0f, 1.0f}); }

void UpdateBloomEffect()
{
    StepState(g_bloom);
    SetBloomValues();
}

void UpdateDoFEffect()
{
    StepState(g_dof);
    SetDoFValues();
}

void SetBloomValues() {}

void SetDoFValues() {}

void EnableBloom(int on) { g_bloom.m_enabled = on; }

void EnableDoF(int on) { g_dof.m_enabled = on; }

void SetBloom(CFSetBloom* parms)
{
    if (!SwitchState(g_bloom, parms->fEnable))
        return;
    SetBloomValues();
    EnableBloom(parms->fEnable);
}

void EnableDoFEffect(CFEnableDoFEffect* parms)
{
    if (!SwitchState(g_dof, parms->fEnable))
        return;
    SetDoFValues();
    EnableDoF(parms->fEnable);
}

void AlterBloom(CFAlterBloom* parms)
{
    // The record gives the targets out of the state's order.
    const float targets[BLOOM_VALUES] = {float(parms->fColour[0]), float(parms->fColour[1]), float(parms->fColour[2]),
                                         float(parms->fValue4),    float(parms->fValue5),    float(parms->fValue6),
                                         parms->fValue7};
    if (AlterState(g_bloom, targets, parms->fTime))
        SetBloomValues();
}

void AlterDoFEffect(CFAlterDoFEffect* parms)
{
    if (AlterState(g_dof, parms->fTargets, parms->fTime))
        SetDoFValues();
}
