// Small overlay helpers the 2D maze's files share; each does nothing without its node.
#pragma once
#include <cstdint>
#include <cstdio>

#include "Framework/Player/CControllers.h"
#include "MiniGames/C2DMazeManager.h"
#include "bInput/bInput.h"
#include "frRuntime/CFWorldNodeOverlay.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"

// Shows or hides the node.
inline void Maze2DShow(CFWorldNode* node, int show)
{
    if (node)
        node->ShowNode(show);
}

// Colours the overlay at once, at full opacity (127).
inline void Maze2DColour(CFWorldNodeOverlay* overlay, int red, int green, int blue)
{
    if (overlay)
        overlay->AlterToColour(uint8_t(red), uint8_t(green), uint8_t(blue), 127, 0.0f, 0);
}

// The overlay's colour becomes its own: a parent's tint (the maze picture's blue, white or black) no longer
// composes with it.
inline void Maze2DOwnColour(CFWorldNodeOverlay* overlay)
{
    if (!overlay)
        return;
    for (int c = FOVERLAYPROP_RED; c <= FOVERLAYPROP_ALPHA; c++)
        overlay->fProperties[c].composeFlags &= ~FPROPERTY_COMPOSE;
    overlay->DirtyColour();
}

// Puts the overlay into the drawing ring of the first set above it, or takes it out of its ring.
inline void Maze2DDraw(CFWorldNodeOverlay* overlay, int draw)
{
    if (!overlay)
        return;
    if (!draw) {
        if (overlay->fOwningSet)
            overlay->fOwningSet->RemoveOverlay(overlay);
        return;
    }
    if (overlay->fOwningSet)
        return;
    CFWorldNode* above = overlay->fParent;
    while (above && above->fType != FWORLDNODETYPE_OVERLAYSET)
        above = above->fParent;
    if (above)
        static_cast<CFWorldNodeOverlaySet*>(above)->AddOverlay(overlay);
}

// The first controller's channel, or null.
inline const _TBIInputChannel* Maze2DChannel(int channel)
{
    const CControllers* controllers = CControllers::ms_pControllers;
    if (!controllers || !controllers->m_controller.fChannels || channel >= controllers->m_controller.fChannelCount)
        return nullptr;
    return controllers->m_controller.fChannels[channel];
}

// Whether the first controller's channel was pressed this frame.
inline bool Maze2DPressed(int channel)
{
    const _TBIInputChannel* input = Maze2DChannel(channel);
    return input && input->pressed;
}

// A mover's position and previous position, both at (x, y): it stands there without having moved.
inline void Maze2DPlace(float* position, float* previous, float x, float y)
{
    position[0] = previous[0] = x;
    position[1] = previous[1] = y;
}

// Writes the number with the format into a text buffer of MAZE2D_TEXT_SIZE characters, cut to fit.
inline void Maze2DPrint(char16_t* out, const char* format, int value)
{
    char text[MAZE2D_TEXT_SIZE];
    std::snprintf(text, sizeof text, format, value);
    int i = 0;
    for (; text[i] && i < MAZE2D_TEXT_SIZE - 1; i++)
        out[i] = char16_t(text[i]);
    out[i] = 0;
}
