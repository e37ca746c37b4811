// The settings the engine reads, by long and short key, and whether each is a number.
#include "feCore/fSettingsCheck.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "bKernel/bDebug.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/fSystemVars.h"

namespace {

// Goes through the filled settings list and logs entries that would otherwise pass unnoticed.
// feCheckSettings looks each record's name up in the engine's table, then among the client's
// names, and reports a name found in neither or an engine number that is not written as one. Names
// compare without regard to case, and the list itself is left unchanged. It has to run after the
// command line has been read into feEnvVars, or there is nothing to check.
struct SFSettingName {
    const char* longKey;
    const char* shortKey;   // null when there is none
    bool number;
};

// A name without a row here is logged as unknown unless the client lists it. The flag is true only
// for values that must be decimal numbers; the on/off start-up switches have false because they
// also accept TRUE.
constexpr SFSettingName fEngineSettings[] = {
    {FSYSVAR_XRES_STR, FSYSVAR_XRES_SHORTSTR, true},
    {FSYSVAR_YRES_STR, FSYSVAR_YRES_SHORTSTR, true},
    {FSYSVAR_BPP_STR, FSYSVAR_BPP_SHORTSTR, true},
    {FSYSVAR_ZDEPTH_STR, FSYSVAR_ZDEPTH_SHORTSTR, true},
    {FSYSVAR_DISPFLAGS_STR, FSYSVAR_DISPFLAGS_SHORTSTR, true},
    {FSYSVAR_PSPCLIPPING_STR, FSYSVAR_PSPCLIPPING_SHORTSTR, true},
    {FSYSVAR_PALMODE_STR, FSYSVAR_PALMODE_SHORTSTR, true},
    {FSYSVAR_HEAPSIZE_STR, FSYSVAR_HEAPSIZE_SHORTSTR, true},
    {FSYSVAR_INITFLAGS_STR, FSYSVAR_INITFLAGS_SHORTSTR, true},
    {FSYSVAR_POOLING_STR, FSYSVAR_POOLING_SHORTSTR, true},
    {FSYSVAR_VERBOSELEVEL_STR, FSYSVAR_VERBOSELEVEL_SHORTSTR, true},
    {FSYSVAR_TARGET_FPS_STR, FSYSVAR_TARGET_FPS_SHORTSTR, true},
    {FSYSVAR_DEBUGSWAPSTICKS_STR, FSYSVAR_DEBUGSWAPSTICKS_SHORTSTR, true},
    {FSYSVAR_DEBUGINVERTXAXIS_STR, FSYSVAR_DEBUGINVERTXAXIS_SHORTSTR, true},
    {FSYSVAR_DEBUGINVERTYAXIS_STR, FSYSVAR_DEBUGINVERTYAXIS_SHORTSTR, true},
    {FSYSVAR_SIMSHAPES_STR, FSYSVAR_SIMSHAPES_SHORTSTR, true},
    {FSYSVAR_MANAGELIGHTS_STR, FSYSVAR_MANAGELIGHTS_SHORTSTR, true},
    {FSYSVAR_VERTS2D_STR, FSYSVAR_VERTS2D_SHORTSTR, true},
    {FSYSVAR_VERTS3D_STR, FSYSVAR_VERTS3D_SHORTSTR, true},
    {FSYSVAR_RESOURCELINKS_STR, FSYSVAR_RESOURCELINKS_SHORTSTR, true},
    {FSYSVAR_RENDERCALLBACKS_STR, FSYSVAR_RENDERCALLBACKS_SHORTSTR, true},
    {FSYSVAR_MAXPACKAGES_STR, FSYSVAR_MAXPACKAGES_SHORTSTR, true},
    {FSYSVAR_MAXSTREAMS_STR, FSYSVAR_MAXSTREAMS_SHORTSTR, true},
    {FSYSVAR_RESERVEDGROUPS_STR, FSYSVAR_RESERVEDGROUPS_SHORTSTR, true},
    {FSYSVAR_PROPERTYTASKS_STR, FSYSVAR_PROPERTYTASKS_SHORTSTR, true},
    {FSYSSTR_LANGUAGE_STR, FSYSSTR_LANGUAGE_SHORTSTR, false},
    {FSYSSTR_DEFAULTWORLD_STR, FSYSSTR_DEFAULTWORLD_SHORTSTR, false},
    {FSYSSTR_APPNAME_STR, FSYSSTR_APPNAME_SHORTSTR, false},
    {FSYSCMD_ADDSEARCHPATH_STR, nullptr, false},
    {FSYSCMD_MODE_STR, nullptr, false},
    {FSYSCMD_PACKAGE_STR, nullptr, false},
    {FSYSCMD_STREAMPAK_STR, nullptr, false},
    {FSYSINIT_NONEXCLUSIVE_STR, FSYSINIT_NONEXCLUSIVE_SHORTSTR, false},
    {FSYSINIT_EXCLUSIVE_STR, FSYSINIT_EXCLUSIVE_SHORTSTR, false},
    {FSYSINIT_VERBOSERESOURCES_STR, FSYSINIT_VERBOSERESOURCES_SHORTSTR, false},
    {FSYSINIT_NODEBUGOUTPUT_STR, FSYSINIT_NODEBUGOUTPUT_SHORTSTR, false},
};

// The engine's entry for the name, or null.
const SFSettingName* fEngineSetting(const char* name)
{
    // The short key is tested for null first, as strcasecmp needs two strings. The returned
    // pointer is into the constant table, so it stays valid.
    for (const SFSettingName& setting : fEngineSettings)
        if (strcasecmp(name, setting.longKey) == 0 || (setting.shortKey && strcasecmp(name, setting.shortKey) == 0))
            return &setting;
    return nullptr;
}

bool fClientReads(const char* name, const char* const* clientNames)
{
    // Stops at the null that ends the list; a null list counts as empty.
    for (const char* const* client = clientNames; client && *client; client++)
        if (strcasecmp(name, *client) == 0)
            return true;
    return false;
}

// Whether atoi reads the whole value: blanks, a sign and at least one digit.
bool fIsNumber(const char* value)
{
    const char* at = value;
    // The cast matters: isspace and isdigit are undefined for negative values, which a plain char
    // above 127 can have.
    while (std::isspace(static_cast<unsigned char>(*at)))
        at++;
    if (*at == '+' || *at == '-')
        at++;
    // An empty value or a lone sign fails here.
    if (!std::isdigit(static_cast<unsigned char>(*at)))
        return false;
    while (std::isdigit(static_cast<unsigned char>(*at)))
        at++;
    // Anything left after the digits fails: " -12" passes, while "0x10" stops at the x. Only the
    // form is tested, not the range.
    return *at == 0;
}

// Whether the record is the first of its name in the list (the one said).
bool fFirstOfItsName(const CFEnvironmentVars& settings, int index)
{
    // Looks back for an earlier record with the same key. With foo, bar, foo, the record at index
    // 2 matches index 0 and is not the first.
    for (int i = 0; i < index; i++)
        if (settings.fRecords[i].nameKey == settings.fRecords[index].nameKey)
            return false;
    return true;
}

}   // namespace

int feCheckSettings(const char* const* clientNames)
{
    if (!feEnvVars)
        return 0;
    int said = 0;
    for (int i = 0; i < feEnvVars->fCount; i++) {
        const TFEnvVar& record = feEnvVars->fRecords[i];
        // The long value takes precedence when a record holds both.
        const char* value = record.longValue ? record.longValue : record.shortValue;
        const SFSettingName* engine = fEngineSetting(record.name);
        // The client's names are searched only when the engine has no entry, and a setting known
        // only to the client gets no number check.
        if (!engine && !fClientReads(record.name, clientNames)) {
            // Repeats of an unknown name are neither logged nor counted, whereas a bad number is
            // reported for each record that holds one.
            if (fFirstOfItsName(*feEnvVars, i)) {
                bkPrintf("Setting '%s' is not known: ignored\n", record.name);
                said++;
            }
        } else if (engine && engine->number && !fIsNumber(value)) {
            bkPrintf("Setting '%s': '%s' is not a number: 0 taken\n", record.name, value);
            said++;
        }
    }
    return said;
}
