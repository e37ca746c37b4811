// The game's debug messages and fatal-error report. In this configuration
// they accept their arguments and do nothing: no output, no stop.
#pragma once

void DebugMessage(const char* format, ...);
void DebugMessage(unsigned char r, unsigned char g, unsigned char b, unsigned char a, const char* format, ...);
void DebugMessage(char* text, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void FatalError(const char* format, ...);
