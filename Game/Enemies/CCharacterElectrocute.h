// Lightning bolts that crackle over a character's body: each bolt is a copy
// of one lightning effect, strung between two nodes of the character's actor
// below a root node, lives a random number of sixtieths and, while the
// crackle is active, is drawn again elsewhere when its life runs out. The
// bolts follow the animation: their ends are the nodes' current positions.
#pragma once
#include <cstdint>

class CFActorResource;
class CFWorldNodeEffect;
struct _TBActorNodeInstance;

// One bolt: its effect, its two ends and its life (below 0: dormant).
struct SElectrocuteBolt {
    CFWorldNodeEffect* effect;
    _TBActorNodeInstance* start;
    _TBActorNodeInstance* end;
    float life;   // sixtieths of a second
};

class CCharacterElectrocute {
public:
    // The bolt records; each bolt a copy of the effect of the name CRC in the
    // current level world, or no bolts at all when there is no such effect.
    CCharacterElectrocute(int numBolts, int maxHops, unsigned int effectCrc, CFActorResource* actor, float minLife,
                          float maxLife, unsigned int rootCrc);
    // Frees the records; the copied effects stay in the world.
    ~CCharacterElectrocute();
    CCharacterElectrocute(const CCharacterElectrocute&) = delete;
    CCharacterElectrocute& operator=(const CCharacterElectrocute&) = delete;

    // Draws the bolt anew between two nodes below the root and switches it on.
    void StartLightning(int bolt);
    // Ages the live bolts, drawing anew those that run out while active, and
    // keeps every live bolt on its nodes.
    void Update(int active);
    // Every bolt off, with a life of 0: the next update starts it or lets it rest.
    void Reset();

    int32_t m_numBolts;
    uint32_t m_rootCrc;
    int32_t m_maxHops;
    SElectrocuteBolt* m_bolts = nullptr;
    CFActorResource* m_actor;
    float m_minLife;
    float m_maxLife;
};

// A random node of the actor's instance below the node of the root CRC (the
// root itself when it has no children); null without an instance or root.
_TBActorNodeInstance* PickNodeBelow(CFActorResource* actor, unsigned int rootCrc);
