// Placeholder until the maze hero is built: he is never respawning or dead,
// and his chomp does nothing.
#pragma once

class CFWorldNode;

struct CPropMazeGulpo {
    // Whether the maze hero (the node) is respawning or dead: never here.
    static int RespawningOrDead(CFWorldNode*) { return 0; }
    // The maze hero chomps.
    static void Chomp(CFWorldNode*) {}
};
