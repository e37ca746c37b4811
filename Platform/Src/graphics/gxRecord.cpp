// The draw recorder (gxRecord.h): the draws of the frame asked for, kept
// as the file holds them (gxRecordFile.h) and written at the display copy
// that ends the frame.
#include "Platform/Src/graphics/gxRecord.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Platform/Src/graphics/gxRecordFile.h"
#include "Platform/plVideo.h"

namespace {

// The texture maps the stages read: the others are left out of a record.
uint32_t gxMapsRead(const gxState& s)
{
    uint32_t maps = 0;
    for (int st = 0; st < s.numTevStages; ++st)
        if (!(s.tev[st].map & GX_TEX_DISABLE) && s.tev[st].map < GX_MAX_TEXMAP && s.texMaps[s.tev[st].map].loaded)
            maps |= 1u << s.tev[st].map;
    return maps;
}

// What the recorder keeps between the hooks.
struct gxRecorder {
    std::vector<std::pair<int, std::string>> requests;
    int active = -1;   // the request of the frame being drawn (an index: more may be added meanwhile)
    std::vector<uint8_t> draws;   // the draws so far, as the file holds them
    uint32_t drawCount = 0;
    uint32_t shapesAt = 0;   // where the open draw's shape count is
    gxTriangle layout;
    std::vector<std::shared_ptr<const gxDecodedTexture>> textures;
    std::vector<uint32_t> startColour, startDepth;
};

gxRecorder& gxGetRecorder()
{
    static gxRecorder recorder;
    return recorder;
}

// The request for the frame being drawn, or -1: the frame is named by the
// retrace it shows from, the next one.
int gxRequestNow(const gxRecorder& r)
{
    const int frame = int(VIGetRetraceCount()) + 1;
    for (size_t i = 0; i < r.requests.size(); ++i)
        if (r.requests[i].first == frame)
            return int(i);
    return -1;
}

// An EFB plane as runs of equal words.
void gxWriteRuns(gxWriter& w, const std::vector<uint32_t>& words)
{
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t word : words) {
        if (!runs.empty() && runs.back().second == word)
            ++runs.back().first;
        else
            runs.push_back({1, word});
    }
    w.Value(uint32_t(runs.size()));
    for (const auto& run : runs)
        w.Value(run.first), w.Value(run.second);
}

void gxWriteRecording(const gxRecorder& r, uint64_t checksum, const std::pair<int, std::string>& request)
{
    const std::string& path = request.second;
    std::vector<uint8_t> bytes(std::begin(GX_RECORD_MAGIC), std::end(GX_RECORD_MAGIC));
    gxWriter w(bytes);
    w.Value(uint32_t(request.first));
    w.Value(checksum);
    gxWriteRuns(w, r.startColour);
    gxWriteRuns(w, r.startDepth);
    w.Value(uint32_t(r.textures.size()));
    for (const auto& texture : r.textures) {
        w.Value(texture->levels[0].width), w.Value(texture->levels[0].height), w.Value(texture->levelCount);
        w.Value(uint32_t(texture->texels.size()));
        const auto* texels = reinterpret_cast<const uint8_t*>(texture->texels.data());
        bytes.insert(bytes.end(), texels, texels + texture->texels.size() * sizeof(uint32_t));
    }
    w.Value(r.drawCount);
    bytes.insert(bytes.end(), r.draws.begin(), r.draws.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        std::fprintf(stderr, "The draws of frame %d could not be written to %s\n", request.first,
                     path.c_str());
}

// The index of a texture among the recording's, added when new.
int32_t gxTextureIndex(gxRecorder& r, const std::shared_ptr<const gxDecodedTexture>& texture)
{
    const auto at = std::find(r.textures.begin(), r.textures.end(), texture);
    if (at != r.textures.end())
        return int32_t(at - r.textures.begin());
    r.textures.push_back(texture);
    return int32_t(r.textures.size() - 1);
}

}   // namespace

void plGXRecordFrame(int frame, const char* path)
{
    gxRecorder& r = gxGetRecorder();
    if (frame >= 0 && path && *path)
        r.requests.push_back({frame, path});
}

void plGXStopRecording()
{
    gxRecorder& r = gxGetRecorder();
    r = gxRecorder{};
}

void gxRecordDrawBegin(const gxState& s)
{
    gxRecorder& r = gxGetRecorder();
    if (r.active < 0) {
        r.active = gxRequestNow(r);
        if (r.active < 0)
            return;
        gxRasterFinish();
        r.startColour = s.efbColour;
        r.startDepth = s.efbDepth;
    }
    gxWriter w(r.draws);
    gxVisitState(w, s, [&] {
        const uint32_t maps = gxMapsRead(s);
        w.Value(maps);
        for (int m = 0; m < GX_MAX_TEXMAP; ++m) {
            if (!(maps >> m & 1))
                continue;
            w.Value(uint32_t(gxTextureIndex(r, s.texMaps[m].decoded)));
            gxVisitObject(w, s.texMaps[m].object);
        }
    });
    r.shapesAt = uint32_t(r.draws.size());
    w.Value(uint32_t(0));
    r.layout = gxLayoutOf(s.numChans, s.numTexGens);
    ++r.drawCount;
}

void gxRecordShape(gxRecordedShape shape, const gxRasterVertex* const* vertices)
{
    gxRecorder& r = gxGetRecorder();
    if (r.active < 0)
        return;
    gxWriter w(r.draws);
    w.Value(uint8_t(shape));
    for (int v = 0; v < (shape == GX_SHAPE_QUAD ? 4 : 3); ++v) {
        const gxRasterVertex& vertex = *vertices[v];
        w.Value(vertex.x), w.Value(vertex.y), w.Value(vertex.z), w.Value(vertex.invW);
        for (int k = 0; k < r.layout.count; ++k)
            w.Value(vertex.attr[r.layout.index[k]]);
    }
    uint32_t shapes;
    std::memcpy(&shapes, r.draws.data() + r.shapesAt, sizeof shapes);
    ++shapes;
    std::memcpy(r.draws.data() + r.shapesAt, &shapes, sizeof shapes);
}

void gxRecordFrameEnd(const gxState& s)
{
    gxRecorder& r = gxGetRecorder();
    if (r.active < 0)
        return;
    gxWriteRecording(r, gxEFBChecksum(s), r.requests[size_t(r.active)]);
    r.active = -1;
    r.draws.clear();
    r.drawCount = 0;
    r.textures.clear();
}

uint64_t gxEFBChecksum(const gxState& s)
{
    uint64_t hash = 14695981039346656037ull;
    for (const std::vector<uint32_t>* words : {&s.efbColour, &s.efbDepth})
        for (uint32_t word : *words)
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ (word >> shift & 255)) * 1099511628211ull;
    return hash;
}
