// The dummy and the reference point: their kinds and nothing more.
#include "frRuntime/CFWorldNodeSimple.h"

CFWorldNodeDummy::CFWorldNodeDummy() : CFWorldNode(FWORLDNODETYPE_DUMMY, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeDummy::~CFWorldNodeDummy() = default;

CFWorldNodeRefPoint::CFWorldNodeRefPoint() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeRefPoint::~CFWorldNodeRefPoint() = default;
