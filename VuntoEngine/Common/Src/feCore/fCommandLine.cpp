// The two readers of the command line: the early pass that settles the heap
// size and start-up flag word before the kernel starts, and the full pass that
// fills the settings list.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/fSystemVars.h"

int32_t feHeapSize;
uint32_t feInitFlags;

// Copies text onto the end of an argument buffer, cut to fit.
static void fAppendArgument(char (&buffer)[FENVVAR_ARGUMENT_SIZE], const char* text)
{
    const size_t used = std::strlen(buffer);
    std::strncat(buffer, text, sizeof buffer - 1 - used);
}

// Calls apply(name, value) for every setting of an argument, in order. The
// buffer is split in place; a setting without '=' has a null value, and a
// value in double quotes loses them.
template <class Apply>
static void fForEachSetting(char* buffer, int index, Apply apply)
{
    char* setting = buffer;
    while (setting) {
        char* separator = std::strchr(setting, FENVVAR_SEPARATOR);
        if (separator)
            *separator = 0;
        if (*setting) {
            bkPrintf("%d: %s\n", index, setting);
            char* value = std::strchr(setting, '=');
            if (value) {
                *value++ = 0;
                const size_t length = std::strlen(value);
                if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
                    value[length - 1] = 0;
                    value++;
                }
            }
            apply(setting, value);
        }
        setting = separator ? separator + 1 : nullptr;
    }
}

// An argument whose first double quote has no partner: its quoted value goes
// on in the next argument.
static bool fQuoteIsOpen(const char* argument)
{
    const char* quote = std::strchr(argument, '"');
    return quote && !std::strchr(quote + 1, '"');
}

void CFEnvironmentVars::fFromCommandLine()
{
    int count;
    char** vector;
    bkGetCommandLine(&count, &vector);
    for (int i = 0; i < count; i++) {
        const int index = i;
        char buffer[FENVVAR_ARGUMENT_SIZE] = "";
        fAppendArgument(buffer, vector[i]);
        if (fQuoteIsOpen(buffer) && i + 1 < count) {
            fAppendArgument(buffer, " ");
            fAppendArgument(buffer, vector[++i]);
        }
        fForEachSetting(buffer, index, [this](const char* name, const char* value) { SetVar(name, value, 0); });
    }
}

void GetInitInfoFromCommandLine()
{
    feHeapSize = feEnvVarInt(FSYSVAR_HEAPSIZE_STR, FSYSVAR_HEAPSIZE_SHORTSTR, FSYSVAR_HEAPSIZE_VAL);
    feInitFlags = uint32_t(feEnvVarInt(FSYSVAR_INITFLAGS_STR, FSYSVAR_INITFLAGS_SHORTSTR, FSYSVAR_INITFLAGS_VAL));
    if (feInitFlags & FINITFLAG_NOARGUMENTS)
        return;
    int count;
    char** vector;
    bkGetCommandLine(&count, &vector);
    for (int i = 0; i < count; i++) {
        char buffer[FENVVAR_ARGUMENT_SIZE] = "";
        fAppendArgument(buffer, vector[i]);
        fForEachSetting(buffer, i,
                        [](const char* name, const char* value) { setInitInfoValue(name, value ? value : "TRUE"); });
    }
}

static bool fIsName(const char* name, const char* longKey, const char* shortKey)
{
    return strcasecmp(name, longKey) == 0 || strcasecmp(name, shortKey) == 0;
}

static void fSetFlag(uint32_t flag, bool on)
{
    if (on)
        feInitFlags |= flag;
    else
        feInitFlags &= ~flag;
}

void setInitInfoValue(const char* name, const char* value)
{
    const bool on = value && (strcasecmp(value, "TRUE") == 0 || strcasecmp(value, "1") == 0);
    if (fIsName(name, FSYSVAR_HEAPSIZE_STR, FSYSVAR_HEAPSIZE_SHORTSTR))
        feHeapSize = value ? std::atoi(value) : 0;
    else if (fIsName(name, FSYSINIT_NONEXCLUSIVE_STR, FSYSINIT_NONEXCLUSIVE_SHORTSTR))
        fSetFlag(FINITFLAG_NONEXCLUSIVE, on);
    else if (fIsName(name, FSYSINIT_EXCLUSIVE_STR, FSYSINIT_EXCLUSIVE_SHORTSTR))
        fSetFlag(FINITFLAG_NONEXCLUSIVE, !on);
    else if (fIsName(name, FSYSINIT_VERBOSERESOURCES_STR, FSYSINIT_VERBOSERESOURCES_SHORTSTR))
        fSetFlag(FINITFLAG_VERBOSERESOURCES, on);
    else if (fIsName(name, FSYSINIT_NODEBUGOUTPUT_STR, FSYSINIT_NODEBUGOUTPUT_SHORTSTR))
        fSetFlag(FINITFLAG_NODEBUGOUTPUT, on);
}
