// The bloom and depth-of-field screen states the scripts keep.
//
// Each state is a set of values with an enabled flag (off at first). The
// enable actions ("SetBloom", "EnableDoFEffect") switch the flag, stopping
// any change in progress; the alter actions ("AlterBloom",
// "AlterDoFEffect") set the values at once, or give each a per-frame step
// that the root game mode's per-frame update adds, scaled by the frame
// time in sixtieths, until the change's frames are used up. Altering never
// switches a state on. Nothing on this platform draws either state: the
// steps that would apply them to the picture are empty.
#pragma once
#include <cstdint>

constexpr int BLOOM_VALUES = 7;
constexpr int DOF_VALUES = 5;

// One screen state: its values, their per-frame steps and the sixtieths still to step.
template <int N>
struct SScreenEffectState {
    int32_t m_enabled;
    float m_values[N];
    float m_steps[N];
    float m_framesLeft;
};

using SBloomState = SScreenEffectState<BLOOM_VALUES>;
using SDoFState = SScreenEffectState<DOF_VALUES>;

// Bloom: three colour values, then four more (values 4 to 7).
extern SBloomState g_bloom;
// Depth of field: five values.
extern SDoFState g_dof;

// Bloom off at 128, 128, 128, 16, 16, 1.0, 1.4, no change running.
void InitBloomEffect();
// Depth of field off at 2000, 4000, 5, 0, 1, no change running.
void InitDoFEffect();
// Steps the running bloom change by this frame's sixtieths.
void UpdateBloomEffect();
// Steps the running depth-of-field change by this frame's sixtieths.
void UpdateDoFEffect();
// Where the bloom values would reach the picture: nothing draws them here.
void SetBloomValues();
// Where the depth-of-field values would reach the picture: nothing draws them here.
void SetDoFValues();
// Switches bloom on (non-zero) or off.
void EnableBloom(int on);
// Switches depth of field on (non-zero) or off.
void EnableDoF(int on);
