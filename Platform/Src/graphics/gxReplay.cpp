// Recordings of the draw recorder read back and drawn again (gxRecord.h).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "Platform/Src/graphics/gxRecord.h"
#include "Platform/Src/graphics/gxRecordFile.h"

namespace {

// An EFB plane from its runs of equal words: exactly its pixels.
bool gxReadRuns(gxReader& r, std::vector<uint32_t>& words)
{
    words.clear();
    // A count of runs that the remaining bytes cannot hold reads as zero and marks the reader
    // failed, so the loop is skipped and the final check returns false.
    const uint32_t runs = r.Items(2 * sizeof(uint32_t));
    for (uint32_t i = 0; i < runs && r.Ok(); ++i) {
        uint32_t length, word;
        r.Value(length), r.Value(word);
        // The plane never grows past its pixel count, so this subtraction cannot wrap. With 10
        // pixels left, a run of 10 fits and a run of 11 fails before anything is inserted.
        if (length > GX_EFB_PIXELS - words.size())
            r.Fail();
        else
            words.insert(words.end(), length, word);
    }
    return r.Ok() && words.size() == GX_EFB_PIXELS;
}

// Sets `out` only on success. The sizes are checked before the levels are laid out, so a damaged
// file cannot ask for an outsized texture.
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
    // The count in the file must equal what the layout gave, since the copy below fills exactly
    // that many texels. The bytes are checked here because At() hands out a bare pointer.
    if (!r.Ok() || count != texture->texels.size() || !r.Has(size_t(count) * sizeof(uint32_t)))
        return false;
    std::memcpy(texture->texels.data(), r.At(), size_t(count) * sizeof(uint32_t));
    r.Skip(size_t(count) * sizeof(uint32_t));
    // Comes after the copy because it works on the texels; the file holds only the sizes and the
    // texels.
    gxNoteAlphaRange(*texture);
    out = std::move(texture);
    return true;
}

// Reads a draw's state into `s`, its maps' textures from the recording's.
void gxReadState(gxReader& r, gxState& s, const gxRecording& recording)
{
    // gxVisitState calls this last, after the fixed fields. Each map is cleared first, as `s` is
    // reused from draw to draw and would otherwise keep a texture of an earlier one.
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
            // A failed read gives index 0, which may well be a valid texture, so the reader is
            // checked along with the range. The lambda returns nothing; callers learn of a bad
            // index through Ok().
            if (!r.Ok() || texture >= recording.textures.size()) {
                r.Fail();
                return;
            }
            map.decoded = recording.textures[texture];
            map.levelCount = map.decoded->levelCount;
            std::copy_n(map.decoded->levels, map.levelCount, map.levels);
            // Points into the decoded texture, which map.decoded keeps alive.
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
    // The bytes just parsed are kept as they are, so gxApplyState can read them again for each
    // replay.
    draw.state.assign(stateStart, r.At());
    const gxTriangle layout = gxLayoutOf(scratch.numChans, scratch.numTexGens);
    // Position and 1/w are four floats, followed by one for each plane of the layout. With four
    // planes a vertex takes 32 bytes and a triangle, with its shape byte, 97.
    const size_t vertexBytes = sizeof(float) * size_t(4 + layout.count);
    // A triangle is the smallest shape, so its size bounds the count before memory is reserved.
    // Quads take more, and running out among them is caught by the reads.
    const uint32_t shapes = r.Items(1 + 3 * vertexBytes);
    draw.shapes.reserve(shapes);
    for (uint32_t i = 0; i < shapes && r.Ok(); ++i) {
        uint8_t shape;
        r.Value(shape);
        // Checked before the cast, as the shape decides how many vertices are read here and
        // stepped over in gxDrawShapes.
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

// The state names its textures by index, so `draw` must be used with the recording it belongs to.
// It overwrites the live state and does not restore it.
void gxApplyState(const gxRecordedDraw& draw, const gxRecording& recording)
{
    gxReader r(draw.state.data(), draw.state.data() + draw.state.size());
    gxReadState(r, gxGet(), recording);
}

// Walks the vertices with no bounds check, relying on three for each triangle and four for each
// quad.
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

bool gxLoadRecording(const std::string& path, gxRecording& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes and fails the magic check below.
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
    // The least a texture takes: width, height, levels and texel count.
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
    // Bytes left over after the last draw count as damage too. On failure `out` is emptied, so no
    // half-read recording reaches the caller.
    if (!ok || !r.Ok() || r.At() != bytes.data() + bytes.size()) {
        error = path + ": damaged draw recording";
        out = gxRecording{};
        return false;
    }
    return true;
}

void gxReplayStart(const gxRecording& recording)
{
    gxRasterFinish();
    gxState& s = gxGet();
    s.efbColour = recording.startColour;
    s.efbDepth = recording.startDepth;
}

void gxReplay(const gxRecording& recording)
{
    for (const gxRecordedDraw& draw : recording.draws) {
        // The state has to be in place before the draw begins.
        gxApplyState(draw, recording);
        gxRasterBeginDraw();
        gxDrawShapes(draw);
        gxRasterEndDraw();
    }
}

gxRecording gxFlatRecording(const gxRecording& recording)
{
    // The end checksum stays zero and the texture list empty: the flat draws leave a different EFB
    // and read no texture.
    gxRecording flat;
    flat.frame = recording.frame;
    flat.startColour = recording.startColour;
    flat.startDepth = recording.startDepth;
    auto s = std::make_unique<gxState>();
    for (const gxRecordedDraw& draw : recording.draws) {
        gxReader r(draw.state.data(), draw.state.data() + draw.state.size());
        // Read in full first, so that what is not overridden below, such as scissor, culling and
        // pixel format, stays as recorded.
        gxReadState(r, *s, recording);
        // One channel, passed on by one stage.
        s->numChans = 1;
        s->numTexGens = 0;
        s->numTevStages = 1;
        s->tev[0] = {};
        s->tev[0].coord = GX_TEXCOORD_NULL;
        s->tev[0].map = GX_TEXMAP_NULL;
        s->tev[0].channel = GX_COLOR0A0;
        // A stage gives d plus a blend of a and b by c. With those three zero, only d is left: a
        // channel value of 128 comes out as 128.
        for (int i = 0; i < 3; ++i)
            s->tev[0].colourIn[i] = GX_CC_ZERO, s->tev[0].alphaIn[i] = GX_CA_ZERO;
        s->tev[0].colourIn[3] = GX_CC_RASC;
        s->tev[0].alphaIn[3] = GX_CA_RASA;
        s->tev[0].colour = s->tev[0].alpha = {GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV};
        s->blendMode = GX_BM_NONE;
        s->zCompare = s->zUpdate = false;
        s->alphaComp[0] = s->alphaComp[1] = GX_ALWAYS;
        s->alphaOp = GX_AOP_AND;   // two passes joined by XOR would pass nothing
        s->fogType = GX_FOG_NONE;
        // Forced on, so that draws recorded with colour writes off are filled as well.
        s->colourUpdate = true;
        gxRecordedDraw out;
        gxWriter w(out.state);
        // A zero map mask, which gxReadState takes as no textures to look up.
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
