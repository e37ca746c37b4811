// Immediate vertices: the descriptor, the attribute stream between begin and
// end, clipping and primitive assembly (the transform is gxVertexBatch.cpp's).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Src/graphics/gxVertex.h"

namespace {

// A primitive's vertices transformed, each once: in clip space, the planes
// each lies outside of, and in the window.
struct gxTransformed {
    // The three arrays run parallel: index i is the same vertex in each, and gxTransformAll sizes
    // them together.
    std::vector<gxClipVertex> clip;
    // One bit for each plane of gxOutCode; the six planes fit in a byte.
    std::vector<uint8_t> codes;
    // Read only for vertices whose code is 0. Triangles that need clipping get new window vertices
    // instead.
    std::vector<gxRasterVertex> window;
};

// State shared by GXBegin, the attribute calls and GXEnd. There is one stream and no lock, so a
// primitive has to be sent without another thread sending its own in between.
struct gxStream {
    bool open = false;
    GXPrimitive primitive = GX_TRIANGLES;
    uint32_t format = 0;
    uint32_t expected = 0;
    // The attributes switched on at GXBegin, in enum order; cursor is the place of the next one in
    // this list.
    GXAttr order[GX_VA_MAX_ATTR];
    int orderCount = 0;
    int cursor = 0;
    // The vertex being filled in. It is copied out when complete but not reset, so an attribute
    // that stores nothing keeps the previous vertex's value.
    gxInVertex current{};
    std::vector<gxInVertex> vertices;   // as they came
    gxTransformed transformed;
};

// Made before any code runs (every member has a constant start), so that
// each attribute call reaches it without a check.
constinit gxStream gxTheStream{};

gxStream& gxGetStream() { return gxTheStream; }

// ------------------------------------------------------------- clipping
// The planes kept: near (z >= -w), far (z <= 0) and a guard band around the
// viewport wide enough that the rasteriser's fixed point never overflows.
constexpr float GX_GUARD = 8.0f;
// Must match the cases of gxPlaneDistance and the bits of the out codes; the polygon buffers are
// sized from it too.
constexpr int GX_PLANES = 6;

// Zero or more means inside. With w = 1, an x of -5 is kept although it is off the viewport, while
// an x of -9 gives 8 - 9 = -1 on plane 2 and is outside.
float gxPlaneDistance(const gxClipVertex& v, int plane)
{
    const float* c = v.clip;
    switch (plane) {
    case 0: return c[2] + c[3];
    case 1: return -c[2];
    case 2: return GX_GUARD * c[3] + c[0];
    case 3: return GX_GUARD * c[3] - c[0];
    case 4: return GX_GUARD * c[3] + c[1];
    default: return GX_GUARD * c[3] - c[1];
    }
}

// Sets bit p when the vertex is outside plane p. The vertex with x = -9, w = 1 and z = -0.5 breaks
// only plane 2, so its code is 4. A vertex exactly on a plane counts as inside.
int gxOutCode(const gxClipVertex& v)
{
    int code = 0;
    for (int p = 0; p < GX_PLANES; ++p)
        if (gxPlaneDistance(v, p) < 0.0f)
            code |= 1 << p;
    return code;
}

// Works in clip space, before the divide by w, where attributes change linearly along an edge; t =
// 0 gives a and t = 1 gives b.
gxClipVertex gxLerp(const gxClipVertex& a, const gxClipVertex& b, float t)
{
    gxClipVertex r;
    for (int i = 0; i < 4; ++i)
        r.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int i = 0; i < GX_RASTER_ATTRS; ++i)
        r.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
    return r;
}

