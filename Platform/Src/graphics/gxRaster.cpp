// Scan conversion: triangles in window coordinates with 1/16-pixel vertex
// positions, the top-left fill rule, and attribute planes that the pixel
// pipeline reads along each row.
//
// A draw resolves the state into its pipeline once; each triangle is set up
// (edges, bounds, planes, its span function) and its rows are run through the
// span function. Rows are independent of one another: with raster threads,
// the frame's triangles are queued, each with a copy of its draw's pipeline
// (and of the texture maps it reads), until something reads or copies the
// frame buffer (the display copy, a texture copy, a peek, the counters);
// then they are sorted into bands of rows, each band listing the triangles
// that cross it in the order they came, and drawn once on the threads. A
// thread draws whole bands, first those dealt to it, then any another has
// not started; so every pixel sees the same triangles in the same order
// whatever the count, and a thread that the system holds back does not hold
// the frame back.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Src/graphics/gxPipeline.h"
#include "Platform/Src/graphics/gxRecord.h"
#include "Platform/Src/plInternal.h"

namespace {

constexpr int GX_SUBPIXEL = 16;
constexpr int GX_BAND_ROWS = 8;                // rows of a band
constexpr int GX_BANDS = GX_EFB_HEIGHT / GX_BAND_ROWS;
constexpr size_t GX_QUEUE_LIMIT = 16384;       // triangles queued before they are drawn
constexpr int64_t GX_BAND_MIN_PIXELS = 16384;  // fewer queued pixels are not worth handing to threads

int64_t gxFloorDiv(int64_t a, int64_t b)   // b > 0
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t gxCeilDiv(int64_t a, int64_t b) { return -gxFloorDiv(-a, b); }

// Window coordinates are kept within this many pixels of the origin, far
// beyond the guard band the clipper keeps around any viewport. A vertex past
// it (one just in front of the eye whose clipping left a rounding error far
// larger than its w) drops its triangle, as one that is not a number does;
// in 1/16 pixels the edge and area products then stay far within 64 bits.
constexpr float GX_COORD_LIMIT = 1048576.0f;

// A coordinate within the limit in 1/16 pixels, rounded to the nearest, ties
// to even, as llrint rounds: adding and taking away 1.5 x 2^52 leaves the
// double at a whole number.
int64_t gxToSubpixel(float v)
{
    constexpr double round = 6755399441055744.0;
    return int64_t((double(v) * GX_SUBPIXEL + round) - round);
}

struct gxEdge {
    int64_t dx, dy, x0, y0;
    int64_t bias;   // 0 on top and left edges, else 1: pixels on the edge go to one triangle only
};

gxEdge gxMakeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    gxEdge e{bx - ax, by - ay, ax, ay, 1};
    // With the interior on the positive side and y down: a top edge is
    // horizontal going right, a left edge goes up.
    if (e.dy < 0 || (e.dy == 0 && e.dx > 0))
        e.bias = 0;
    return e;
}

// An edge followed down the rows. A pixel x of the row whose centre is py is
// on the inner side when E(x) = dx * (py - y0) - dy * (16x + 8 - x0) >= bias,
// that is n - step * x >= 0 with n = dx * (py - y0) - dy * (8 - x0) - bias and
// step = 16 dy: for a step above 0 the pixels up to floor(n / step), below 0
// those from ceil(n / step) = -floor(n / -step), none or all for a step of 0.
// From row to row n grows by 16 dx, so floor(n / |step|) and its remainder
// grow by the whole and remaining parts of 16 dx / |step|.
struct gxEdgeWalk {
    int64_t step, divisor;      // 16 dy and its size
    int64_t n;                  // for a step of 0
    int64_t q = 0, r = 0;       // floor(n / divisor) and the remainder, 0 <= r < divisor
    int64_t grow;               // 16 dx
    int64_t qGrow = 0, rGrow = 0;   // grow / divisor, once a second row is asked for
    bool growKnown = false;

