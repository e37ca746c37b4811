// Placeholder until the bosses are built: a boss's say on damage to one of
// its components. Every boss agrees (1) unless a test sets the answer to 0;
// a node of a boss class is still a plain node, so nothing of it is read.
#pragma once

class CFWorldNode;
class CPropObjectBase;
struct SDamage;

class CPropBoss {
public:
    // Whether the component may take the damage: the set answer.
    int ComponentDamaged(CPropObjectBase*, SDamage*) { return ms_componentDamagedAnswer; }
    // The boss behind a node of a boss class.
    static CPropBoss* Of(CFWorldNode*)
    {
        static CPropBoss boss;
        return &boss;
    }

    static inline int ms_componentDamagedAnswer = 1;
};