void gxClipAndDraw(const gxState& s, const gxTransformed& v, size_t a, size_t b, size_t c)
{
    const int codeA = v.codes[a], codeB = v.codes[b], codeC = v.codes[c];
    // A bit common to all three codes means the whole triangle is outside one plane, so nothing of
    // it can show.
    if (codeA & codeB & codeC)
        return;
    // With no corner outside, the window vertices made by gxTransformAll serve as they are and
    // clipping is skipped.
    if ((codeA | codeB | codeC) == 0) {
        gxRasterTriangle(v.window[a], v.window[b], v.window[c]);
        return;
    }
    // Sutherland-Hodgman against each plane the triangle crosses. A convex
    // polygon gains at most one corner a plane; one whose corners lie so far
    // apart that float rounding bends it can gain more, and is dropped when
    // it would outgrow the room a convex one needs.
    constexpr int kRoom = 3 + GX_PLANES;
    gxClipVertex bufferA[kRoom], bufferB[kRoom];
    gxClipVertex* in = bufferA;
    gxClipVertex* out = bufferB;
    in[0] = v.clip[a];
    in[1] = v.clip[b];
    in[2] = v.clip[c];
    int count = 3;
    // Planes that no corner is outside of can't cut the triangle, so the loop passes over them.
    int crossed = codeA | codeB | codeC;
    for (int p = 0; p < GX_PLANES && count >= 3; ++p) {
        if (!(crossed & (1 << p)))
            continue;
        int outCount = 0;
        for (int i = 0; i < count; ++i) {
            const gxClipVertex& cur = in[i];
            const gxClipVertex& next = in[(i + 1) % count];
            float dc = gxPlaneDistance(cur, p);
            float dn = gxPlaneDistance(next, p);
            const bool keep = dc >= 0.0f, cross = (dc >= 0.0f) != (dn >= 0.0f);
            // Checked before writing, as one edge can add two corners: the kept one and the
            // crossing.
            if (outCount + keep + cross > kRoom)
                return;
            if (keep)
                out[outCount++] = cur;
            // The two distances lie on different sides of the plane, so the divisor isn't zero.
            // Distances of 3 and -1 put the new corner 3 / 4 of the way to the next.
            if (cross)
                out[outCount++] = gxLerp(cur, next, dc / (dc - dn));
        }
        std::swap(in, out);
        count = outCount;
    }
    if (count < 3)
        return;
    gxRasterVertex window[kRoom];
    // Corners made by clipping have no window position yet, so the whole polygon is converted
    // here.
    gxWindowVertices(s, in, size_t(count), window);
    // The polygon is convex and is drawn as a fan from its first corner: 5 corners give 0-1-2,
    // 0-2-3 and 0-3-4, all with the triangle's winding.
    for (int i = 1; i + 1 < count; ++i)
        gxRasterTriangle(window[0], window[i], window[i + 1]);
}

// Lines and points become screen-aligned rectangles of the set width.
void gxDrawWide(const gxTransformed& v, size_t a, size_t b, float width)
{
    if (v.codes[a] || v.codes[b])
        return;   // a line or point that leaves the view is dropped whole
    const gxRasterVertex& ra = v.window[a];
    const gxRasterVertex& rb = v.window[b];
    float dx = rb.x - ra.x, dy = rb.y - ra.y;
    float half = width * 0.5f;
    float nx, ny;
    // GX_POINTS passes the same index twice and lands here; a line of no length is drawn as a
    // square too.
    if (dx == 0.0f && dy == 0.0f) {
        // a point: a square around it
        gxRasterVertex q[4] = {ra, ra, ra, ra};
        q[0].x -= half, q[0].y -= half;
        q[1].x -= half, q[1].y += half;
        q[2].x += half, q[2].y -= half;
        q[3].x += half, q[3].y += half;
        gxRasterQuad(q);
        return;
    }
    // widen across the major axis, as the hardware does
    if (std::fabs(dx) >= std::fabs(dy)) {
        // A mostly horizontal line is widened vertically, so its ends are upright rather than
        // square to it. From (0, 0) to (10, 4) with half = 1, the corners are (0, -1), (0, 1),
        // (10, 3) and (10, 5).
        nx = 0.0f;
        ny = half;
    } else {
        nx = half;
        ny = 0.0f;
    }
    // Two corners at the first end, then two at the second, the same zigzag order as the point's
    // square.
    gxRasterVertex q[4] = {ra, ra, rb, rb};
    q[0].x -= nx, q[0].y -= ny;
    q[1].x += nx, q[1].y += ny;
    q[2].x -= nx, q[2].y -= ny;
    q[3].x += nx, q[3].y += ny;
    gxRasterQuad(q);
}

