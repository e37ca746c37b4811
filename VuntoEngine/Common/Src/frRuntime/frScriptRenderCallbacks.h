// The render callbacks that scripts register: each runs an action list that
// a script block owns, and the world's callback table keeps only a pointer
// to it. A record of each (the list, the world, the id) lets the list go
// safely: when its owner frees or replaces it, its callbacks leave their
// worlds first; when a world is freed, its records go without it being
// called into while it is taken apart.
#pragma once
#include <cstdint>

class CFActionListEntry;
class CFMode_World;

// Registers the list with the world as a callback of the priority and flags
// (id 0: the world gives one) and keeps a record of it; the id, or 0 when the table was full.
unsigned int frAddScriptRenderCallback(CFMode_World* world, CFActionListEntry* list, char priority, char flags,
                                       unsigned int id);
// Removes the world's callback of the id, and its record; 1 when one was removed.
int frRemoveScriptRenderCallback(CFMode_World* world, unsigned int id);
// Removes every callback registered with the list from its world, before the list goes.
void frForgetScriptRenderCallbacks(const CFActionListEntry* list);
// Removes the world's scripted callbacks from its table and drops their records, before the world is freed.
void frDropScriptRenderCallbacks(CFMode_World* world);
