/*
 * Empty defaults for checkpoint operations; SaveNode's 0 means no record.
 */
#include "Effects/CEffect.h"

void CEffect::LoadNode(char**) {}

int CEffect::SaveNode(char**) { return 0; }

void CEffect::NodeLoaded() {}
