// Placeholder until the entity classes of the death-drop plane and the
// prompt box are generated: their records are skipped as unknown, so the
// plane's delay is 0 seconds and the box names no condition and no prompt.
#pragma once
#include <cstdint>

class CFEntityClass;
class CFWorldNode;

// The seconds between the start of a death fall and the kill.
inline float DeathDropDelay(const CFEntityClass*) { return 0.0f; }
// The condition node the prompt box runs, or null.
inline CFWorldNode* PromptConditionNode(const CFEntityClass*) { return nullptr; }
// The prompt's string key (a CRC), or 0 for none.
inline uint32_t PromptKeyCRC(const CFEntityClass*) { return 0; }