// Transforms the vertices, each once, into the scratch `v`.
void gxTransformAll(const gxState& s, const std::vector<gxInVertex>& in, gxTransformed& v)
{
    const size_t n = in.size();
    v.clip.resize(n);
    v.codes.resize(n);
    v.window.resize(n);
    gxTransformVertices(s, in.data(), n, v.clip.data(), v.window.data());
    for (size_t i = 0; i < n; ++i)
        v.codes[i] = uint8_t(gxOutCode(v.clip[i]));
}

// Reached from gxVertexComplete when the last expected vertex arrives, or from GXEnd when the
// stream was cut short. Each vertex is transformed once, and the primitives then refer to it by
// index.
void gxAssemble(const gxState& s, GXPrimitive primitive, const std::vector<gxInVertex>& vertices)
{
    gxTransformed& v = gxGetStream().transformed;
    gxTransformAll(s, vertices, v);
    const size_t n = vertices.size();
    gxRasterBeginDraw();
    switch (primitive) {
    case GX_QUADS:
        // Testing i + 3 < n leaves out an incomplete quad, so 7 vertices draw one, and it can't
        // wrap below zero when n is small.
        for (size_t i = 0; i + 3 < n; i += 4) {
            gxClipAndDraw(s, v, i, i + 1, i + 2);
            gxClipAndDraw(s, v, i, i + 2, i + 3);
        }
        break;
    case GX_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            gxClipAndDraw(s, v, i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (size_t i = 0; i + 2 < n; ++i) {
            // Every second triangle of a strip winds the other way, so its first two corners are
            // swapped: i = 1 draws 2, 1, 3.
            if (i & 1)
                gxClipAndDraw(s, v, i + 1, i, i + 2);
            else
                gxClipAndDraw(s, v, i, i + 1, i + 2);
        }
        break;
    case GX_TRIANGLEFAN:
        for (size_t i = 1; i + 1 < n; ++i)
            gxClipAndDraw(s, v, 0, i, i + 1);
        break;
    case GX_LINES:
        for (size_t i = 0; i + 1 < n; i += 2)
            gxDrawWide(v, i, i + 1, s.lineWidth / 6.0f);
        break;
    case GX_LINESTRIP:
        for (size_t i = 0; i + 1 < n; ++i)
            gxDrawWide(v, i, i + 1, s.lineWidth / 6.0f);
        break;
    case GX_POINTS:
        for (size_t i = 0; i < n; ++i)
            gxDrawWide(v, i, i, s.pointSize / 6.0f);
        break;
    }
    gxRasterEndDraw();
}

// ----------------------------------------------------- attribute stream
void gxVertexComplete()
{
    gxStream& st = gxGetStream();
    st.cursor = 0;
    st.vertices.push_back(st.current);
    // The draw happens on the last expected attribute, not at GXEnd. Closing the stream makes
    // further attribute calls do nothing until the next GXBegin.
    if (st.vertices.size() == st.expected) {
        gxAssemble(gxGet(), st.primitive, st.vertices);
        st.vertices.clear();
        st.open = false;
    }
}

// The attribute the stream expects next, or GX_VA_NULL outside begin and end.
GXAttr gxNextAttr()
{
    gxStream& st = gxGetStream();
    if (!st.open || st.cursor >= st.orderCount)
        return GX_VA_NULL;
    return st.order[st.cursor];
}

void gxAdvance()
{
    gxStream& st = gxGetStream();
    if (++st.cursor >= st.orderCount)
        gxVertexComplete();
}

// Turns a count of fraction bits into a factor: 8 bits give 1 / 256, so a stored 384 reads as 1.5.
// The mask keeps the shift below 32, where it would be undefined.
float gxScale(uint8_t fraction) { return 1.0f / float(1u << (fraction & 31)); }

// Stores n float components for the expected attribute.
void gxStoreFloats(GXAttr attr, const float* values, int n)
{
    gxInVertex& v = gxGetStream().current;
    if (attr == GX_VA_POS) {
        v.pos[0] = values[0];
        v.pos[1] = values[1];
        v.pos[2] = n > 2 ? values[2] : 0.0f;
    } else if (attr == GX_VA_NRM) {
        // Copies three floats whatever n is, so each caller's array must hold three, even for two
        // components.
        std::memcpy(v.nrm, values, sizeof(float) * 3);
    } else if (attr >= GX_VA_TEX0 && attr < GX_VA_MAX_ATTR) {
        v.tex[attr - GX_VA_TEX0][0] = values[0];
        v.tex[attr - GX_VA_TEX0][1] = n > 1 ? values[1] : 0.0f;
    }
}

void gxStoreColour(GXAttr attr, uint32_t rgba)
{
    // A colour sent where another attribute is expected is not stored, but GXColor1u32 still moves
    // the stream on.
    if (attr != GX_VA_CLR0 && attr != GX_VA_CLR1)
        return;
    uint8_t* c = gxGetStream().current.colour[attr - GX_VA_CLR0];
    c[0] = uint8_t(rgba >> 24);
    c[1] = uint8_t(rgba >> 16);
    c[2] = uint8_t(rgba >> 8);
    c[3] = uint8_t(rgba);
}

// Builds the value from single bytes, so the result doesn't depend on the host's byte order: 12 34
// 56 in hex becomes 0x123456.
uint32_t gxReadBigEndian(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// Decodes an indexed attribute from its array in the current format. Array
// data is in host order, converted once at load by its owner.
void gxFetchIndexed(GXAttr attr, uint32_t index)
{
    gxState& s = gxGet();
    gxStream& st = gxGetStream();
    // With no array set, the attribute keeps the current vertex's value; gxIndex still advances,
    // so the stream stays in step.
    const uint8_t* base = s.arrayBase[attr];
    if (!base)
        return;
    const uint8_t* p = base + size_t(index) * s.arrayStride[attr];
    const gxAttrFormat& f = s.format[st.format][attr];
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        // Colour types not handled below come out as opaque white. GX_RGBX8 has its fourth byte
        // replaced by full alpha.
        uint32_t rgba = 0xFFFFFFFFu;
        if (f.type == GX_RGBA8 || f.type == GX_RGBX8)
            rgba = gxReadBigEndian(p, 4) | (f.type == GX_RGBX8 ? 0xFF : 0);
        else if (f.type == GX_RGB8)
            rgba = gxReadBigEndian(p, 3) << 8 | 0xFF;
        gxStoreColour(attr, rgba);
        return;
    }
    int n = attr == GX_VA_POS ? (f.count == GX_POS_XYZ ? 3 : 2) : attr == GX_VA_NRM ? 3 : (f.count == GX_TEX_ST ? 2 : 1);
    float values[3] = {0, 0, 0};
    // Normals ignore the format's fraction and scale by type: 64 is 1.0 in GX_S8 and 16384 is 1.0
    // in GX_S16. Positions and texture coordinates use the fraction, even for floats, where the
    // default case below doesn't apply it.
    float scale = (attr == GX_VA_NRM) ? (f.type == GX_S8 ? 1.0f / 64.0f : f.type == GX_S16 ? 1.0f / 16384.0f : 1.0f)
                                      : gxScale(f.fraction);
    for (int i = 0; i < n; ++i) {
        switch (f.type) {
        case GX_U8: values[i] = float(p[i]) * scale; break;
        case GX_S8: values[i] = float(int8_t(p[i])) * scale; break;
        case GX_U16: {
            uint16_t x;
            // Copied rather than read through a cast pointer, since the array's base and stride
            // needn't be aligned.
            std::memcpy(&x, p + 2 * i, 2);
            values[i] = float(x) * scale;
            break;
        }
        case GX_S16: {
            int16_t x;
            std::memcpy(&x, p + 2 * i, 2);
            values[i] = float(x) * scale;
            break;
        }
        default: std::memcpy(&values[i], p + 4 * i, 4); break;
        }
    }
    gxStoreFloats(attr, values, n);
}

void gxDirectFloats(const float* values, int n)
{
    GXAttr attr = gxNextAttr();
    if (attr == GX_VA_NULL)
        return;
    gxStoreFloats(attr, values, n);
    gxAdvance();
}

void gxDirectInts(const int* values, int n)
{
    GXAttr attr = gxNextAttr();
    if (attr == GX_VA_NULL)
        return;
    const gxAttrFormat& f = gxGet().format[gxGetStream().format][attr];
    // Direct normals count 64 as 1.0, the scale of the bytes GXNormal3s8 takes; other attributes
    // use the fraction of the format given to GXBegin.
    float scale = attr == GX_VA_NRM ? 1.0f / 64.0f : gxScale(f.fraction);
    float values2[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        values2[i] = float(values[i]) * scale;
    gxStoreFloats(attr, values2, n);
    gxAdvance();
}

// Matrix index bytes: the position matrix or a texture matrix.
void gxStoreMatrixIndex(GXAttr attr, uint8_t index)
{
    // The attribute must be below GX_VA_POS, which both callers check; otherwise the texture
    // matrix index would run past its array.
    if (attr == GX_VA_PNMTXIDX)
        gxGetStream().current.posMatrix = index;
    else
        gxGetStream().current.texMatrix[attr - GX_VA_TEX0MTXIDX] = index;
}

// What the index means comes from the stream's next attribute, not from the function called:
// GXNormal1x8 and GXColor1x8 do the same thing here.
void gxIndex(uint32_t index)
{
    GXAttr attr = gxNextAttr();
    if (attr == GX_VA_NULL)
        return;
    if (attr < GX_VA_POS)
        gxStoreMatrixIndex(attr, uint8_t(index));
    else
        gxFetchIndexed(attr, index);
    gxAdvance();
}

}   // namespace

// ------------------------------------------------------------- interface
void GXClearVtxDesc()
{
    gxState& s = gxGet();
    for (GXAttrType& d : s.desc)
        d = GX_NONE;
}

// Takes effect at the next GXBegin, which copies the enabled attributes into its order. A change
// in mid-primitive doesn't alter that order.
void GXSetVtxDesc(GXAttr attr, GXAttrType type)
{
    if (attr < GX_VA_MAX_ATTR)
        gxGet().desc[attr] = type;
}

void GXSetVtxAttrFmt(uint32_t format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t fraction)
{
    if (format < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR)
        gxGet().format[format][attr] = {count, type, fraction};
}

// Keeps only the pointer. Elements are read when their indices arrive, so the array has to stay in
// place until then. Matrix arrays go to a table of their own.
void GXSetArray(uint32_t attr, const void* base, uint8_t stride)
{
    if (attr < GX_VA_MAX_ATTR) {
        gxGet().arrayBase[attr] = static_cast<const uint8_t*>(base);
        gxGet().arrayStride[attr] = stride;
    } else if (attr >= GX_POS_MTX_ARRAY && attr <= GX_TEX_MTX_ARRAY) {
        gxGet().matrixArrayBase[attr - GX_POS_MTX_ARRAY] = static_cast<const uint8_t*>(base);
        gxGet().matrixArrayStride[attr - GX_POS_MTX_ARRAY] = stride;
    }
}

void GXBegin(GXPrimitive primitive, uint32_t format, uint16_t count)
{
    gxState& s = gxGet();
    gxStream& st = gxGetStream();
    st.primitive = primitive;
    st.format = format < GX_MAX_VTXFMT ? format : 0;
    st.expected = count;
    st.orderCount = 0;
    // Attributes are expected in enum order, whatever order GXSetVtxDesc was called in, and the
    // caller has to send them that way.
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a)
        if (s.desc[a] != GX_NONE)
            st.order[st.orderCount++] = GXAttr(a);
    st.cursor = 0;
    st.current = gxInVertex{};
    // A primitive sent without colours gets opaque white; all other attributes start at their
    // gxInVertex defaults.
    std::memset(st.current.colour, 255, sizeof st.current.colour);
    st.vertices.clear();
    st.vertices.reserve(count);
    // With no vertices or no attributes the stream stays closed, and the attribute calls that
    // follow are ignored.
    st.open = count > 0 && st.orderCount > 0;
}

