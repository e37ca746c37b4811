// What the hero's and the ghosts' face managers do to each of their parts:
// the render settings of a part that moves with its wearer, attaching it to
// one of the wearer's actor nodes, the wearer's lighting, meshes and hiding.
// Every helper does nothing for a missing part or a part without an actor.
#pragma once

class CFWorldNode;
class CPropAttachment;
class CPropCharacter;

// The actor is prepared every frame (it moves) and the node is marked a face
// part; a part without a moving transform is given one at the origin.
void FacePartPrepare(CPropAttachment* part);
// The part follows the wearer's actor node of that name CRC and becomes the wearer's child.
void FacePartAttach(CPropAttachment* part, CPropCharacter* wearer, unsigned int nodeCrc);
// The part stops following (it stays where it is in the world).
void FacePartDetach(CPropAttachment* part);
// The part draws with the wearer's lights (a rig of its own is freed); with
// ownerLit it is lit exactly when the wearer is.
void FacePartTakeLighting(CPropAttachment* part, const CPropCharacter* wearer, bool ownerLit);
// The wearer's rig is let go, so the part never draws with a rig freed with its wearer.
void FacePartReleaseLighting(CPropAttachment* part);
// The part stops following, lets go of the wearer's rig and, when it was
// moved in with the wearer, comes back beside its manager: a wearer that
// goes takes its children with it, and the part outlives it.
void FacePartReturn(CPropAttachment* part, CFWorldNode* manager);
// Shows the mesh of that name on the part's current level of detail.
void FacePartSetMesh(CPropAttachment* part, const char* mesh);
// Hides or shows the part's actor.
void FacePartSetHidden(CPropAttachment* part, bool hidden);
// Whether the part's actor is hidden (true without an actor).
bool FacePartHidden(const CPropAttachment* part);
