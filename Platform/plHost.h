// The development host's file server: files created and written in a host
// folder (--hostdir DIR). Without a folder nothing is written.
#pragma once
#include <string>

void plHostSetFolder(const std::string& hostFolder);
const std::string& plHostFolder();
// Creates (truncates) a file; the name is a single file name inside the host
// folder. A handle, or -1.
int plHostCreateFile(const char* name);
int plHostWriteFile(int handle, const void* data, int length);   // bytes written, -1 on error
void plHostCloseFile(int handle);
void plHostCloseAll();