    gxEdgeWalk(const gxEdge& e, int y)
    {
        const int64_t py = int64_t(y) * GX_SUBPIXEL + GX_SUBPIXEL / 2;
        n = e.dx * (py - e.y0) - e.dy * (GX_SUBPIXEL / 2 - e.x0) - e.bias;
        step = e.dy * GX_SUBPIXEL;
        divisor = step < 0 ? -step : step;
        grow = e.dx * GX_SUBPIXEL;
        if (divisor != 0)
            Divide(n, q, r);
    }

    void Divide(int64_t a, int64_t& quotient, int64_t& remainder) const
    {
        quotient = gxFloorDiv(a, divisor);
        remainder = a - quotient * divisor;
    }

    // Narrows [left, right] to the pixels of the row on the inner side.
    void Clip(int64_t& left, int64_t& right) const
    {
        if (step == 0) {
            if (n < 0)
                right = left - 1;
        } else if (step < 0) {
            left = std::max(left, -q);
        } else {
            right = std::min(right, q);
        }
    }

    void NextRow()
    {
        if (divisor == 0) {
            n += grow;
            return;
        }
        if (!growKnown) {
            Divide(grow, qGrow, rGrow);
            growKnown = true;
        }
        // The carry without a branch: it comes on and off from row to row.
        r += rGrow;
        const int64_t carry = r >= divisor;
        q += qGrow + carry;
        r -= divisor & -carry;
    }
};

void gxPlane(float a0, float a1, float a2, const float x[3], const float y[3], float invDet, float& c, float& dx,
             float& dy)
{
    float d1 = a1 - a0, d2 = a2 - a0;
    dx = (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) * invDet;
    dy = (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) * invDet;
    c = a0 - dx * x[0] - dy * y[0];
}

// A triangle ready to draw; a queued one names its draw in the queue.
struct gxSetUp {
    gxTriangle planes;
    gxEdge edges[3];
    int left, right, top, bottom;
    gxSpanFunction span;
    uint32_t draw;
};

// A draw whose triangles wait in the queue: its pipeline, whose stages read
// the texture maps kept here as they were when it was drawn.
struct gxQueuedDraw {
    gxPipeline pipeline;
    gxTexMap maps[GX_MAX_TEVSTAGE];
};

struct gxDraw {
    gxPipeline pipeline;
    gxLaneTable table;   // the calling thread's, for triangles drawn at once
    gxSpanCounts counts;
    // With raster threads: the triangles queued, and their draws, the first
    // `drawsQueued` of `draws` (kept for the next frame); `drawQueued` once
    // the current draw has its place.
    std::vector<gxSetUp> queue;
    std::vector<std::unique_ptr<gxQueuedDraw>> draws;
    uint32_t drawsQueued = 0;
    bool drawQueued = false;
    int64_t queuedPixels = 0;
    // The queue sorted into bands: band b lists its triangles from
    // bandStart[b] in `banded`; the threads claim bands as they go.
    std::vector<uint32_t> banded;
    int bandStart[GX_BANDS + 1];
    std::atomic<bool> claimed[GX_BANDS];
    int threads = 1;
    gxSpanCounts threadCounts[GX_MAX_RASTER_THREADS];
    gxSpanOverride override = nullptr;
    bool pixels = true;   // plGXSetDrawPixels
};

gxDraw& gxGetDraw()
{
    static gxDraw draw;
    return draw;
}

