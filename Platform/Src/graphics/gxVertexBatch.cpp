// Vertices transformed and lit in batches, one vertex a lane, as many as the
// vector unit holds. Highway compiles this file once for each x86-64 vector
// unit and picks the widest one the processor has when the program runs, as
// for the span functions.
//
// The batch's records are read four values at a time and turned into rows,
// one value of every vertex in each row (four by four transposes in
// registers); the transform, the lighting and the texture-coordinate
// generation run on whole rows, and the rows of results are turned back and
// written into the vertices' records. Every setting is the same for the whole
// batch, so a branch on a setting is taken once; a choice a vertex makes for
// itself (a length of 0, a light behind the surface, a matrix of its own) is
// made in its lane by a select, both sides computed.
//
// Only the attributes the state uses are written, in groups of four: colour
// channel 0, channel 1, then texture coordinates two by two.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Src/graphics/gxVertexBatch.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

#include "Platform/Src/graphics/gxVertex.h"

#ifndef GX_VERTEX_BATCH_ONCE
#define GX_VERTEX_BATCH_ONCE

namespace {

// The records as rows of floats: each is read and written in groups of four.
constexpr size_t GX_IN_FLOATS = sizeof(gxInVertex) / sizeof(float);
constexpr size_t GX_CLIP_FLOATS = sizeof(gxClipVertex) / sizeof(float);
constexpr size_t GX_WINDOW_FLOATS = sizeof(gxRasterVertex) / sizeof(float);
constexpr size_t GX_IN_NORMAL = offsetof(gxInVertex, nrm) / sizeof(float);
constexpr size_t GX_IN_TEX = offsetof(gxInVertex, tex) / sizeof(float);
constexpr size_t GX_IN_MATRICES = offsetof(gxInVertex, posMatrix) / sizeof(float);
static_assert(GX_IN_FLOATS % 4 == 0 && GX_IN_NORMAL == 3 && GX_IN_TEX == 8 && GX_IN_MATRICES == 24,
              "positions and the first normal component, the rest of the normal and the colours, the texture "
              "coordinates and the matrix indices each fill groups of four");
static_assert(offsetof(gxInVertex, colour) == 6 * sizeof(float) && offsetof(gxInVertex, texMatrix) == 97,
              "colour words and matrix index bytes where the batches read them");
static_assert(offsetof(gxClipVertex, attr) == 4 * sizeof(float) && GX_CLIP_FLOATS == 4 + GX_RASTER_ATTRS,
              "a clip-space vertex is its position and attributes, unpadded");
static_assert(offsetof(gxRasterVertex, y) == sizeof(float) && offsetof(gxRasterVertex, invW) == 3 * sizeof(float) &&
                  offsetof(gxRasterVertex, attr) == 4 * sizeof(float) && GX_WINDOW_FLOATS == 4 + GX_RASTER_ATTRS,
              "a window vertex is its position, 1/w and attributes, unpadded");

// What a state asks of the batches.
struct gxBatchUse {
    uint32_t groups;   // bit g: attributes 4g to 4g + 3 are in use
    int texGroups;     // groups of the input texture coordinates read, two coordinates each
    bool ownPosMatrix, ownTexMatrices;
    int32_t posRow;    // the first row of the current position matrix
};

// The first matrix row of a position matrix index; an index whose three rows
// do not fit in the matrix memory (however large) reads matrix 0.
int32_t gxPosRow(uint32_t id) { return id > GX_MATRIX_SLOTS - 3 ? 0 : int32_t(id); }

gxBatchUse gxBatchUseOf(const gxState& s)
{
    gxBatchUse use{};
    for (int ch = 0; ch < s.numChans && ch < 2; ++ch)
        use.groups |= 1u << ch;
    for (int t = 0; t < s.numTexGens; t += 2)
        use.groups |= 1u << (2 + t / 2);
    use.ownPosMatrix = s.desc[GX_VA_PNMTXIDX] != GX_NONE;
    for (int t = 0; t < s.numTexGens; ++t) {
        use.ownTexMatrices = use.ownTexMatrices || s.desc[GX_VA_TEX0MTXIDX + t] != GX_NONE;
        const int n = int(s.texGens[t].source) - int(GX_TG_TEX0);
        if (n >= 0 && n < GX_MAX_TEXCOORD)
            use.texGroups = std::max(use.texGroups, n / 2 + 1);
    }
    use.posRow = gxPosRow(s.currentPosMatrix);
    return use;
}

}   // namespace

