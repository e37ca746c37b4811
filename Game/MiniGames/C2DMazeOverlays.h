// Small overlay helpers the 2D maze's files share; each does nothing without its node.
#pragma once
#include <cstdint>
#include <cstdio>

#include "MiniGames/C2DMazeManager.h"
#include "frRuntime/CFWorldNodeOverlay.h"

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
