// The start-up commands: settings whose values start-up turns into actions.
#pragma once

constexpr int FWORLD_DIRECTORY_SIZE = 128;   // a world value's directory part: at most 127 characters
constexpr const char* FWORLD_MODE_CLASS = "CFMode_World";

// addsearchpath: its first four values become the kernel's file search path.
void ProcessEnvCommands();
// mode, world (or else the default world), package and streampak, in that order.
void ProcessModeEnvCommands();

// A world value as a directory and a world name: '/' becomes '\' in the value
// itself, one leading '\' is skipped, and the rest splits at its last '\'
// (without one, the directory is empty). Returns the world name.
const char* fSplitWorldPath(char* value, char (&directory)[FWORLD_DIRECTORY_SIZE]);
