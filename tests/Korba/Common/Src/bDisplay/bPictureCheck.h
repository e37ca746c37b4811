// Compares the 512 by 448 EFB of the standard display with a stored PNG under
// tests/data/: every channel of every pixel within the tolerance. Setting
// GULPO_UPDATE_PICTURES=1 writes the picture instead (check it by eye).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plGraphics.h"
#include "Platform/plWindow.h"
#include "TestPaths.h"

inline void bCheckPicture(const std::string& relativePath, int tolerance)
{
    const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / relativePath;
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    if (std::getenv("GULPO_UPDATE_PICTURES")) {
        ASSERT_TRUE(plWritePNG(path.c_str(), 512, 448, efb.data()));
        return;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(plReadPNG(path.c_str(), &width, &height, &expected)) << path;
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 448);
    int worst = 0, bad = 0;
    for (size_t i = 0; i < efb.size(); ++i) {
        const int difference = std::abs(int(efb[i]) - int(expected[i]));
        worst = std::max(worst, difference);
        bad += difference > tolerance;
    }
    EXPECT_EQ(bad, 0) << relativePath << ": worst difference " << worst;
}
