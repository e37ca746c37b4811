// Debug messages: silent.
#include "Framework/Player/DebugMessage.h"

// Accepts debug messages and fatal errors and drops them, so execution continues after a
// FatalError call.
void DebugMessage(const char*, ...) {}

void DebugMessage(unsigned char, unsigned char, unsigned char, unsigned char, const char*, ...) {}

void DebugMessage(char*, unsigned char, unsigned char, unsigned char, unsigned char) {}

void FatalError(const char*, ...) {}
