// Placeholder until the enemy roster: the robotic grunt's hooks around the
// draw of a piece broken off it; nothing yet.
#pragma once

class CFWorldNode;
struct TFRoomViewInfo;

inline void RoboticGruntBrokenPartPreRenderMid_Ground(CFWorldNode*, TFRoomViewInfo*, CFWorldNode*) {}
inline void RoboticGruntBrokenPartPostRenderMid_Ground(CFWorldNode*, TFRoomViewInfo*, CFWorldNode*) {}
