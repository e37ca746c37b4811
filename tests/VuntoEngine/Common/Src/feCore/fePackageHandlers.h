// The resource and package handlers as the engine makes them at start-up,
// and their end, for tests that start the kernel themselves.
#pragma once
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"

inline void StartPackageHandlers()
{
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    fePackageHandler = new ("File", 0, BALLOC_ENGINE) CFPackageHandler;
    fePackageHandler->fInitialise();
}

// Shuts the package handler down (every package unloaded) and deletes both.
inline void StopPackageHandlers()
{
    fePackageHandler->fShutdown();
    delete fePackageHandler;
    fePackageHandler = nullptr;
    delete feResourceHandler;
    feResourceHandler = nullptr;
}
