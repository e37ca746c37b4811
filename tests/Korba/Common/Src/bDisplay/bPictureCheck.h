// Compares the 512 by 448 EFB of the standard display, or a picture, with a
// stored PNG under tests/data/: every channel of every pixel within the
// tolerance. Setting GULPO_UPDATE_PICTURES=1 writes the picture instead
// (check it by eye).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plGraphics.h"
#include "Platform/plWindow.h"
#include "TestPaths.h"

// Compares a width x height picture of bytes R, G, B, A with the stored PNG.
inline void bCheckPictureRgba(const std::string& relativePath, const uint8_t* rgba, int width, int height,
                              int tolerance)
{
    const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / relativePath;
    if (std::getenv("GULPO_UPDATE_PICTURES")) {
        ASSERT_TRUE(plWritePNG(path.c_str(), width, height, rgba));
        return;
    }
    int storedWidth = 0, storedHeight = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(plReadPNG(path.c_str(), &storedWidth, &storedHeight, &expected)) << path;
    ASSERT_EQ(storedWidth, width);
    ASSERT_EQ(storedHeight, height);
    int worst = 0, bad = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int difference = std::abs(int(rgba[i]) - int(expected[i]));
        worst = std::max(worst, difference);
        bad += difference > tolerance;
    }
    EXPECT_EQ(bad, 0) << relativePath << ": worst difference " << worst;
}

inline void bCheckPicture(const std::string& relativePath, int tolerance)
{
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    bCheckPictureRgba(relativePath, efb.data(), 512, 448, tolerance);
}
