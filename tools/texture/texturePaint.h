// Drawing in a picture for the pictures the build paints: filled boxes,
// peaks, discs and colours of a hue. Everything is clipped to the picture.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "texture/texture.h"

namespace texpaint {

// A fully saturated colour of the hue (degrees) at the brightness (0 to 1).
inline void Hue(float degrees, float brightness, uint8_t* rgb)
{
    const float h = std::fmod(degrees, 360.0f) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
    }
    rgb[0] = uint8_t(std::lround(r * brightness * 255.0f));
    rgb[1] = uint8_t(std::lround(g * brightness * 255.0f));
    rgb[2] = uint8_t(std::lround(b * brightness * 255.0f));
}

// Fills the box from (x0, y0) to (x1, y1), ends excluded, opaque.
inline void Fill(TexImage* image, int x0, int y0, int x1, int y1, const uint8_t* rgb)
{
    for (int y = std::max(0, y0); y < std::min(image->height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(image->width, x1); x++) {
            uint8_t* p = &image->rgba[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
            p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
        }
}

// A new picture of the size, opaque white.
inline void Start(TexImage* image, int width, int height)
{
    image->width = width;
    image->height = height;
    image->rgba.assign(size_t(width) * size_t(height) * 4, 255);
}

// A triangle pointing up from its apex to a base half `halfWidth` wide.
inline void FillPeak(TexImage* image, int apexX, int apexY, int baseY, int halfWidth, const uint8_t* rgb)
{
    for (int y = apexY; y < baseY; y++) {
        const int half = halfWidth * (y - apexY) / std::max(1, baseY - apexY);
        Fill(image, apexX - half, y, apexX + half + 1, y + 1, rgb);
    }
}

// A disc of the radius about (cx, cy).
inline void FillDisc(TexImage* image, int cx, int cy, int radius, const uint8_t* rgb)
{
    for (int y = -radius; y <= radius; y++)
        for (int x = -radius; x <= radius; x++)
            if (x * x + y * y <= radius * radius)
                Fill(image, cx + x, cy + y, cx + x + 1, cy + y + 1, rgb);
}

}   // namespace texpaint
