// The world runtime's start and end, and its registries.
#pragma once

// Starts the runtime with an entity-class table of that many entries.
void frInitRuntimeEx(int entityClasses);
void frShutdownRuntime();
