// Each level of the demo disc has a look of its own: the colour its sky and
// its floor draw in, seen in a frame of its road. The table holds one row a
// level; LevelLooksTest checks that no two rows share a sky or a floor, and
// each level's road test checks its frame against its row with
// ExpectLevelLook, so a level that comes to look like another fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

struct LevelLook {
    const char* world;
    uint8_t sky[3];
    uint8_t floor[3];
};

// The colours each level's sky and floor draw in where its road's test samples them.
inline constexpr LevelLook kLevelLooks[] = {
    {"Zarvos_Pit", {20, 17, 28}, {151, 130, 109}},            // a night sky over the Pit's sandy floor
    {"Ancient_Temple", {39, 16, 60}, {102, 93, 122}},         // a deep violet night over grey-violet tiles
    {"Spectral_Realm_2", {12, 65, 73}, {120, 69, 162}},       // a teal night over violet grass
    {"Spectral_Realm_3", {109, 39, 89}, {118, 219, 187}},     // a rose dusk over jade crystal
    {"Outcasts_Outpost_1", {239, 211, 146}, {211, 142, 51}},  // a pale yellow haze over ochre sand
    {"Goen_1", {150, 12, 9}, {32, 16, 16}},                   // a blood-red sky over black basalt
    {"Gogekka_2", {130, 182, 239}, {238, 223, 182}},          // a clear blue sky over cream paving
    {"Outcasts_Mekko", {182, 89, 28}, {169, 66, 25}},         // an orange smog over the arena's rust-red plates
    {"Mountains_2", {66, 40, 25}, {121, 69, 29}},             // an umber vault over sandy flagstones
    {"Gogekka_3", {238, 178, 105}, {219, 190, 122}},          // a golden afternoon over sandstone paving
    {"Mountains_1", {174, 227, 243}, {235, 243, 246}},        // a pale cyan sky over snow
    {"Spectral_Realm_1", {199, 203, 212}, {85, 126, 60}},     // a grey-white overcast over moss
    {"Outcasts_Outpost_2", {24, 44, 133}, {154, 81, 66}},     // a deep blue strip of sky over red gravel
    {"Goen_2", {12, 57, 28}, {65, 72, 88}},                   // a green-black night over wet blue-black slate
    {"Mountains_3", {73, 85, 101}, {113, 121, 97}},           // a stormy slate sky over mossy flagstones
};

// How far apart two colours lie: the sum of their channels' differences.
inline int LevelLookDistance(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Two looks this close or closer count as the same colour.
inline constexpr int kLevelLookSame = 36;

// The frame of the world's road shows its row's look: the sky pixel and the
// floor pixel within a few steps of the row's colours, and the picture a
// scene (many colours, mostly lit), not a flat quad on black.
inline void ExpectLevelLook(const std::vector<uint8_t>& frame, const std::string& world, int skyX, int skyY,
                            int floorX, int floorY)
{
    const LevelLook* look = nullptr;
    for (const LevelLook& row : kLevelLooks)
        if (world == row.world)
            look = &row;
    ASSERT_NE(look, nullptr) << world << " has no row in the looks' table";
    const auto pixel = [&](int x, int y) { return &frame[(size_t(y) * 512 + size_t(x)) * 4]; };
    EXPECT_LE(LevelLookDistance(pixel(skyX, skyY), look->sky), 12) << world << "'s sky";
    EXPECT_LE(LevelLookDistance(pixel(floorX, floorY), look->floor), 12) << world << "'s floor";
    std::set<uint32_t> colours;
    for (size_t i = 0; i < frame.size(); i += 4)
        colours.insert(uint32_t(frame[i]) << 16 | uint32_t(frame[i + 1]) << 8 | frame[i + 2]);
    EXPECT_GE(colours.size(), 64u) << world << "'s frame holds a few flat colours";
    int black = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        black += frame[i] < 8 && frame[i + 1] < 8 && frame[i + 2] < 8;
    EXPECT_LT(black, 512 * 448 / 4) << world << "'s frame is mostly black";
}
