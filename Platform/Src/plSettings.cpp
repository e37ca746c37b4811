// The console's settings: language, sound mode and font encoding.
#include <atomic>

#include "plInternal.h"

namespace {

// Holds the console's settings in one shared record, each field atomic so that threads can read
// and set it without a lock.
struct Settings {
    std::atomic<uint8_t> language{OS_LANG_ENGLISH};
    std::atomic<uint32_t> soundMode{OS_SOUND_MODE_STEREO};
    std::atomic<uint16_t> fontEncode{OS_FONT_ENCODE_ANSI};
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
    // A mode above surround is ignored and the earlier one stays.
    if (mode <= OS_SOUND_MODE_SURROUND) {
        TheSettings().soundMode = mode;
    }
}

void plSettingsReset()
{
    Settings& settings = TheSettings();
    // Repeats the initial values of the struct, so the two must change together. The stores are
    // separate: a concurrent reader can see some settings reset and others not.
    settings.language = OS_LANG_ENGLISH;
    settings.soundMode = OS_SOUND_MODE_STEREO;
    settings.fontEncode = OS_FONT_ENCODE_ANSI;
}

uint16_t OSGetFontEncode()
{
    return TheSettings().fontEncode;
}

void plSetFontEncode(uint16_t encoding)
{
    TheSettings().fontEncode = encoding;
}
