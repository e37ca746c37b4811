// The draw recorder and its replay (gxRecord.h).
//
// The file, in host byte order (a debug file of this program, read back by
// the same build): the magic "GXRECRD1", the frame number, the end checksum;
// the start EFB's colours and depths as runs of equal words; the textures
// (level-0 size, level count, texels); the draws, each its state (one list of
// fields, gxVisitState, both writes and reads it) followed by its shapes.
#include "Platform/Src/graphics/gxRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/plVideo.h"

namespace {

constexpr char GX_RECORD_MAGIC[8] = {'G', 'X', 'R', 'E', 'C', 'R', 'D', '1'};
constexpr size_t GX_EFB_PIXELS = size_t(GX_EFB_WIDTH) * GX_EFB_HEIGHT;

// ------------------------------------------------------------ writing
class gxWriter {
public:
    explicit gxWriter(std::vector<uint8_t>& out) : out_(out) {}
    template <class T>
    void Value(const T& v)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        out_.insert(out_.end(), bytes, bytes + sizeof v);
    }
    void Flag(const bool& v) { Value(uint8_t(v ? 1 : 0)); }
    template <class... Limits>
    void Count(const uint8_t& v, Limits...)
    {
        Value(v);
    }

private:
    std::vector<uint8_t>& out_;
};

// ------------------------------------------------------------ reading
// Reads values from a byte range; a read past the end or a value out of its
// range marks the reader failed and reads zero.
class gxReader {
public:
    gxReader(const uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}
    template <class T>
    void Value(T& v)
    {
        if (!Has(sizeof v)) {
            std::memset(&v, 0, sizeof v);
            return;
        }
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
    }
    void Flag(bool& v)
    {
        uint8_t byte;
        Value(byte);
        ok_ &= byte <= 1;
        v = byte == 1;
    }
    // A count the setters would have kept within low..high; one outside
    // reads as low, so that what follows stays within its arrays.
    void Count(uint8_t& v, int low, int high)
    {
        Value(v);
        if (v < low || v > high) {
            ok_ = false;
            v = uint8_t(low);
        }
    }
    void Count(uint8_t& v, int high) { Count(v, 0, high); }
    // A count of items of `size` bytes each, which the rest of the data must hold.
    uint32_t Items(size_t size)
    {
        uint32_t n;
        Value(n);
        if (size_t(end_ - at_) / size < n)
            ok_ = false;
        return ok_ ? n : 0;
    }
    bool Has(size_t bytes)
    {
        ok_ &= size_t(end_ - at_) >= bytes;
        return ok_;
    }
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }
    const uint8_t* At() const { return at_; }
    void Skip(size_t bytes) { at_ += Has(bytes) ? bytes : 0; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool ok_ = true;
};

// The texture maps the stages read: the others are left out of a record.
uint32_t gxMapsRead(const gxState& s)
{
    uint32_t maps = 0;
    for (int st = 0; st < s.numTevStages; ++st)
        if (!(s.tev[st].map & GX_TEX_DISABLE) && s.tev[st].map < GX_MAX_TEXMAP && s.texMaps[s.tev[st].map].loaded)
            maps |= 1u << s.tev[st].map;
    return maps;
}

