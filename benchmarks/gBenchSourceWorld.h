// A benchmark's world read from a world source, as the tools build one: the
// source written by the world writer in the binary form and parsed by the
// world. A source that does not read leaves the world empty, which the
// benchmark then reports.
#pragma once
#include <string>
#include <vector>

#include "frRuntime/CFMode_World.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptSource.h"
#include "worldscript/worldscriptWorld.h"

// The world reads the source; the script it was written to stays in `script` for the world's use.
inline void BenchReadSource(CFMode_World* world, const std::string& text, std::vector<uint8_t>* script)
{
    WsWorldSource source;
    std::string error;
    wsReadWorldSource(text, wsGameSchema, &source, &error);
    WsTokens tokens;
    wsWorldScript(&tokens, source.world);
    wsEncode(tokens, WsForm::Binary, script, &error);
    world->ParseFETData(reinterpret_cast<const char*>(script->data()), script->size());
    world->PostScriptParse();
}
