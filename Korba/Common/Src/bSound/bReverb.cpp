// The global reverb on auxiliary bus A: 39 presets, the standard reverb in
// mono and stereo and the high-quality one in surround.
#include <algorithm>

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundSystem.h"

namespace {

// Runs one global reverb effect on auxiliary bus A and sets how much of each sample voice is sent
// to it. Enabling copies a preset into the effect for the current sound mode, then either starts
// the effect or updates the running one. Disabling detaches and shuts down the effect, again
// chosen by sound mode, so the mode must stay the same between the two. The shared state remembers
// type, level and last setting across a disable.
constexpr TBReverbPreset kOff = {0.1f, 0.0f, 1.0f, 0.0f, 0.0f};
constexpr TBReverbPreset kRoom = {0.1f, 0.05f, 0.75f, 0.5f, 0.25f};
constexpr float kLong = 0.70779395f;
constexpr float kShort = 0.0023333335f;

// The registered callback keeps the address of one of these, so they must outlive every enable
// call.
AXFX_REVERBSTD globalReverb;
AXFX_REVERBHI globalReverbPL2;

template <typename Reverb>
void Fill(Reverb& reverb, const TBReverbPreset& preset)
{
    reverb.time = preset.time;
    reverb.preDelay = preset.preDelay;
    reverb.damping = preset.damping;
    reverb.coloration = preset.coloration;
    reverb.mix = preset.mix;
    reverb.tempDisableFX = 0;
}

}   // namespace

// Indexed by the setting's type. Entry 0 is also what a null setting or an out-of-range type
// selects, so it must remain the off preset.
const TBReverbPreset reverbParams[BREVERB_PRESETS] = {
    kOff,
    kRoom,
    kRoom,
    {0.16060303f, 0.001f, 0.3842105f, 1.0f, 0.5f},
    kRoom,
    kRoom,
    kRoom,
    {1.9276785f, 0.0066666664f, 0.31578946f, 1.0f, 0.5f},
    kRoom,
    kRoom,
    kRoom,
    {1.3704473f, 0.004666667f, 0.02105263f, 0.59999996f, 0.5f},
    {0.045140706f, 0.00033333336f, 0.0f, 1.0f, 0.5f},
    {kLong, kShort, 0.23157896f, 0.59999996f, 0.5f},
    {0.21080402f, 0.001f, 0.0f, 1.0f, 0.5f},
    {1.1194422f, 0.004f, 0.2842105f, 1.0f, 0.5f},
    {2.1284826f, 0.0066666664f, 0.25789472f, 1.0f, 0.5f},
    {1.9276785f, 0.0066666664f, 0.31578946f, 1.0f, 0.5f},
    {1.4206483f, 0.005f, 0.6315789f, 1.0f, 0.5f},
    {3.5943518f, 0.0066666664f, 0.121052645f, 1.0f, 0.5f},
    {5.005f, 0.0066666664f, 0.06842105f, 1.0f, 0.5f},
    {kLong, kShort, 0.25789472f, 1.0f, 0.5f},
    {0.11040201f, 0.001f, 0.0f, 1.0f, 0.5f},
    {1.3152262f, 0.004f, 0.3631579f, 1.0f, 0.5f},
    {kLong, kShort, 0.4f, 1.0f, 0.5f},
    {kLong, 0.054f, 0.23157896f, 1.0f, 0.5f},
    {kLong, kShort, 0.3f, 1.0f, 0.5f},
    {kLong, 0.1f, 0.057894733f, 1.0f, 0.5f},
    {kLong, 0.020333333f, 0.3842105f, 1.0f, 0.5f},
    {kLong, 0.059666667f, 0.21052632f, 1.0f, 0.5f},
    {0.78811556f, 0.0026666669f, 0.7368421f, 1.0f, 0.5f},
    {1.3704473f, 0.004666667f, 0.02105263f, 0.59999996f, 0.5f},
    {kLong, kShort, 0.0f, 1.0f, 0.5f},
    kRoom,
    kRoom,
    kRoom,
    kRoom,
    kRoom,
    kRoom,
};