void GXEnd()
{
    gxStream& st = gxGetStream();
    // A stream cut short draws the complete primitives it holds.
    if (st.open && !st.vertices.empty())
        gxAssemble(gxGet(), st.primitive, st.vertices);
    // A vertex only partly sent was never added to the list, so it is dropped here. After a full
    // primitive the list is already empty and nothing is drawn twice.
    st.vertices.clear();
    st.open = false;
}

void gxVertexIndex(uint32_t index) { gxIndex(index); }

void GXMatrixIndex1u8(uint8_t index)
{
    GXAttr attr = gxNextAttr();
    if (attr == GX_VA_NULL)
        return;
    // If the stream expects something other than a matrix index, the value is dropped but that
    // attribute is still passed over.
    if (attr < GX_VA_POS)
        gxStoreMatrixIndex(attr, index);
    gxAdvance();
}

void GXPosition3f32(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    gxDirectFloats(v, 3);
}
void GXPosition2f32(float x, float y)
{
    // The third value is padding for gxStoreFloats, which may copy three; the count of 2 is what
    // sets z to 0.
    const float v[3] = {x, y, 0.0f};
    gxDirectFloats(v, 2);
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z)
{
    const int v[3] = {x, y, z};
    gxDirectInts(v, 3);
}
void GXPosition2s16(int16_t x, int16_t y)
{
    const int v[3] = {x, y, 0};
    gxDirectInts(v, 2);
}
void GXPosition1x16(uint16_t index) { gxIndex(index); }
void GXPosition1x8(uint8_t index) { gxIndex(index); }
void GXNormal3f32(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    gxDirectFloats(v, 3);
}
void GXNormal3s8(int8_t x, int8_t y, int8_t z)
{
    const int v[3] = {x, y, z};
    gxDirectInts(v, 3);
}
void GXNormal1x16(uint16_t index) { gxIndex(index); }
void GXNormal1x8(uint8_t index) { gxIndex(index); }

void GXColor1u32(uint32_t rgba)
{
    GXAttr attr = gxNextAttr();
    if (attr == GX_VA_NULL)
        return;
    gxStoreColour(attr, rgba);
    gxAdvance();
}
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    GXColor1u32(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
}
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) { GXColor4u8(r, g, b, 255); }
void GXColor1x16(uint16_t index) { gxIndex(index); }
void GXColor1x8(uint8_t index) { gxIndex(index); }

void GXTexCoord2f32(float s, float t)
{
    const float v[3] = {s, t, 0.0f};
    gxDirectFloats(v, 2);
}
void GXTexCoord2s16(int16_t s, int16_t t)
{
    const int v[3] = {s, t, 0};
    gxDirectInts(v, 2);
}
void GXTexCoord2u16(uint16_t s, uint16_t t)
{
    // Widened to int before scaling, so coordinates above 32767 stay positive.
    const int v[3] = {s, t, 0};
    gxDirectInts(v, 2);
}
void GXTexCoord1x16(uint16_t index) { gxIndex(index); }
void GXTexCoord1x8(uint8_t index) { gxIndex(index); }
