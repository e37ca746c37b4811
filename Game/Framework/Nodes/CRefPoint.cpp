/*
 * Gives nodes without checkpoint state empty load and save operations.
 */
#include "Framework/Nodes/CRefPoint.h"

void CRefPoint::LoadNode(char**) {}

int CRefPoint::SaveNode(char**) { return 0; }
