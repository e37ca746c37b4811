// The triangle set-up's rows against the plain way of finding them: random
// triangles, from a fraction of a pixel to the largest coordinates kept,
// under random scissors and culling, each row's pixels worked out by an
// edge-by-edge division and compared with the rows the rasteriser runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Src/graphics/gxState.h"
#include "gxTestRandom.h"

namespace {

struct Row {
    int y, x0, x1;
    bool operator==(const Row& other) const { return y == other.y && x0 == other.x0 && x1 == other.x1; }
};

std::vector<Row>& DrawnRows()
{
    static std::vector<Row> rows;
    return rows;
}
void Record(const gxTriangle&, int y, int x0, int x1) { DrawnRows().push_back({y, x0, x1}); }

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The rows of a triangle, one division an edge a row: positions snapped to
// 1/16 pixel, pixel centres inside by the top-left rule, within the scissor
// and the EFB; nothing for a triangle culled, of no area, not a number or
// past the largest coordinates kept (2^20 pixels).
std::vector<Row> ReferenceRows(const gxState& s, const gxRasterVertex* v[3])
{
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(v[i]->x) <= 1048576.0f && std::fabs(v[i]->y) <= 1048576.0f))
            return {};
        X[i] = std::llrint(double(v[i]->x) * 16);
        Y[i] = std::llrint(double(v[i]->y) * 16);
    }
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0 || s.cull == GX_CULL_ALL || (s.cull == GX_CULL_BACK && area < 0) ||
        (s.cull == GX_CULL_FRONT && area > 0))
        return {};
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int64_t left = std::max<int64_t>({-FloorDiv(-(minX - 8), 16), s.scissor[0], 0});
    const int64_t right = std::min<int64_t>({FloorDiv(maxX - 8, 16), s.scissor[2] - 1, GX_EFB_WIDTH - 1});
    const int64_t top = std::max<int64_t>({-FloorDiv(-(minY - 8), 16), s.scissor[1], 0});
    const int64_t bottom = std::min<int64_t>({FloorDiv(maxY - 8, 16), s.scissor[3] - 1, GX_EFB_HEIGHT - 1});
    std::vector<Row> rows;
    for (int64_t y = top; y <= bottom && left <= right; ++y) {
        int64_t x0 = left, x1 = right;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
            const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
            // Inside where dx * (py - y0) - dy * (16x + 8 - x0) >= bias.
            const int64_t k = dx * (y * 16 + 8 - Y[i]) - dy * (8 - X[i]);
            const int64_t step = dy * 16;
            if (step == 0 && k < bias)
                x1 = x0 - 1;
            else if (step < 0)
                x0 = std::max(x0, -FloorDiv(-(bias - k), -step));
            else if (step > 0)
                x1 = std::min(x1, FloorDiv(k - bias, step));
        }
        if (x0 <= x1)
            rows.push_back({int(y), int(x0), int(x1)});
    }
    return rows;
}

// A coordinate: often on or between the 1/16 and 1/32 steps the snapping
// rounds at, sometimes anywhere up to the largest kept.
float Coordinate(gxTestRandom& random, float size)
{
    const int kind = random.Range(0, 9);
    if (kind < 4)
        return float(random.Range(-64, int(size) * 32 + 64)) / 32.0f;
    if (kind < 8)
        return random.Uniform(-8.0f, size + 8.0f);
    const float far[] = {1048576.0f, -1048576.0f, 1048575.97f, 65536.5f, -4000.25f, 3e4f};
    return far[random.Range(0, 5)];
}

TEST(GXRasterRows, EveryRowIsTheOneTheEdgeDivisionsGive)
{
    plGXReset();
    gxState& s = gxGet();
    gxSetSpanOverride(Record);
    const GXCullMode culls[] = {GX_CULL_NONE, GX_CULL_BACK, GX_CULL_FRONT, GX_CULL_NONE};
    size_t rowsSeen = 0;
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        gxTestRandom random(seed);
        s.cull = culls[random.Range(0, 3)];
        const int x = random.Range(0, 40), y = random.Range(0, 40);
        GXSetScissor(uint32_t(x), uint32_t(y), uint32_t(random.Range(1, GX_EFB_WIDTH)),
                     uint32_t(random.Range(1, GX_EFB_HEIGHT)));
        // Small triangles most of the time, as actors far off give.
        const float size = random.Chance(60) ? float(random.Range(1, 12)) : float(GX_EFB_WIDTH);
        const float cx = random.Uniform(0, GX_EFB_WIDTH), cy = random.Uniform(0, GX_EFB_HEIGHT);
        gxRasterVertex corners[3] = {};
        for (gxRasterVertex& c : corners) {
            c.x = size < GX_EFB_WIDTH ? cx + Coordinate(random, size) - size / 2 : Coordinate(random, size);
            c.y = size < GX_EFB_WIDTH ? cy + Coordinate(random, size) - size / 2 : Coordinate(random, size);
            c.z = 0.5f;
            c.invW = 1.0f;
        }
        const gxRasterVertex* v[3] = {&corners[0], &corners[1], &corners[2]};
        const std::vector<Row> expected = ReferenceRows(s, v);
        DrawnRows().clear();
        gxRasterBeginDraw();
        gxRasterTriangle(corners[0], corners[1], corners[2]);
        gxRasterEndDraw();
        rowsSeen += expected.size();
        ASSERT_TRUE(DrawnRows() == expected) << "seed " << seed << ": " << DrawnRows().size() << " rows against "
                                         << expected.size();
    }
    gxSetSpanOverride(nullptr);
    EXPECT_GT(rowsSeen, 100000u);   // the cases are not all empty
}

}   // namespace
