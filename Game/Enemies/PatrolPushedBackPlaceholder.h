// Placeholder until the enemies' patrol states keep a pushed-back flag: an
// enemy thrown back by a shield is not told so.
#pragma once

class CPropObjectBase;

// Tells the enemy's patrol state that it was pushed back.
inline void SetPatrolPushedBack(CPropObjectBase*) {}