// Every field of the state the pixel pipeline and the triangle set-up read,
// in the file's order. `Io` is a gxWriter over a const state or a gxReader;
// `maps(map)` writes or reads a texture map that a stage reads.
template <class Io, class State, class Maps>
void gxVisitState(Io& io, State& s, Maps maps)
{
    io.Count(s.numChans, 2);
    io.Count(s.numTexGens, GX_MAX_TEXCOORD);
    io.Count(s.numTevStages, 1, GX_MAX_TEVSTAGE);
    for (int st = 0; st < s.numTevStages; ++st) {
        auto& t = s.tev[st];
        io.Value(t.coord), io.Value(t.map), io.Value(t.channel);
        for (int i = 0; i < 4; ++i)
            io.Value(t.colourIn[i]), io.Value(t.alphaIn[i]);
        for (auto* c : {&t.colour, &t.alpha})
            io.Value(c->op), io.Value(c->bias), io.Value(c->scale), io.Flag(c->clamp), io.Value(c->out);
        io.Value(t.kColour), io.Value(t.kAlpha);
    }
    io.Value(s.tevRegisters);
    io.Value(s.kColours);
    io.Value(s.blendMode), io.Value(s.blendSource), io.Value(s.blendDestination), io.Value(s.logicOp);
    io.Flag(s.zCompare), io.Flag(s.zUpdate), io.Flag(s.zBeforeTexture), io.Value(s.zFunction);
    io.Value(s.alphaComp), io.Value(s.alphaRef), io.Value(s.alphaOp);
    io.Value(s.fogType), io.Value(s.fogStart), io.Value(s.fogEnd), io.Value(s.fogNear), io.Value(s.fogFar);
    io.Value(s.fogColour);
    io.Flag(s.colourUpdate), io.Flag(s.alphaUpdate), io.Value(s.pixelFormat);
    io.Value(s.scissor), io.Value(s.cull);
    maps();
}

// The attributes a vertex carries for the state: the planes of its layout.
gxTriangle gxLayoutOf(int numChans, int numTexGens)
{
    gxTriangle layout;
    gxPlaneLayout(numChans, numTexGens, layout);
    return layout;
}

