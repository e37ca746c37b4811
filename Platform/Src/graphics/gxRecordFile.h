// The draw recorder's file (gxRecord.h), shared by its writer (gxRecord.cpp)
// and its reader (gxReplay.cpp). In host byte order (a debug file of this
// program, read back by the same build): the magic "GXRECRD1", the frame
// number, the end checksum; the start EFB's colours and depths as runs of
// equal words; the textures (level-0 size, level count, texels); the draws,
// each its state (one list of fields, gxVisitState, both writes and reads it)
// followed by its shapes.
#pragma once
#include <cstring>
#include <vector>

#include "Platform/Src/graphics/gxState.h"

constexpr char GX_RECORD_MAGIC[8] = {'G', 'X', 'R', 'E', 'C', 'R', 'D', '1'};
constexpr size_t GX_EFB_PIXELS = size_t(GX_EFB_WIDTH) * GX_EFB_HEIGHT;

// Appends values to a byte vector.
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
    io.Flag(s.colourUpdate), io.Flag(s.alphaUpdate), io.Flag(s.dstAlphaOn), io.Value(s.dstAlpha);
    io.Value(s.pixelFormat);
    io.Value(s.scissor), io.Value(s.cull);
    maps();
}

// The sampler's fields of a texture object; the texels come from the recording.
template <class Io, class Object>
void gxVisitObject(Io& io, Object& o)
{
    io.Value(o.wrapS), io.Value(o.wrapT), io.Value(o.minFilter), io.Value(o.magFilter);
    io.Value(o.minLod), io.Value(o.maxLod), io.Value(o.lodBias);
}

// The attributes a vertex carries for the state: the planes of its layout.
inline gxTriangle gxLayoutOf(int numChans, int numTexGens)
{
    gxTriangle layout;
    gxPlaneLayout(numChans, numTexGens, layout);
    return layout;
}
