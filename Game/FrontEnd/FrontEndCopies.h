// Overlays a widget copies from a template and owns.
#pragma once

class CFWorldNodeOverlay;

// A copy made under a widget drawn by the panel above `owner` instead of the
// set it joined, `priorityStep` above the owner; nothing without a panel.
void FrontEndDrawInPanel(CFWorldNodeOverlay* copy, CFWorldNodeOverlay* owner, int priorityStep);
