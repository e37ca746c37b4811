// The global registry of loaded resources.
#pragma once

void bInitResources();
// Whether either top-level subtree still holds resources.
int bResourcesRemain();
// Deletes every resource of both subtrees and the registry root.
void bShutdownResources();
