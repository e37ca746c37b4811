// Stand-in for the generated render-state entity class until the schema
// generator makes it: only the fields the engine reads.
#pragma once
#include <cstdint>

#include "frRuntime/CFEntityClass.h"

// Render-state overrides: fifteen (enable, value) pairs, pair i enabled by
// flags bit 32 - i; pairs 1 to 6 set the words, 7 to 15 the bytes.
class CECBaseRenderStateBlock : public CFEntityClass {
public:
    uint32_t fOverrideFlags = 0;
    int32_t fWords[6] = {};
    int8_t fBytes[9] = {};
};