#endif   // GX_VERTEX_BATCH_ONCE

HWY_BEFORE_NAMESPACE();
namespace gxVertexSimd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<DF>;

HWY_INLINE VF Splat(float x) { return hn::Set(DF(), x); }
HWY_INLINE VF Zero() { return hn::Zero(DF()); }

// ------------------------------------------------ records to rows and back
// A vector holds four floats of a record in each 128-bit block. Vector j of
// four holds records j, j + 4, j + 8...: a four by four transpose within each
// block then gives rows with the records in lane order, and back.
#if HWY_TARGET != HWY_SCALAR
HWY_INLINE void Transpose(const VF a[4], VF rows[4])
{
    const DF df;
    const hn::Repartition<uint64_t, DF> dq;
    const auto t0 = hn::BitCast(dq, hn::InterleaveLower(df, a[0], a[1]));   // a0[0] a1[0] a0[1] a1[1]
    const auto t1 = hn::BitCast(dq, hn::InterleaveLower(df, a[2], a[3]));
    const auto t2 = hn::BitCast(dq, hn::InterleaveUpper(df, a[0], a[1]));   // a0[2] a1[2] a0[3] a1[3]
    const auto t3 = hn::BitCast(dq, hn::InterleaveUpper(df, a[2], a[3]));
    rows[0] = hn::BitCast(df, hn::InterleaveLower(dq, t0, t1));
    rows[1] = hn::BitCast(df, hn::InterleaveUpper(dq, t0, t1));
    rows[2] = hn::BitCast(df, hn::InterleaveLower(dq, t2, t3));
    rows[3] = hn::BitCast(df, hn::InterleaveUpper(dq, t2, t3));
}

// The four floats at `offset` of records first, first + 4... as the blocks
// of a vector; past the count, the last record again.
template <class D, class Record>
HWY_INLINE hn::Vec<D> LoadBlocks(D d, const Record* records, size_t offset, size_t first, size_t count)
{
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return hn::LoadU(d, reinterpret_cast<const float*>(records + std::min(first, count - 1)) + offset);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, LoadBlocks(dh, records, offset, first + hn::MaxLanes(dh), count),
                           LoadBlocks(dh, records, offset, first, count));
    }
}

// The blocks of a vector into the four floats at `offset` of records first,
// first + 4... below the count.
template <class D, class Record>
HWY_INLINE void StoreBlocks(D d, hn::Vec<D> v, Record* records, size_t offset, size_t first, size_t count)
{
    if constexpr (hn::MaxLanes(D()) <= 4) {
        if (first < count)
            hn::StoreU(v, d, reinterpret_cast<float*>(records + first) + offset);
    } else {
        const hn::Half<D> dh;
        StoreBlocks(dh, hn::LowerHalf(dh, v), records, offset, first, count);
        StoreBlocks(dh, hn::UpperHalf(dh, v), records, offset, first + hn::MaxLanes(dh), count);
    }
}
#endif

// The four floats at `offset` of `count` records as four rows.
template <class Record>
HWY_INLINE void LoadRows(const Record* records, size_t offset, size_t count, VF rows[4])
{
    const DF df;
#if HWY_TARGET == HWY_SCALAR
    (void)count;
    for (int k = 0; k < 4; ++k)
        rows[k] = hn::LoadU(df, reinterpret_cast<const float*>(records) + offset + k);
#else
    VF a[4];
    for (size_t j = 0; j < 4; ++j)
        a[j] = LoadBlocks(df, records, offset, j, count);
    Transpose(a, rows);
#endif
}