// Sets up a triangle; false when it draws nothing.
bool gxSetUpTriangle(gxState& s, const gxPipeline& pipeline, const gxRasterVertex* v[3], bool cull, gxSetUp& out)
{
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        // A position that is not a number passes the clip tests; it draws
        // nothing, nor does one past the limit.
        if (!(std::fabs(v[i]->x) <= GX_COORD_LIMIT && std::fabs(v[i]->y) <= GX_COORD_LIMIT) ||
            !std::isfinite(v[i]->z))
            return false;
        X[i] = gxToSubpixel(v[i]->x);
        Y[i] = gxToSubpixel(v[i]->y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return false;
    // Front faces run clockwise on the screen (positive area, y down).
    if (cull) {
        if (s.cull == GX_CULL_ALL || (s.cull == GX_CULL_BACK && area < 0) || (s.cull == GX_CULL_FRONT && area > 0))
            return false;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    ++s.counters.triangles;

    // Pixels whose centres fall inside, within the scissor and the EFB.
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int64_t left = std::max<int64_t>({gxCeilDiv(minX - GX_SUBPIXEL / 2, GX_SUBPIXEL), s.scissor[0], 0});
    int64_t right = std::min<int64_t>({gxFloorDiv(maxX - GX_SUBPIXEL / 2, GX_SUBPIXEL), s.scissor[2] - 1,
                                       GX_EFB_WIDTH - 1});
    int64_t top = std::max<int64_t>({gxCeilDiv(minY - GX_SUBPIXEL / 2, GX_SUBPIXEL), s.scissor[1], 0});
    int64_t bottom = std::min<int64_t>({gxFloorDiv(maxY - GX_SUBPIXEL / 2, GX_SUBPIXEL), s.scissor[3] - 1,
                                        GX_EFB_HEIGHT - 1});
    if (left > right || top > bottom)
        return false;
    out.left = int(left);
    out.right = int(right);
    out.top = int(top);
    out.bottom = int(bottom);
    out.edges[0] = gxMakeEdge(X[0], Y[0], X[1], Y[1]);
    out.edges[1] = gxMakeEdge(X[1], Y[1], X[2], Y[2]);
    out.edges[2] = gxMakeEdge(X[2], Y[2], X[0], Y[0]);

    // Attribute planes over the snapped positions, in pixels.
    gxTriangle& t = out.planes;
    float px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = float(X[i]) / GX_SUBPIXEL;
        py[i] = float(Y[i]) / GX_SUBPIXEL;
    }
    double dpx[3] = {px[0], px[1], px[2]}, dpy[3] = {py[0], py[1], py[2]};
    double det = (dpx[1] - dpx[0]) * (dpy[2] - dpy[0]) - (dpx[2] - dpx[0]) * (dpy[1] - dpy[0]);
    {
        double d1 = double(v[1]->z) - v[0]->z, d2 = double(v[2]->z) - v[0]->z;
        t.zdx = (d1 * (dpy[2] - dpy[0]) - d2 * (dpy[1] - dpy[0])) / det;
        t.zdy = (d2 * (dpx[1] - dpx[0]) - d1 * (dpx[2] - dpx[0])) / det;
        t.zc = v[0]->z - t.zdx * dpx[0] - t.zdy * dpy[0];
    }
    float invDet = float(1.0 / det);
    gxPlane(v[0]->invW, v[1]->invW, v[2]->invW, px, py, invDet, t.wc, t.wdx, t.wdy);
    t.perspective = !(v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW);
    t.count = pipeline.layout.count;
    for (int k = 0; k < t.count; ++k) {
        int a = t.index[k] = pipeline.layout.index[k];
        gxPlane(v[0]->attr[a], v[1]->attr[a], v[2]->attr[a], px, py, invDet, t.c[k], t.dx[k], t.dy[k]);
    }
    out.span = gxChooseSpan(pipeline, t, out.left, out.right, out.top, out.bottom);
    s.alphaSkipped += pipeline.alphaTest && !t.alphaTest;
    s.layersUnseen += t.unseen;
    s.fogFlat += t.fogFlat;
    return true;
}

// Runs row(y, left, right) for the rows y0 to y1 of the triangle with pixels inside.
template <class Row>
void gxForEachRow(const gxSetUp& tri, int y0, int y1, Row row)
{
    const int first = std::max(tri.top, y0), last = std::min(tri.bottom, y1);
    if (first > last)
        return;
    gxEdgeWalk a(tri.edges[0], first), b(tri.edges[1], first), c(tri.edges[2], first);
    for (int y = first;; ++y) {
        int64_t left = tri.left, right = tri.right;
        a.Clip(left, right);
        b.Clip(left, right);
        c.Clip(left, right);
        if (left <= right)
            row(y, int(left), int(right));
        if (y == last)
            return;
        a.NextRow();
        b.NextRow();
        c.NextRow();
    }
}

// Draws the triangle's rows from y0 to y1.
void gxDrawRows(const gxSetUp& tri, const gxSpanJob& job, int y0, int y1)
{
    gxForEachRow(tri, y0, y1, [&](int y, int left, int right) { tri.span(job, y, left, right); });
}

// Lists the queued triangles by the bands they cross, each band in the
// order the triangles came.
void gxSortIntoBands(gxDraw& draw)
{
    int* start = draw.bandStart;
    std::fill(start, start + GX_BANDS + 1, 0);
    for (const gxSetUp& tri : draw.queue)
        for (int b = tri.top / GX_BAND_ROWS; b <= tri.bottom / GX_BAND_ROWS; ++b)
            ++start[b + 1];
    for (int b = 0; b < GX_BANDS; ++b)
        start[b + 1] += start[b];
    draw.banded.resize(size_t(start[GX_BANDS]));
    int next[GX_BANDS];
    std::copy(start, start + GX_BANDS, next);
    for (uint32_t i = 0; i < draw.queue.size(); ++i)
        for (int b = draw.queue[i].top / GX_BAND_ROWS; b <= draw.queue[i].bottom / GX_BAND_ROWS; ++b)
            draw.banded[size_t(next[b]++)] = i;
    for (std::atomic<bool>& c : draw.claimed)
        c.store(false, std::memory_order_relaxed);
}

// One thread's share of the bands: every threads-th from its own, then those
// nobody has started, from the last. Its lane table's constant rows are
// filled again when a triangle of another draw comes.
void gxDrawBands(void* context, int thread)
{
    gxDraw& draw = *static_cast<gxDraw*>(context);
    gxLaneTable table{};
    gxSpanCounts counts{};
    gxSpanJob job{nullptr, nullptr, &table, &counts};
    uint32_t filledFor = UINT32_MAX;
    auto drawBand = [&](int b) {
        if (draw.bandStart[b] == draw.bandStart[b + 1] || draw.claimed[b].exchange(true, std::memory_order_relaxed))
            return;
        for (int i = draw.bandStart[b]; i < draw.bandStart[b + 1]; ++i) {
            const gxSetUp& tri = draw.queue[draw.banded[size_t(i)]];
            if (tri.draw != filledFor) {
                filledFor = tri.draw;
                job.pipeline = &draw.draws[tri.draw]->pipeline;
                gxFillConstantLanes(*job.pipeline, table);
            }
            job.triangle = &tri.planes;
            gxDrawRows(tri, job, b * GX_BAND_ROWS, b * GX_BAND_ROWS + GX_BAND_ROWS - 1);
        }
    };
    for (int b = thread; b < GX_BANDS; b += draw.threads)
        drawBand(b);
    for (int b = GX_BANDS - 1; b >= 0; --b)
        drawBand(b);
    draw.threadCounts[thread] = counts;
}

// Draws every queued triangle, on the raster threads when there are pixels
// enough to share.
void gxFlushQueue(gxDraw& draw)
{
    if (draw.queue.empty())
        return;
    draw.threads = draw.queuedPixels >= GX_BAND_MIN_PIXELS ? plGXRasterThreads() : 1;
    if (draw.threads > 1)
        ++gxGet().counters.bandedDraws;
    gxSortIntoBands(draw);
    gxRunThreads(draw.threads, gxDrawBands, &draw);
    // Counts are only added up, so the order the threads finish in does not matter.
    for (int thread = 0; thread < draw.threads; ++thread)
        gxCountDraw(gxGet().counters, draw.threadCounts[thread]);
    // The draws let their textures go; their records are kept for the next frame.
    for (uint32_t d = 0; d < draw.drawsQueued; ++d)
        for (int st = 0; st < draw.draws[d]->pipeline.stageCount; ++st)
            draw.draws[d]->maps[st].decoded.reset();
    draw.queue.clear();
    draw.queuedPixels = 0;
    draw.drawsQueued = 0;
    draw.drawQueued = false;
}

// Gives the current draw its place among the queued ones: a copy of its
// pipeline, which reads copies of its texture maps. Returns its index.
uint32_t gxQueueDraw(gxDraw& draw)
{
    if (draw.drawQueued)
        return draw.drawsQueued - 1;
    if (draw.drawsQueued == draw.draws.size())
        draw.draws.push_back(std::make_unique<gxQueuedDraw>());
    gxQueuedDraw& queued = *draw.draws[draw.drawsQueued];
    queued.pipeline = draw.pipeline;
    for (int st = 0; st < queued.pipeline.stageCount; ++st) {
        gxStageSampler& sampler = queued.pipeline.stages[st].sampler;
        if (sampler.map) {
            queued.maps[st] = *sampler.map;
            sampler.map = &queued.maps[st];
        }
    }
    draw.drawQueued = true;
    return draw.drawsQueued++;
}

void gxRaster(const gxRasterVertex* v[3], bool cull)
{
    gxDraw& draw = gxGetDraw();
    gxState& s = gxGet();
    const bool queued = plGXRasterThreads() > 1 && !draw.override;
    if (queued)
        draw.queue.emplace_back();
    gxSetUp local;
    gxSetUp& tri = queued ? draw.queue.back() : local;
    if (!gxSetUpTriangle(s, draw.pipeline, v, cull, tri) || !draw.pixels) {
        if (queued)
            draw.queue.pop_back();
        return;
    }
    if (queued) {
        tri.draw = gxQueueDraw(draw);
        draw.queuedPixels += int64_t(tri.right - tri.left + 1) * (tri.bottom - tri.top + 1);
        if (draw.queue.size() >= GX_QUEUE_LIMIT)
            gxFlushQueue(draw);
        return;
    }
    if (draw.override) {
        gxForEachRow(tri, tri.top, tri.bottom,
                     [&](int y, int left, int right) { draw.override(tri.planes, y, left, right); });
        return;
    }
    const gxSpanJob job{&draw.pipeline, &tri.planes, &draw.table, &draw.counts};
    gxDrawRows(tri, job, tri.top, tri.bottom);
}

}   // namespace

