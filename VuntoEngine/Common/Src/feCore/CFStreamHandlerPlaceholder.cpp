// Placeholder until the stream handler is built: no stream plays.
#include "feCore/CFStreamHandler.h"

CFStreamHandler* feStreamHandler;

void CFStreamHandler::fInitialise() {}
void CFStreamHandler::fUpdate() {}
void CFStreamHandler::LoadStreamPackage(const char*) {}