TBGlobalReverbState bGlobalReverb;

int bReverbSend(int level)
{
    // Maps 0 to 255 onto table entries 150 to 255: level 128 gives 128 * 105 / 255 = 52, so entry
    // 202. Level 0 still reads entry 150, not the start of the table.
    return bByteToDecibelLUT[std::clamp(level, 0, 255) * 105 / 255 + 150];
}

void* bAXFXAllocHook(unsigned long size)
{
    return bSoundAlloc(size);
}

void bAXFXFreeHook(void* p)
{
    bkHeapFree(p);
}

void bsEnableGlobalReverb(const TBGlobalReverbSetting* setting)
{
    int type = setting ? setting->type : 0;
    // A script passes its number as read: one past the presets plays the first.
    if (type < 0 || type >= BREVERB_PRESETS)
        type = 0;
    // Without a setting the current level stays, and so does the stored setting.
    const int level = setting ? setting->level : bGlobalReverb.level;
    const bool surround = bSoundInfo.soundMode == BSOUNDMODE_SURROUND;
    if (surround)
        Fill(globalReverbPL2, reverbParams[type]);
    else
        Fill(globalReverb, reverbParams[type]);
    if (!bGlobalReverb.initialised) {
        // The hooks go in before the init call, which allocates the effect's buffers through them.
        // The callback is registered last, so it only sees an initialised effect.
        AXFXSetHooks(bAXFXAllocHook, bAXFXFreeHook);
        if (surround) {
            AXFXReverbHiInit(&globalReverbPL2);
            AXRegisterAuxACallback(AXFXReverbHiCallback, &globalReverbPL2);
        } else {
            AXFXReverbStdInit(&globalReverb);
            AXRegisterAuxACallback(AXFXReverbStdCallback, &globalReverb);
        }
        bGlobalReverb.initialised = 1;
    } else if (surround) {
        AXFXReverbHiSettings(&globalReverbPL2);
    } else {
        AXFXReverbStdSettings(&globalReverb);
    }
    bGlobalReverb.type = type;
    bGlobalReverb.enabled = 1;
    // The level is only recorded here; bsSetGlobalReverbLevel is what pushes a level to voices
    // already playing.
    bGlobalReverb.level = level;
    if (setting)
        bGlobalReverb.setting = *setting;
}

void bsDisableGlobalReverb()
{
    if (bGlobalReverb.initialised) {
        // The callback is removed first because the shutdown frees the buffers it works on.
        AXRegisterAuxACallback(nullptr, nullptr);
        if (bSoundInfo.soundMode == BSOUNDMODE_SURROUND)
            AXFXReverbHiShutdown(&globalReverbPL2);
        else
            AXFXReverbStdShutdown(&globalReverb);
        bGlobalReverb.initialised = 0;
    }
    bGlobalReverb.enabled = 0;
}

void bsSetGlobalReverbLevel(int level)
{
    if (!bGlobalReverb.enabled)
        return;
    // The stored setting follows the level too, so bsGetGlobalReverb reports the current one. The
    // value is kept as given and clamped only in bReverbSend.
    bGlobalReverb.setting.level = level;
    bGlobalReverb.level = level;
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        _TBSoundChannel& channel = bSoundChannel[ch];
        // The voice library can take a voice away at any moment, so the test and the use of the
        // voice must not be interrupted. Paused channels are updated as well.
        const int interrupts = OSDisableInterrupts();
        if (channel.voice && channel.status != BCHANNEL_IDLE && !(channel.flags & BSAMPLEFLAG_NOREVERB))
            MIXSetAuxA(channel.voice, bReverbSend(level));
        OSRestoreInterrupts(interrupts);
    }
}

void bsGetGlobalReverb(TBGlobalReverbSetting* out)
{
    if (out)
        *out = bGlobalReverb.setting;
}
