// Placeholders until their node kinds are built: the engine's node factories
// registered by class name, each making no node yet.
#include "frRuntime/frNodeFactories.h"

#define FR_NODE_FACTORY_PLACEHOLDER(nodeClass) \
    CFWorldNode* NodeFactory_##nodeClass() { return nullptr; }
FR_ENGINE_NODE_CLASSES_TO_BUILD(FR_NODE_FACTORY_PLACEHOLDER)