// Four rows into the four floats at `offset` of `count` records.
template <class Record>
HWY_INLINE void StoreRows(const VF rows[4], Record* records, size_t offset, size_t count)
{
    const DF df;
#if HWY_TARGET == HWY_SCALAR
    (void)count;
    for (int k = 0; k < 4; ++k)
        hn::StoreU(rows[k], df, reinterpret_cast<float*>(records) + offset + k);
#else
    VF a[4];
    Transpose(rows, a);
    for (size_t j = 0; j < 4; ++j)
        StoreBlocks(df, a[j], records, offset, j, count);
#endif
}

// Byte k of 32-bit words (little-endian, as the host is), as integers and as floats.
HWY_INLINE VI Byte(VF words, int k)
{
    const DU du;
    return hn::BitCast(DI(), hn::And(hn::ShiftRightSame(hn::BitCast(du, words), 8 * k), hn::Set(du, 255u)));
}
HWY_INLINE VF ByteValue(VF words, int k) { return hn::ConvertTo(DF(), Byte(words, k)); }

// ----------------------------------------------------------- arithmetic
// std::fmax(0, v): 0 for a value that is not a number, +0 for -0.
HWY_INLINE VF MaxZero(VF v) { return hn::IfThenElseZero(hn::Gt(v, Zero()), v); }
// std::fmin(1, v): 1 for a value that is not a number.
HWY_INLINE VF MinOne(VF v) { return hn::IfThenElse(hn::Lt(v, Splat(1.0f)), v, Splat(1.0f)); }

HWY_INLINE VF Dot(const VF a[3], const VF b[3])
{
    return hn::Add(hn::Add(hn::Mul(a[0], b[0]), hn::Mul(a[1], b[1])), hn::Mul(a[2], b[2]));
}
HWY_INLINE VF Dot(const VF a[3], const float b[3])
{
    const VF c[3] = {Splat(b[0]), Splat(b[1]), Splat(b[2])};
    return Dot(a, c);
}

// c[0] + c[1] * x + c[2] * x * x
HWY_INLINE VF Polynomial(const float c[3], VF x)
{
    return hn::Add(hn::Add(Splat(c[0]), hn::Mul(Splat(c[1]), x)), hn::Mul(hn::Mul(Splat(c[2]), x), x));
}

// Row r of matrices held as rows of four floats, applied to (in[0] .. in[3]):
// the same matrix for every lane (first row `first`), or each lane its own
// (first rows in `rows`).
struct MatrixRows {
    const float (*table)[4];
    bool perLane;
    int32_t first;
    VI rows;

    HWY_INLINE VF Apply(int r, const VF in[4]) const
    {
        VF m[4];
        if (perLane) {
            const VI at = hn::ShiftLeft<2>(hn::Add(rows, hn::Set(DI(), r)));
            for (int c = 0; c < 4; ++c)
                m[c] = hn::GatherIndex(DF(), &table[0][0], hn::Add(at, hn::Set(DI(), c)));
        } else {
            for (int c = 0; c < 4; ++c)
                m[c] = Splat(table[first + r][c]);
        }
        return hn::Add(hn::Add(hn::Add(hn::Mul(m[0], in[0]), hn::Mul(m[1], in[1])), hn::Mul(m[2], in[2])),
                       hn::Mul(m[3], in[3]));
    }
};

// A batch's vertices as rows: the inputs, and clip-space or window results.
struct InRows {
    VF pos[4], nrm[4];   // (x, y, z, 1) and (x, y, z, 0)
    VF colour[2][4];
    VF tex[GX_MAX_TEXCOORD][2];
    VI posRow;
    VI texMatrix[GX_MAX_TEXCOORD];
};
struct OutRows {
    VF position[4];   // clip x, y, z, w; or window x, y, z, 1/w
    VF attr[GX_RASTER_ATTRS];
};