// ------------------------------------------------------------ recorder
struct gxRecorder {
    std::vector<std::pair<int, std::string>> requests;
    bool active = false;   // a frame asked for is being drawn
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

// The request for the frame being drawn, or null.
const std::pair<int, std::string>* gxRequestNow(const gxRecorder& r)
{
    if (r.requests.empty())
        return nullptr;
    const int frame = int(plVideoFramesShown());
    for (const auto& request : r.requests)
        if (request.first == frame)
            return &request;
    return nullptr;
}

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

bool gxReadRuns(gxReader& r, std::vector<uint32_t>& words)
{
    words.clear();
    const uint32_t runs = r.Items(2 * sizeof(uint32_t));
    for (uint32_t i = 0; i < runs && r.Ok(); ++i) {
        uint32_t length, word;
        r.Value(length), r.Value(word);
        if (length > GX_EFB_PIXELS - words.size())
            r.Fail();
        else
            words.insert(words.end(), length, word);
    }
    return r.Ok() && words.size() == GX_EFB_PIXELS;
}

void gxWriteRecording(const gxRecorder& r, uint64_t checksum, const std::string& path)
{
    std::vector<uint8_t> bytes(std::begin(GX_RECORD_MAGIC), std::end(GX_RECORD_MAGIC));
    gxWriter w(bytes);
    w.Value(uint32_t(plVideoFramesShown()));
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
        std::fprintf(stderr, "The draws of frame %u could not be written to %s\n", plVideoFramesShown(),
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

// The sampler's fields of a texture object; the texels come from the recording.
template <class Io, class Object>
void gxVisitObject(Io& io, Object& o)
{
    io.Value(o.wrapS), io.Value(o.wrapT), io.Value(o.minFilter), io.Value(o.magFilter);
    io.Value(o.minLod), io.Value(o.maxLod), io.Value(o.lodBias);
}

// ------------------------------------------------------------ loading
bool gxReadTexture(gxReader& r, std::shared_ptr<const gxDecodedTexture>& out)
{
    int width, height, levels;
    r.Value(width), r.Value(height), r.Value(levels);
    if (!r.Ok() || width < 1 || height < 1 || width > GX_MAX_TEXTURE_SIZE || height > GX_MAX_TEXTURE_SIZE ||
        levels < 1 || levels > gxFullChain(width, height))
        return false;
    auto texture = std::make_shared<gxDecodedTexture>();
    gxLayOutLevels(width, height, levels, *texture);
    uint32_t count;
    r.Value(count);
    if (!r.Ok() || count != texture->texels.size() || !r.Has(size_t(count) * sizeof(uint32_t)))
        return false;
    std::memcpy(texture->texels.data(), r.At(), size_t(count) * sizeof(uint32_t));
    r.Skip(size_t(count) * sizeof(uint32_t));
    out = std::move(texture);
    return true;
}

// Reads a draw's state into `s`, its maps' textures from the recording's.
void gxReadState(gxReader& r, gxState& s, const gxRecording& recording)
{
    gxVisitState(r, s, [&] {
        uint32_t maps;
        r.Value(maps);
        for (int m = 0; m < GX_MAX_TEXMAP; ++m) {
            gxTexMap& map = s.texMaps[m];
            map.loaded = false;
            map.decoded.reset();
            map.texels = nullptr;
            if (!(maps >> m & 1))
                continue;
            uint32_t texture;
            r.Value(texture);
            gxVisitObject(r, map.object);
            if (!r.Ok() || texture >= recording.textures.size()) {
                r.Fail();
                return;
            }
            map.decoded = recording.textures[texture];
            map.levelCount = map.decoded->levelCount;
            std::copy_n(map.decoded->levels, map.levelCount, map.levels);
            map.texels = map.decoded->texels.data();
            map.loaded = true;
        }
    });
}

// The state and shapes of a draw; the state is checked by reading it.
bool gxReadDraw(gxReader& r, gxRecording& recording, gxState& scratch, gxRecordedDraw& draw)
{
    const uint8_t* stateStart = r.At();
    gxReadState(r, scratch, recording);
    if (!r.Ok())
        return false;
    draw.state.assign(stateStart, r.At());
    const gxTriangle layout = gxLayoutOf(scratch.numChans, scratch.numTexGens);
    const size_t vertexBytes = sizeof(float) * size_t(4 + layout.count);
    const uint32_t shapes = r.Items(1 + 3 * vertexBytes);
    draw.shapes.reserve(shapes);
    for (uint32_t i = 0; i < shapes && r.Ok(); ++i) {
        uint8_t shape;
        r.Value(shape);
        if (shape > GX_SHAPE_QUAD)
            return false;
        draw.shapes.push_back(gxRecordedShape(shape));
        for (int v = 0; v < (shape == GX_SHAPE_QUAD ? 4 : 3); ++v) {
            gxRasterVertex vertex{};
            r.Value(vertex.x), r.Value(vertex.y), r.Value(vertex.z), r.Value(vertex.invW);
            for (int k = 0; k < layout.count; ++k)
                r.Value(vertex.attr[layout.index[k]]);
            // 1/w comes from a clipped vertex: a finite number.
            if (!std::isfinite(vertex.invW))
                return false;
            draw.vertices.push_back(vertex);
        }
    }
    return r.Ok();
}

void gxApplyState(const gxRecordedDraw& draw, const gxRecording& recording)
{
    gxReader r(draw.state.data(), draw.state.data() + draw.state.size());
    gxReadState(r, gxGet(), recording);
}

void gxDrawShapes(const gxRecordedDraw& draw)
{
    const gxRasterVertex* v = draw.vertices.data();
    for (gxRecordedShape shape : draw.shapes) {
        if (shape == GX_SHAPE_QUAD) {
            gxRasterQuad(v);
            v += 4;
        } else {
            gxRasterTriangle(v[0], v[1], v[2]);
            v += 3;
        }
    }
}

}   // namespace

// ------------------------------------------------------------ hooks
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
    if (!r.active) {
        if (!gxRequestNow(r))
            return;
        r.active = true;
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
    if (!r.active)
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
    if (!r.active)
        return;
    if (const auto* request = gxRequestNow(r))
        gxWriteRecording(r, gxEFBChecksum(s), request->second);
    r.active = false;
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

// ------------------------------------------------------------ replay
bool gxLoadRecording(const std::string& path, gxRecording& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out = gxRecording{};
    if (bytes.size() < sizeof GX_RECORD_MAGIC || std::memcmp(bytes.data(), GX_RECORD_MAGIC, sizeof GX_RECORD_MAGIC)) {
        error = path + ": not a draw recording";
        return false;
    }
    gxReader r(bytes.data() + sizeof GX_RECORD_MAGIC, bytes.data() + bytes.size());
    r.Value(out.frame);
    r.Value(out.endChecksum);
    bool ok = gxReadRuns(r, out.startColour) && gxReadRuns(r, out.startDepth);
    const uint32_t textures = ok ? r.Items(4 * sizeof(int)) : 0;
    out.textures.resize(textures);
    for (uint32_t i = 0; i < textures && ok; ++i)
        ok = gxReadTexture(r, out.textures[i]);
    const uint32_t draws = ok ? r.Items(1) : 0;
    auto scratch = std::make_unique<gxState>();
    for (uint32_t i = 0; i < draws && ok; ++i) {
        out.draws.emplace_back();
        ok = gxReadDraw(r, out, *scratch, out.draws.back());
    }
    if (!ok || !r.Ok() || r.At() != bytes.data() + bytes.size()) {
        error = path + ": damaged draw recording";
        out = gxRecording{};
        return false;
    }
    return true;
}

void gxReplayStart(const gxRecording& recording)
{
    gxState& s = gxGet();
    s.efbColour = recording.startColour;
    s.efbDepth = recording.startDepth;
}

void gxReplay(const gxRecording& recording)
{
    for (const gxRecordedDraw& draw : recording.draws) {
        gxApplyState(draw, recording);
        gxRasterBeginDraw();
        gxDrawShapes(draw);
        gxRasterEndDraw();
    }
}

gxRecording gxFlatRecording(const gxRecording& recording)
{
    gxRecording flat;
    flat.frame = recording.frame;
    flat.startColour = recording.startColour;
    flat.startDepth = recording.startDepth;
    auto s = std::make_unique<gxState>();
    for (const gxRecordedDraw& draw : recording.draws) {
        gxReader r(draw.state.data(), draw.state.data() + draw.state.size());
        gxReadState(r, *s, recording);
        // One channel, passed on by one stage.
        s->numChans = 1;
        s->numTexGens = 0;
        s->numTevStages = 1;
        s->tev[0] = {};
        s->tev[0].coord = GX_TEXCOORD_NULL;
        s->tev[0].map = GX_TEXMAP_NULL;
        s->tev[0].channel = GX_COLOR0A0;
        for (int i = 0; i < 3; ++i)
            s->tev[0].colourIn[i] = GX_CC_ZERO, s->tev[0].alphaIn[i] = GX_CA_ZERO;
        s->tev[0].colourIn[3] = GX_CC_RASC;
        s->tev[0].alphaIn[3] = GX_CA_RASA;
        s->tev[0].colour = s->tev[0].alpha = {GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV};
        s->blendMode = GX_BM_NONE;
        s->zCompare = s->zUpdate = false;
        s->alphaComp[0] = s->alphaComp[1] = GX_ALWAYS;
        s->fogType = GX_FOG_NONE;
        s->colourUpdate = true;
        gxRecordedDraw out;
        gxWriter w(out.state);
        gxVisitState(w, *s, [&] { w.Value(uint32_t(0)); });
        out.shapes = draw.shapes;
        out.vertices = draw.vertices;
        // Every vertex of one colour and of 1/w one: each row is filled flat.
        for (gxRasterVertex& v : out.vertices) {
            static constexpr float kColour[4] = {32, 128, 192, 255};
            std::copy_n(kColour, 4, v.attr);
            v.invW = 1.0f;
        }
        flat.draws.push_back(std::move(out));
    }
    return flat;
}
