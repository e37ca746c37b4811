// Named events: found by the lower-case CRC of their name, raised with a text
// and 16 data bytes, delivered to callback and queue clients.
#pragma once
#include "Platform/plOS.h"

using TBEventCallback = void (*)(char* name, char* text, void* data, void* context);

extern int bInsideEventCallback;
extern OSMutex bEventMutex;

void bInitEvents();            // clears the inside-callback flag, empties the list, creates the mutex
void bShutdownEvents();        // clears the flag, drops one reference of every event, deletes the mutex
int bkCreateEvent(const char* name);
void bkDeleteEvent(const char* name);
int bkGenerateEvent(const char* name, const char* text, const void* data, int takeMutex);
// Whether an event of that name exists and has at least one client.
int bEventHasClients(const char* name);
