// Placeholder until the other playable characters: a ghost's own ambient
// light around the draw of something it wears; nothing yet.
#pragma once

class CFWorldNode;

inline void GhostSetAmbientLight(CFWorldNode*) {}
inline void GhostRestoreAmbientLight(CFWorldNode*) {}
