// What a light hands the glow it drives: its brightness from the view and
// the simulation it sits in. Only a lens flare takes them; other linked
// kinds ignore both.
#pragma once

class CFWorldNode;
struct _TBSimulation;

// The linked glow's intensity, 0 to 1.
void SetGlowIntensity(CFWorldNode* node, float intensity);
// The simulation the linked glow's rays are cast through.
void SetGlowSimulation(CFWorldNode* node, _TBSimulation* simulation);
