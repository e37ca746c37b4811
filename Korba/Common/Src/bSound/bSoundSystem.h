// The frame of the sound layer: start-up and shutdown of the audio
// libraries and the layer's tables, the once-a-frame update, the output
// sound mode and the global reverb, and the decibel table through which
// every volume reaches the mixer.
#pragma once
#include <cstdint>

enum EBSoundMode : int32_t {
    BSOUNDMODE_MONO = 0,
    BSOUNDMODE_STEREO = 1,
    BSOUNDMODE_SURROUND = 2,
};

struct TBSoundInfo {
    int32_t initialised;
    EBSoundMode soundMode;
    int32_t outputRate;   // 32000 or 48000
};
extern TBSoundInfo bSoundInfo;

// A reverb preset, 0 to 38; 0 is no reverb where callers choose one.
enum EBReverbType : int32_t { BREVERB_NONE = 0 };

// The reverb as callers describe it: preset 0 to 38, send level 0 to 255,
// and two words kept and handed back.
struct TBGlobalReverbSetting {
    int32_t type;
    int32_t level;
    int32_t user[2];
};

struct TBReverbPreset {
    float time, preDelay, damping, coloration, mix;
};
constexpr int BREVERB_PRESETS = 39;
extern const TBReverbPreset reverbParams[BREVERB_PRESETS];

struct TBGlobalReverbState {
    int32_t enabled;       // wanted
    int32_t initialised;   // created and on bus A
    int32_t type;
    int32_t level;
    TBGlobalReverbSetting setting;   // the last one enabled with
};
extern TBGlobalReverbState bGlobalReverb;

extern const int32_t bByteToDecibelLUT[256];
extern int bAutoListener;

int bInitSound();
void bShutdownSound();
int bInitSpecificWave();
void bShutdownSpecificWave();
int bInitGenericWave();
void bShutdownGenericWave();
int bInitSpecificMusic();
void bShutdownSpecificMusic();
// The audio-frame callback: pushes the mixer's settings.
void bAXCallback();
// 1, or 0 for an unknown mode.
int bsSetSoundMode(EBSoundMode mode);
int bsGetSoundMode();
void bsEnableGlobalReverb(const TBGlobalReverbSetting* setting);
void bsDisableGlobalReverb();
void bsSetGlobalReverbLevel(int level);
void bsGetGlobalReverb(TBGlobalReverbSetting* out);
// The aux A level of a reverb send level (tenths of a dB).
int bReverbSend(int level);
// The reverb library's memory, from the kernel heap.
void* bAXFXAllocHook(unsigned long size);
void bAXFXFreeHook(void* p);
