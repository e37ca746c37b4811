// Reads the HUD's health panel in a dumped frame of the program: its chunks
// and the hero's lives.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

// The health panel at the bottom left, item 1 at (-200, -150) of the
// 640 by 480 overlay screen (0.8 and 0.933 pixels a unit, (0, 0) at (256,
// 224)). Its three chunks (t_hud_chunk, 40, 200, 60, drawn at 127: about
// 37, 195, 56) stand at (-4, 23), (-20, 8) and (-4, -10) from it, pixels
// (92, 342), (80, 356) and (92, 373); group 0's three frames (t_hud_shadow,
// a black dot) at (-30, 30), (-30, -20) and the item node itself, pixels
// (72, 336), (72, 382) and (96, 364). The lives stand in a column from
// (-48, -20) up by 20 and then a column 16 to the left: the first three at
// column 57, rows 382, 364 and 345, the fourth at (44, 382).
struct SHealthPanel {
    int fullChunks = 0, dimChunks = 0, lives = 0;
};
inline SHealthPanel ReadHealthPanel(const std::vector<uint8_t>& rgba)
{
    const auto at = [&](int x, int y) { return &rgba[(size_t(y) * 512 + size_t(x)) * 4]; };
    SHealthPanel panel;
    for (const auto& [x, y] : {std::pair{92, 342}, std::pair{80, 356}, std::pair{92, 373}}) {
        const uint8_t* p = at(x, y);
        if (p[1] >= 180 && p[0] <= 50 && p[2] <= 70)
            panel.fullChunks++;
        // A shattered chunk is drawn at 40 of 127: its green a third of the full one's.
        if (std::abs(p[1] - 195 * 40 / 127) <= 4 && p[0] <= 20 && p[2] <= 25)
            panel.dimChunks++;
    }
    for (const auto& [x, y] : {std::pair{72, 336}, std::pair{72, 382}, std::pair{96, 364}}) {
        const uint8_t* p = at(x, y);
        EXPECT_TRUE(p[0] < 10 && p[1] < 10 && p[2] < 10) << x << ", " << y << ": a group frame's dot";
    }
    for (const auto& [x, y] : {std::pair{57, 382}, std::pair{57, 364}, std::pair{57, 345}, std::pair{44, 382}}) {
        const uint8_t* p = at(x, y);
        panel.lives += p[0] >= 200 && p[1] >= 180 && p[2] <= 80;
    }
    return panel;
}
