// Placeholder until the dot-chain machine is built: a machine hears of no
// eaten chain dot, and no dot spline has a machine yet.
#pragma once
#include <cstdint>

class CFWorldNode;

class CPropMunChainMachine {
public:
    // The machine node hears that the first dot of its chain, of the id, was eaten; 1 when it was its chain.
    static int FirstDotCollected(CFWorldNode*, int) { return 0; }

    int32_t m_state = 0;   // 1 while it waits for a crystal
};