HWY_INLINE void LoadInputs(const gxBatchUse& use, const gxInVertex* in, size_t count, InRows& v)
{
    VF group[4];
    LoadRows(in, 0, count, group);
    for (int k = 0; k < 3; ++k)
        v.pos[k] = group[k];
    v.pos[3] = Splat(1.0f);
    v.nrm[0] = group[3];
    LoadRows(in, GX_IN_NORMAL + 1, count, group);
    v.nrm[1] = group[0];
    v.nrm[2] = group[1];
    v.nrm[3] = Zero();
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 4; ++k)
            v.colour[ch][k] = ByteValue(group[2 + ch], k);
    for (int g = 0; g < use.texGroups; ++g) {
        LoadRows(in, GX_IN_TEX + 4 * size_t(g), count, group);
        for (int k = 0; k < 4; ++k)
            v.tex[2 * g + k / 2][k % 2] = group[k];
    }
    if (use.ownPosMatrix || use.ownTexMatrices) {
        // Bytes 0..8 of the matrix words: the position matrix, then the eight texture matrices.
        LoadRows(in, GX_IN_MATRICES, count, group);
        const DI di;
        const VI id = Byte(group[0], 0);
        v.posRow = use.ownPosMatrix ? hn::IfThenElseZero(hn::Lt(id, hn::Set(di, GX_MATRIX_SLOTS - 2)), id)
                                    : hn::Set(di, use.posRow);
        for (int t = 0; t < GX_MAX_TEXCOORD; ++t)
            v.texMatrix[t] = Byte(group[(t + 1) / 4], (t + 1) % 4);
    } else {
        v.posRow = hn::Set(DI(), use.posRow);
    }
}

// -------------------------------------------------------------- lighting
// Angular over distance term; a distance term of 0 or less leaves the
// angular one alone.
HWY_INLINE VF Attenuate(const float angular[3], VF a, const float distance[3], VF d)
{
    const VF numerator = MaxZero(Polynomial(angular, a));
    const VF denominator = Polynomial(distance, d);
    return hn::IfThenElse(hn::Gt(denominator, Zero()), hn::Div(numerator, denominator), numerator);
}

// What one light adds to a channel: its colour times this factor.
HWY_INLINE VF LightFactor(const GXLightObj& light, const gxChannel& c, const VF eye[3], const VF normal[3])
{
    VF toLight[3];
    for (int k = 0; k < 3; ++k)
        toLight[k] = hn::Sub(Splat(light.position[k]), eye[k]);
    const VF d = hn::Sqrt(Dot(toLight, toLight));
    const MF away = hn::Gt(d, Zero());
    for (int k = 0; k < 3; ++k)
        toLight[k] = hn::IfThenElse(away, hn::Div(toLight[k], d), toLight[k]);
    const VF nDotL = Dot(normal, toLight);
    VF diffuse = Splat(1.0f);
    if (c.diffuse == GX_DF_SIGN)
        diffuse = nDotL;
    else if (c.diffuse == GX_DF_CLAMP)
        diffuse = MaxZero(nDotL);
    switch (c.attenuation) {
    case GX_AF_SPOT: {
        const VF fromLight[3] = {hn::Neg(toLight[0]), hn::Neg(toLight[1]), hn::Neg(toLight[2])};
        return hn::Mul(diffuse, Attenuate(light.angular, Dot(fromLight, light.direction), light.distance, d));
    }
    case GX_AF_SPEC: {
        const VF x = MaxZero(Dot(normal, light.direction));
        const VF lit = hn::Mul(diffuse, Attenuate(light.angular, x, light.distance, x));
        return hn::IfThenZeroElse(hn::Le(nDotL, Zero()), lit);
    }
    default: return diffuse;
    }
}

// The factors of a channel half's lights, bit i of `known` saying light i's
// is in factors[i] already (the other half of the channel, lighting alike).
struct LightFactors {
    VF factors[GX_MAX_LIGHT];
    uint32_t known;
};

