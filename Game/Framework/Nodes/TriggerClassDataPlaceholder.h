// Placeholder until the entity class of the prompt box is generated: its
// records are skipped as unknown, so the box names no condition and no prompt.
#pragma once
#include <cstdint>

class CFEntityClass;
class CFWorldNode;

// The condition node the prompt box runs, or null.
inline CFWorldNode* PromptConditionNode(const CFEntityClass*) { return nullptr; }
// The prompt's string key (a CRC), or 0 for none.
inline uint32_t PromptKeyCRC(const CFEntityClass*) { return 0; }
