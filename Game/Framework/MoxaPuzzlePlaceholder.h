// Placeholder until the ghost-energy puzzle is built: the puzzles whose
// ghostly objects a playable ghost shows, and the ghostly nodes a puzzle
// takes into its list.
#pragma once

class CFWorldNode;

// Makes the puzzle's ghostly objects real (1) or ghostly (0).
inline void MoxaPuzzleActivateGhostlyObjects(CFWorldNode*, int) {}
// The puzzle takes the ghostly node into its list on each fix-up pass.
inline void InformMoxaPuzzleOfNode(CFWorldNode*, CFWorldNode*, int) {}