// One channel half: components [first, first + count) of the vertex colour.
HWY_INLINE void LightChannel(const gxState& s, const gxChannel& c, const VF vertex[4], int first, int count,
                             const VF eye[3], const VF normal[3], LightFactors& lights, VF out[4])
{
    VF sum[4];
    for (int k = first; k < first + count; ++k)
        sum[k] = c.ambientSource == GX_SRC_VTX ? hn::Div(vertex[k], Splat(255.0f))
                                               : Splat(float((&c.ambient.r)[k]) / 255.0f);
    for (int i = 0; c.lighting && i < GX_MAX_LIGHT; ++i) {
        if (!(c.lightMask & (1u << i)))
            continue;
        const GXLightObj& light = s.lights[i];
        if (!(lights.known & (1u << i)))
            lights.factors[i] = LightFactor(light, c, eye, normal);
        lights.known |= 1u << i;
        for (int k = first; k < first + count; ++k)
            sum[k] = hn::Add(sum[k], hn::Mul(Splat(float((&light.colour.r)[k]) / 255.0f), lights.factors[i]));
    }
    for (int k = first; k < first + count; ++k) {
        const VF material = c.materialSource == GX_SRC_VTX ? vertex[k] : Splat(float((&c.material.r)[k]));
        out[k] = c.lighting ? hn::Mul(material, MinOne(MaxZero(sum[k]))) : material;
    }
}

// Colour channel ch, lit in eye space.
HWY_INLINE void LightVertices(const gxState& s, int ch, const VF vertex[4], const VF eye[3], const VF normal[3],
                              VF out[4])
{
    const gxChannel& colour = s.channels[GX_COLOR0 + ch];
    const gxChannel& alpha = s.channels[GX_ALPHA0 + ch];
    LightFactors lights;
    lights.known = 0;
    LightChannel(s, colour, vertex, 0, 3, eye, normal, lights, out);
    if (alpha.diffuse != colour.diffuse || alpha.attenuation != colour.attenuation)
        lights.known = 0;
    LightChannel(s, alpha, vertex, 3, 1, eye, normal, lights, out);
}

// ------------------------------------------- texture-coordinate generation
// Texture coordinate `coord` from its generator: a source through the texture
// matrix, normalised and through the post-transform matrix for a dual
// generator, divided by q. `lit` holds the lit colour channels in use.
HWY_INLINE void GenerateTexCoord(const gxState& s, int coord, const InRows& in, const VF lit[8], VF st[2])
{
    const gxTexGen& g = s.texGens[coord];
    // Positions and normals are (x, y, z, 1); texture coordinates (s, t, 1, 1).
    VF source[4] = {Zero(), Zero(), Splat(1.0f), Splat(1.0f)};
    switch (g.source) {
    case GX_TG_POS: source[0] = in.pos[0], source[1] = in.pos[1], source[2] = in.pos[2]; break;
    case GX_TG_NRM: source[0] = in.nrm[0], source[1] = in.nrm[1], source[2] = in.nrm[2]; break;
    case GX_TG_COLOR0:
    case GX_TG_COLOR1: {
        // A channel not in use is 0.
        const int ch = g.source == GX_TG_COLOR0 ? 0 : 1;
        if (ch < s.numChans) {
            source[0] = hn::Div(lit[4 * ch], Splat(255.0f));
            source[1] = hn::Div(lit[4 * ch + 1], Splat(255.0f));
        }
        break;
    }
    default: {
        const int n = int(g.source) - int(GX_TG_TEX0);
        if (n >= 0 && n < GX_MAX_TEXCOORD) {
            source[0] = in.tex[n][0];
            source[1] = in.tex[n][1];
        }
        break;
    }
    }

    // A matrix outside the texture matrices (the identity among them) leaves
    // the source as it is.
    VF stq[3] = {source[0], source[1], Splat(1.0f)};
    if (g.type != GX_TG_SRTG) {
        const int rows = g.type == GX_TG_MTX3x4 ? 3 : 2;
        if (s.desc[GX_VA_TEX0MTXIDX + coord] == GX_NONE) {
            if (g.matrix >= GX_TEXMTX0 && g.matrix < GX_IDENTITY) {
                const MatrixRows m{s.texMatrices, false, int32_t(g.matrix - GX_TEXMTX0), hn::Zero(DI())};
                for (int r = 0; r < rows; ++r)
                    stq[r] = m.Apply(r, source);
            }
        } else {
            const DI di;
            const VI matrix = in.texMatrix[coord];
            const auto inRange = hn::AndNot(hn::Lt(matrix, hn::Set(di, int32_t(GX_TEXMTX0))),
                                            hn::Lt(matrix, hn::Set(di, int32_t(GX_IDENTITY))));
            const MatrixRows m{s.texMatrices, true, 0,
                               hn::IfThenElseZero(inRange, hn::Sub(matrix, hn::Set(di, int32_t(GX_TEXMTX0))))};
            const MF apply = hn::RebindMask(DF(), inRange);
            for (int r = 0; r < rows; ++r)
                stq[r] = hn::IfThenElse(apply, m.Apply(r, source), stq[r]);
        }
    }
    if (g.normalize) {
        const VF length = hn::Sqrt(Dot(stq, stq));
        const MF positive = hn::Gt(length, Zero());
        for (VF& c : stq)
            c = hn::IfThenElse(positive, hn::Div(c, length), c);
    }
    if (g.postMatrix >= GX_PTTEXMTX0 && g.postMatrix < GX_PTIDENTITY) {
        const VF post[4] = {stq[0], stq[1], stq[2], Splat(1.0f)};
        const MatrixRows m{s.postMatrices, false, int32_t(g.postMatrix - GX_PTTEXMTX0), hn::Zero(DI())};
        for (int r = 0; r < 3; ++r)
            stq[r] = m.Apply(r, post);
    }
    const VF q = hn::IfThenElse(hn::Eq(stq[2], Zero()), Splat(1.0f), stq[2]);
    st[0] = hn::Div(stq[0], q);
    st[1] = hn::Div(stq[1], q);
}

