// Placeholder until the bosses' mortar rockets are built: the collision flag
// the rocket's own collision handling tests, clear on every rocket yet.
#pragma once

class CPropObjectBase;

inline int MortarRocketCollisionFlag(const CPropObjectBase*) { return 0; }