void gxRasterBeginDraw()
{
    gxDraw& draw = gxGetDraw();
    gxRecordDrawBegin(gxGet());
    gxBuildPipeline(gxGet(), draw.pipeline);
    gxFillConstantLanes(draw.pipeline, draw.table);
    draw.counts = {};
    draw.drawQueued = false;
}

void gxRasterEndDraw()
{
    gxDraw& draw = gxGetDraw();
    gxCountDraw(gxGet().counters, draw.counts);
    draw.counts = {};
}

void gxRasterFinish() { gxFlushQueue(gxGetDraw()); }

void gxSetSpanOverride(gxSpanOverride override)
{
    gxRasterFinish();
    gxGetDraw().override = override;
}

void plGXSetDrawPixels(bool on)
{
    gxRasterFinish();
    gxGetDraw().pixels = on;
}

bool gxDrawsPixels() { return gxGetDraw().pixels; }

void gxRasterTriangle(const gxRasterVertex& v0, const gxRasterVertex& v1, const gxRasterVertex& v2)
{
    const gxRasterVertex* v[3] = {&v0, &v1, &v2};
    gxRecordShape(GX_SHAPE_TRIANGLE, v);
    gxRaster(v, true);
}

void gxRasterQuad(const gxRasterVertex corners[4])
{
    const gxRasterVertex* all[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
    gxRecordShape(GX_SHAPE_QUAD, all);
    const gxRasterVertex* a[3] = {&corners[0], &corners[1], &corners[2]};
    gxRaster(a, false);
    const gxRasterVertex* b[3] = {&corners[1], &corners[3], &corners[2]};
    gxRaster(b, false);
}
