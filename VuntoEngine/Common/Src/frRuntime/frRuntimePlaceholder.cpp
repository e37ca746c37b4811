// Placeholder until the world runtime is built: nothing to start or stop.
#include "frRuntime/frRuntime.h"

void frInitRuntimeEx(int) {}
void frShutdownRuntime() {}
