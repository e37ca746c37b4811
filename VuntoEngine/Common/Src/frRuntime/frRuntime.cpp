// Starting and stopping the world runtime.
#include "frRuntime/frRuntime.h"

#include <algorithm>

#include "frRuntime/CFEntityClass.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRegistries.h"

namespace {

struct TFEngineNodeFactory {
    const char* className;
    TFNodeFactory factory;
};

#define FR_ENGINE_NODE_FACTORY(nodeClass) {#nodeClass, NodeFactory_##nodeClass},
constexpr TFEngineNodeFactory fEngineNodeFactories[] = {FR_ENGINE_NODE_CLASSES(FR_ENGINE_NODE_FACTORY)};
#undef FR_ENGINE_NODE_FACTORY

}   // namespace

int frInitRuntimeEx(int entityClassCount)
{
    // The table holds the schema's classes and no more.
    fNoofEntityClasses = std::clamp(entityClassCount, 0, FENTITYCLASS_TABLESIZE);
    fInitGlobalEntityClassTable();
    frAllocateGlobalEntityClassTable();
    int result = 0;
    for (const TFEngineNodeFactory& engine : fEngineNodeFactories)
        result = frRegisterNodeFactory(engine.className, engine.factory);
    return result;
}

void frShutdownRuntime()
{
    frFreeGlobalEntityClassTable(1);
    fNoofEntityClasses = 0;
    // A later start registers its factories afresh.
    fNoofRegisteredNodeFactories = 0;
}
