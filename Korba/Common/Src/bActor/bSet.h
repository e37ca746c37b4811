// Registration-cell sets, actor cameras and extra systems: their start-up and
// shutdown, and the "SET " loader (in bActorLoaders.h).
#pragma once

int bInitSet();
void bShutdownSet();
int bInitCamera();
void bShutdownCamera();
int bInitExtras();
void bShutdownExtras();
