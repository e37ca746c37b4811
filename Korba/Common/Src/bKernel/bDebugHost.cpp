// The development host's file server, through which the log reaches its file.
#include "Platform/plHost.h"
#include "bKernel/bDebug.h"

int bkHostCreateFile(const char* path, int* handle)
{
    *handle = plHostCreateFile(path);
    return *handle != -1;
}

int bkHostWriteToFile(int handle, const void* data, int length) { return plHostWriteFile(handle, data, length); }