// ------------------------------------------------------------- transform
HWY_INLINE void Transform(const gxState& s, const gxBatchUse& use, const InRows& in, OutRows& out)
{
    const MatrixRows posMatrix{s.posMatrices, use.ownPosMatrix, use.posRow, in.posRow};
    const MatrixRows nrmMatrix{s.nrmMatrices, use.ownPosMatrix, use.posRow, in.posRow};
    VF eye[3];
    for (int r = 0; r < 3; ++r)
        eye[r] = posMatrix.Apply(r, in.pos);

    const float* p = s.projection;
    VF* c = out.position;
    if (s.projectionType == GX_PERSPECTIVE) {
        c[0] = hn::Add(hn::Mul(Splat(p[0]), eye[0]), hn::Mul(Splat(p[1]), eye[2]));
        c[1] = hn::Add(hn::Mul(Splat(p[2]), eye[1]), hn::Mul(Splat(p[3]), eye[2]));
        c[2] = hn::Add(hn::Mul(Splat(p[4]), eye[2]), Splat(p[5]));
        c[3] = hn::Neg(eye[2]);
    } else {
        c[0] = hn::Add(hn::Mul(Splat(p[0]), eye[0]), Splat(p[1]));
        c[1] = hn::Add(hn::Mul(Splat(p[2]), eye[1]), Splat(p[3]));
        c[2] = hn::Add(hn::Mul(Splat(p[4]), eye[2]), Splat(p[5]));
        c[3] = Splat(1.0f);
    }

    // Colour channels 0 and 1, lit in eye space with the normal through the
    // normal matrix of the same index.
    if (s.numChans > 0) {
        VF normal[3];
        for (int r = 0; r < 3; ++r)
            normal[r] = nrmMatrix.Apply(r, in.nrm);
        for (int ch = 0; ch < 2 && ch < s.numChans; ++ch)
            LightVertices(s, ch, in.colour[ch], eye, normal, out.attr + 4 * ch);
    }
    for (int t = 0; t < s.numTexGens; ++t)
        GenerateTexCoord(s, t, in, out.attr, out.attr + 8 + 2 * t);
    // The coordinate beside the last one, in its group, is 0.
    if (s.numTexGens % 2 == 1)
        out.attr[8 + 2 * s.numTexGens] = out.attr[8 + 2 * s.numTexGens + 1] = Zero();
}

