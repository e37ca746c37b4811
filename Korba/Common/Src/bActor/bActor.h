// Actors, as far as the kernel needs them until actors are built.
#pragma once

int bInitActor();
void bShutdownActor();
