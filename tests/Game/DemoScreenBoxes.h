// Where the demo world's screen set draws, in pixels of the 512 by 448
// display: overlay units are 0.8 (x) and 0.9333 (y) pixels about the centre,
// y up. The screen's checks look inside these rectangles and the world's
// pictures outside them.
#pragma once

struct DemoScreenBox {
    int x0, y0, x1, y1;   // the far edges excluded
    bool still;           // drawn the same whatever the frame's timing
};

inline constexpr DemoScreenBox kDemoScreenBoxes[] = {
    {8, 8, 58, 60, true},        // the logo, (-280, 204), 48 square
    {454, 8, 504, 60, true},     // the tiled logo
    {150, 6, 362, 46, false},    // the title with its picture, sliding in and pulsing
    {0, 78, 190, 132, false},    // the wave, slant and tint, and the line after the break
    {24, 182, 120, 322, false},  // the portrait's viewport, lit by the room
    {385, 190, 500, 312, false}, // the gauge and the ring of text round it
    {128, 256, 384, 378, false}, // the frame, see-through, and its clipped paragraph
    {0, 392, 512, 428, true},    // the ticker
    {8, 144, 120, 168, false},   // the tally of landed bodies, (-310, 85), 140 by 24
    {400, 84, 512, 108, false},  // the seconds, (180, 150)
};

// Whether the pixel is inside one of the screen's rectangles.
inline bool DemoScreenCovers(int x, int y)
{
    for (const DemoScreenBox& box : kDemoScreenBoxes)
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1)
            return true;
    return false;
}
