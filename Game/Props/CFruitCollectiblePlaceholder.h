// Placeholder until the fruit is built: its shiny render modes, switched on
// and off by the pick-up base, do nothing.
#pragma once

class CCollectible;

struct CFruitCollectible {
    // The fruit's render modes on (1) or off (0).
    static void SetRenderModes(CCollectible*, int) {}
};
