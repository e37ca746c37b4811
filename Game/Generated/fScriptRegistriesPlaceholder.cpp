// Placeholder until the schema generator makes the script registries: each
// holds only its empty row 0.
#include "frRuntime/frRegistries.h"

TFRegistry<TFSimpleFunctionEntry> fSimpleFunctionRegistry = {1, {{nullptr, 0, nullptr, ""}}};
TFRegistry<TFSimpleActionEntry> fSimpleActionRegistry = {1, {{nullptr, 0, nullptr, ""}}};
TFRegistry<TFCompoundFunctionEntry> fCompoundFunctionRegistry = {1, {{0, nullptr, "", {}}}};
