// The console's settings: language and sound mode.
#include <atomic>

#include "plInternal.h"

namespace {

struct Settings {
    std::atomic<uint8_t> language{OS_LANG_ENGLISH};
    std::atomic<uint32_t> soundMode{OS_SOUND_MODE_STEREO};
};

Settings& TheSettings()
{
    return plLasting<Settings>();
}

}   // namespace

uint8_t OSGetLanguage()
{
    return TheSettings().language;
}

void plSetLanguage(uint8_t language)
{
    TheSettings().language = language;
}

uint32_t OSGetSoundMode()
{
    return TheSettings().soundMode;
}

void OSSetSoundMode(uint32_t mode)
{
    if (mode <= OS_SOUND_MODE_SURROUND) {
        TheSettings().soundMode = mode;
    }
}

void plSettingsReset()
{
    Settings& settings = TheSettings();
    settings.language = OS_LANG_ENGLISH;
    settings.soundMode = OS_SOUND_MODE_STEREO;
}
