// What actor resources ask of the prop nodes that own them.
#pragma once

// When the owner of an actor resource is a prop node, asks it to recompute
// its bounds on its next update (its animation data came or went).
void frMarkOwnerPropBounds(void* owner);