// Clip-space rows divided by w and placed in the viewport.
HWY_INLINE void ToWindow(const gxState& s, uint32_t groups, const OutRows& clip, OutRows& window)
{
    const VF invW = hn::Div(Splat(1.0f), clip.position[3]);
    const float* vp = s.viewport;
    const float halfW = vp[2] * 0.5f;
    const float halfH = vp[3] * 0.5f;
    window.position[0] = hn::Add(Splat(vp[0] + halfW), hn::Mul(hn::Mul(clip.position[0], invW), Splat(halfW)));
    window.position[1] = hn::Sub(Splat(vp[1] + halfH), hn::Mul(hn::Mul(clip.position[1], invW), Splat(halfH)));
    window.position[2] = hn::Add(Splat(vp[5]), hn::Mul(hn::Mul(clip.position[2], invW), Splat(vp[5] - vp[4])));
    window.position[3] = invW;
    for (int g = 0; g < GX_RASTER_ATTRS / 4; ++g)
        if (groups & (1u << g))
            for (int k = 4 * g; k < 4 * g + 4; ++k)
                window.attr[k] = hn::Mul(clip.attr[k], invW);
}

// The position and the groups of attributes in use into `count` records.
template <class Record>
HWY_INLINE void StoreVertices(uint32_t groups, const OutRows& v, Record* out, size_t count)
{
    StoreRows(v.position, out, 0, count);
    for (int g = 0; g < GX_RASTER_ATTRS / 4; ++g)
        if (groups & (1u << g))
            StoreRows(v.attr + 4 * g, out, 4 + 4 * size_t(g), count);
}

void TransformVertices(const gxState& s, const gxInVertex* in, size_t n, gxClipVertex* clip,
                       gxRasterVertex* window)
{
    const size_t lanes = hn::Lanes(DF());
    const gxBatchUse use = gxBatchUseOf(s);
    for (size_t i = 0; i < n; i += lanes) {
        const size_t count = std::min(lanes, n - i);
        InRows rows;
        LoadInputs(use, in + i, count, rows);
        OutRows clipRows, windowRows;
        Transform(s, use, rows, clipRows);
        StoreVertices(use.groups, clipRows, clip + i, count);
        ToWindow(s, use.groups, clipRows, windowRows);
        StoreVertices(use.groups, windowRows, window + i, count);
    }
}

void WindowVertices(const gxState& s, const gxClipVertex* in, size_t n, gxRasterVertex* out)
{
    const size_t lanes = hn::Lanes(DF());
    const uint32_t groups = gxBatchUseOf(s).groups;
    for (size_t i = 0; i < n; i += lanes) {
        const size_t count = std::min(lanes, n - i);
        OutRows clipRows, windowRows;
        LoadRows(in + i, 0, count, clipRows.position);
        for (int g = 0; g < GX_RASTER_ATTRS / 4; ++g)
            if (groups & (1u << g))
                LoadRows(in + i, 4 + 4 * size_t(g), count, clipRows.attr + 4 * g);
        ToWindow(s, groups, clipRows, windowRows);
        StoreVertices(groups, windowRows, out + i, count);
    }
}

}   // namespace HWY_NAMESPACE
}   // namespace gxVertexSimd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace gxVertexSimd {
HWY_EXPORT(TransformVertices);
HWY_EXPORT(WindowVertices);
}   // namespace gxVertexSimd

void gxTransformVertices(const gxState& s, const gxInVertex* in, size_t n, gxClipVertex* clip,
                         gxRasterVertex* window)
{
    HWY_DYNAMIC_DISPATCH(gxVertexSimd::TransformVertices)(s, in, n, clip, window);
}

void gxWindowVertices(const gxState& s, const gxClipVertex* in, size_t n, gxRasterVertex* out)
{
    HWY_DYNAMIC_DISPATCH(gxVertexSimd::WindowVertices)(s, in, n, out);
}
#endif
