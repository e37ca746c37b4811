// Start-up settings: the input split into command-line arguments at its line
// ends, read by the early pass and into the settings list, then every
// setting looked up by its own name and a few of the engine's by theirs.
#include <string>
#include <vector>

#include "bKernel/bKernel.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/fSystemVars.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    std::vector<std::string> arguments = {"gulpovia"};
    std::string argument;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == 0) {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument.push_back(char(data[i]));
        }
    }
    arguments.push_back(argument);
    std::vector<char*> vector;
    for (std::string& a : arguments)
        vector.push_back(a.data());
    vector.push_back(nullptr);
    bInitCommandLine(int(arguments.size()), vector.data());

    CFEnvironmentVars settings;
    feEnvVars = &settings;
    GetInitInfoFromCommandLine();
    settings.fFromCommandLine();
    volatile size_t sum = 0;
    for (int i = 0; i < settings.fCount; ++i) {
        int cursor = 0;
        while (const char* value = settings.FindVarVal(settings.fRecords[i].name, &cursor))
            sum = sum + fzTouch(value);
    }
    sum = sum + feEnvVarInt(FSYSVAR_XRES_STR, FSYSVAR_XRES_SHORTSTR, FSYSVAR_XRES_VAL) +
          feEnvVarInt(FSYSVAR_YRES_STR, FSYSVAR_YRES_SHORTSTR, FSYSVAR_YRES_VAL) +
          feEnvVarInt(FSYSVAR_TARGET_FPS_STR, FSYSVAR_TARGET_FPS_SHORTSTR, FSYSVAR_TARGET_FPS_VAL) +
          fzTouch(feEnvVarString(FSYSSTR_DEFAULTWORLD_STR, FSYSSTR_DEFAULTWORLD_SHORTSTR, FSYSSTR_DEFAULTWORLD_VAL));
    settings.Free();
    feEnvVars = nullptr;
    bInitCommandLine(0, nullptr);
    return 0;
}
