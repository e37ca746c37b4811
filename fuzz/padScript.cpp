// Pad scripts: the text parsed, then played through every frame its lines
// name and one past the last, the ports read as the controller library
// reads them.
#include <string>

#include "Platform/Src/pad/plPadPorts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plPadScriptPlayer player;
    std::string error;
    if (!plPadScriptParse(std::string(reinterpret_cast<const char*>(data), size), player.script, error))
        return 0;
    plPadScriptRestart(player);
    for (const plPadScriptLine& line : player.script.lines)
        plPadScriptAdvance(player, line.frame);
    if (!player.script.lines.empty() && player.script.lines.back().frame < UINT32_MAX)
        plPadScriptAdvance(player, player.script.lines.back().frame + 1);
    plPadScriptAdvance(player, 0);   // the retrace count going back starts the script again
    return 0;
}
