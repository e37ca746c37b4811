// Placeholder until the bosses are built: the boss of the level, none yet.
#pragma once

class CFWorldNode;

inline CFWorldNode* g_boss = nullptr;
