// Sound, as the kernel, the engine and the game call it: start-up and
// shutdown, the per-frame work, the sound mode, the listener, samples and
// channels, sound patches and audio streams.
#pragma once
#include <cstdint>

#include "bSound/bARAM.h"
#include "bSound/bAudioStream.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "bSound/bSoundSystem.h"

