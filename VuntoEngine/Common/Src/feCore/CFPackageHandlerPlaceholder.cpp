// Placeholder until the package handler is built: no package is loaded.
#include "feCore/CFPackageHandler.h"

CFPackageHandler* fePackageHandler;

void CFPackageHandler::fInitialise() {}
void CFPackageHandler::fUpdate() {}
void CFPackageHandler::fShutdown() {}
void CFPackageHandler::SetPackagePriority(const char*, int, CFMode*, int) {}
void CFPackageHandler::ClearPriorites(CFMode*) {}
