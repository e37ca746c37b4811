// The stored command line, the application name and the current language.
#include "bKernel/bKernel.h"

int bArgc;
char** bArgv;

int bInitCommandLine(int count, char** vector)
{
    // Only the pointer is kept, so the caller's vector must stay alive as long as bkGetCommandLine
    // may be used.
    bArgc = count;
    bArgv = vector;
    return 0;
}

void bShutdownCommandLine() {}

// Skips the first entry, by convention the program's name: a stored count of 3 gives 2, starting
// at the second string. A count of zero or less gives 0.
void bkGetCommandLine(int* count, char*** vector)
{
    *count = bArgc > 0 ? bArgc - 1 : 0;
    *vector = bArgc > 0 ? bArgv + 1 : bArgv;
}

void bkSetAppName(const char*) {}

EBLanguageID bLanguage = BLANGUAGE_UK;
const char* const bLanguageCode[BLANGUAGE_UNKNOWN] = {
    "uk", "f", "d", "e", "it", "nl", "sw", "fin", "n", "dk", "us", "jp", "pg", "br", "kr", "ch", "th", "hw",
};

void bkSetLanguage(EBLanguageID language) { bLanguage = language; }

// Only reports the language: bLanguage stays as it is until bkSetLanguage.
EBLanguageID bkGetSystemLanguage()
{
    switch (OSGetLanguage()) {
    case OS_LANG_ENGLISH: return BLANGUAGE_US;
    case OS_LANG_GERMAN: return BLANGUAGE_GERMAN;
    case OS_LANG_FRENCH: return BLANGUAGE_FRENCH;
    case OS_LANG_SPANISH: return BLANGUAGE_SPANISH;
    case OS_LANG_ITALIAN: return BLANGUAGE_ITALIAN;
    case OS_LANG_DUTCH: return BLANGUAGE_DUTCH;
    default: return BLANGUAGE_UNKNOWN;
    }
}
