// The byte layout of an actor file ("ACTR"), big-endian, offsets from the start
// of the image (0 meaning absent). Shared by the loader and the data tools.
#pragma once
#include <cstdint>

// The header.
namespace BActrHeader {
constexpr uint32_t PackageId = 0x00;
constexpr uint32_t Group = 0x04;
constexpr uint32_t SoftSkin = 0x20;      // 100 bytes, read by the soft-skin work
constexpr uint32_t RootNode = 0xA0;
constexpr uint32_t Flags = 0xA4;
constexpr uint32_t Segments = 0xB4;
constexpr uint32_t SegmentCount = 0xB8;
constexpr uint32_t Radius = 0xBC;        // of the sphere about the origin that holds the actor
constexpr uint32_t Bounds = 0xC0;        // min x, max x, min y, max y, min z, max z
constexpr uint32_t BoneCount = 0xD8;
constexpr uint32_t SkinVertexType = 0xD9;
constexpr uint32_t EventText = 0xDC;
constexpr uint32_t SegmentNames = 0xE0;
constexpr uint32_t NodeTable = 0xEC;
constexpr uint32_t NodeCount = 0xF1;
constexpr uint32_t Size = 0x100;
}   // namespace BActrHeader

// A track of three components (position, scale, morph weights): base, key
// count, key used last, step, key offset.
namespace BActrTrack3 {
constexpr uint32_t Base = 0x00;
constexpr uint32_t KeyCount = 0x0C;
constexpr uint32_t Step = 0x10;
constexpr uint32_t Keys = 0x1C;
constexpr uint32_t Size = 0x20;
}   // namespace BActrTrack3

// A rotation track.
namespace BActrTrack4 {
constexpr uint32_t KeyCount = 0x00;
constexpr uint32_t Keys = 0x04;
constexpr uint32_t Base = 0x10;
constexpr uint32_t Step = 0x20;
constexpr uint32_t Size = 0x30;
}   // namespace BActrTrack4

// Key sizes: frame and the components, 16 bits each; morph-weight keys add
// three target bytes and a spare one.
constexpr uint32_t BACTR_KEY3_SIZE = 8;
constexpr uint32_t BACTR_KEY4_SIZE = 10;
constexpr uint32_t BACTR_KEYTARGET3_SIZE = 12;

namespace BActrNode {
constexpr uint32_t Position = 0x00;
constexpr uint32_t Scale = 0x20;
constexpr uint32_t Rotation = 0x40;
constexpr uint32_t Mesh = 0x70;          // mesh record, or a bone's bind matrix
constexpr uint32_t PaletteIndex = 0xB0;  // bones
constexpr uint32_t MeshLinks = 0xF0;     // four offsets
constexpr uint32_t Next = 0x100;
constexpr uint32_t Prev = 0x104;
constexpr uint32_t Parent = 0x108;
constexpr uint32_t FirstChild = 0x10C;
constexpr uint32_t Type = 0x110;
constexpr uint32_t Flags = 0x111;
constexpr uint32_t Crc = 0x114;
constexpr uint32_t Events = 0x118;
constexpr uint32_t EventCount = 0x11C;
constexpr uint32_t Morph = 0x120;
constexpr uint32_t Patch = 0x124;
constexpr uint32_t Index = 0x128;
constexpr uint32_t Owner = 0x12C;
constexpr uint32_t Aux = 0x130;
constexpr uint32_t Size = 0x134;
}   // namespace BActrNode

namespace BActrSegment {
constexpr uint32_t Crc = 0x00;
constexpr uint32_t FirstFrame = 0x04;
constexpr uint32_t LastFrame = 0x08;
constexpr uint32_t FrameTime = 0x0C;
constexpr uint32_t Owner = 0x14;
constexpr uint32_t TypeCrc = 0x18;
constexpr uint32_t VariantIndex = 0x1C;
constexpr uint32_t VariantCount = 0x1D;
constexpr uint32_t Flags = 0x1E;
constexpr uint32_t Name = 0x20;
constexpr uint32_t Size = 0x24;
}   // namespace BActrSegment

// Name and data offsets are relative to the event text area.
namespace BActrEvent {
constexpr uint32_t Frame = 0x00;
constexpr uint32_t Name = 0x04;
constexpr uint32_t Data = 0x08;
constexpr uint32_t Kind = 0x0C;
constexpr uint32_t Size = 0x10;
}   // namespace BActrEvent

namespace BActrMorph {
constexpr uint32_t TargetCount = 0x00;
constexpr uint32_t VertexCount = 0x04;
constexpr uint32_t Flags = 0x08;
constexpr uint32_t LowIndex = 0x10;
constexpr uint32_t HighIndex = 0x14;
constexpr uint32_t Weights = 0x20;       // a three-component track of morph-weight keys
constexpr uint32_t Size = 0x40;
// Then the base records, then each target's offset records, 32 bytes each:
// position (three floats), vertex index (base records), normal (three floats).
constexpr uint32_t Records = 0x40;
constexpr uint32_t RecordSize = 0x20;
constexpr uint32_t RecordVertex = 0x0C;
constexpr uint32_t RecordNormal = 0x10;
}   // namespace BActrMorph

// A frame time whose quotient 1048576 / frame time is 0 cannot be played.
constexpr int32_t BACTR_MAX_FRAMETIME = 1048576;

// A mesh record, at BActrNode::Mesh in the node records of the mesh kinds.
// Offsets are from the start of the image; passes are solid, colour key and
// alpha, whose batches follow one another in the batch table.
namespace BActrMesh {
constexpr uint32_t VertexCount = 0x00;
constexpr uint32_t Vertices = 0x04;       // vertex-buffer meshes: vertices of the actor's vertex type
constexpr uint32_t BatchCount = 0x08;
constexpr uint32_t Batches = 0x0C;
constexpr uint32_t Prims = 0x10;
constexpr uint32_t PassBatches = 0x14;    // three counts
constexpr uint32_t PassFirstPrim = 0x20;  // colour key, alpha
constexpr uint32_t PassStart = 0x28;      // colour key, alpha: first vertex, or first segment
constexpr uint32_t Links = 0x30;          // three offsets
constexpr uint32_t Flags = 0x4C;
constexpr uint32_t Positions = 0x50;      // display-list meshes: three floats a vertex
constexpr uint32_t Normals = 0x54;        // three signed bytes, 64 = 1.0
constexpr uint32_t TexCoords = 0x58;      // two floats
constexpr uint32_t Colours = 0x5C;        // four bytes RGBA, 0 for none
constexpr uint32_t DisplayList = 0x60;
constexpr uint32_t DisplayListSize = 0x64;
constexpr uint32_t Table = 0x68;          // segments (display-list meshes) or texture patches (type 4)
constexpr uint32_t Size = 0x90;
}   // namespace BActrMesh

// Mesh flags.
enum : uint32_t {
    BMESHFLAG_COMPLEX = 0x1,        // some primitive repeats its texture
    BMESHFLAG_NOTEXTURE2 = 0x2,
    BMESHFLAG_NOTEXTURE = 0x4,
    BMESHFLAG_DISPLAYLIST = 0x10,   // from the file; the others are the fix-up's
};

namespace BActrBatch {
constexpr uint32_t PrimCount = 0x0;
constexpr uint32_t Texture1 = 0x4;   // name CRC, 0 for none
constexpr uint32_t Texture2 = 0x8;
constexpr uint32_t Size = 0x10;
}   // namespace BActrBatch

// code + 1, wrap flags (0x1 repeat in S, 0x2 in T), vertex count.
namespace BActrPrim {
constexpr uint32_t Code = 0x0;
constexpr uint32_t Wrap = 0x1;
constexpr uint32_t Count = 0x2;
constexpr uint32_t Size = 0x8;
}   // namespace BActrPrim

// Segment (display-list meshes: offset from the list's start, size) or
// texture-patch (type 4: position of each texture command, 0 for none) entries.
constexpr uint32_t BACTR_MESHTABLE_ENTRY = 8;

// A patch header: the count, then a 64-byte patch record each from 0x10.
namespace BActrPatch {
constexpr uint32_t Count = 0x00;
constexpr uint32_t First = 0x10;
constexpr uint32_t Type = 0x00;
constexpr uint32_t CountU = 0x08;
constexpr uint32_t CountV = 0x0C;
constexpr uint32_t Indices = 0x14;    // 16-bit control-vertex indices, 0 for none
constexpr uint32_t Vertices = 0x18;   // control vertices, 36 bytes each
constexpr uint32_t Degree = 0x28;
constexpr uint32_t Texture = 0x30;    // name CRC
constexpr uint32_t Size = 0x40;
}   // namespace BActrPatch

// The soft-skin record in the header (offsets from the image's start).
namespace BActrSkin {
constexpr uint32_t VertexCount = 0x20;
constexpr uint32_t Vertices = 0x24;        // blended vertices, or the CPU position sources of a display-list skin
constexpr uint32_t BatchCount = 0x28;
constexpr uint32_t Batches = 0x2C;
constexpr uint32_t Prims = 0x30;           // 18 bytes each
constexpr uint32_t PassBatches = 0x34;     // three counts
constexpr uint32_t PassFirstPrim = 0x40;   // colour key, alpha
constexpr uint32_t PassStart = 0x48;       // colour key, alpha
constexpr uint32_t Weights = 0x50;
constexpr uint32_t Flags = 0x52;           // 16 bits
constexpr uint32_t Segments = 0x54;        // display-list skins from here
constexpr uint32_t DisplayList = 0x58;
constexpr uint32_t Positions = 0x60;
constexpr uint32_t Normals = 0x64;
constexpr uint32_t TexCoords = 0x68;
constexpr uint32_t Colours = 0x6C;
constexpr uint32_t PositionCount = 0x70;
constexpr uint32_t NormalCount = 0x74;
constexpr uint32_t Morph = 0x78;
constexpr uint32_t Patch = 0x7C;
constexpr uint32_t NormalSources = 0x80;
}   // namespace BActrSkin

// A soft-skin primitive: code + 1, flags, vertex count, bone count, then the
// palette indices of up to ten bones from 0x08.
namespace BActrSkinPrim {
constexpr uint32_t Code = 0x00;
constexpr uint32_t Flags = 0x01;
constexpr uint32_t Count = 0x02;
constexpr uint32_t BoneCount = 0x04;
constexpr uint32_t Bones = 0x08;
constexpr uint32_t Size = 0x12;
}   // namespace BActrSkinPrim

// CPU source records of a display-list skin: the value (three floats), the
// palette indices from byte 12, the weights (floats) from byte 16. Records of
// a one-weight skin with skin flag 0x10 are 16 bytes, the others 32.
namespace BActrSkinSource {
constexpr uint32_t Bones = 12;
constexpr uint32_t Weights = 16;
constexpr uint32_t Short = 16;
constexpr uint32_t Long = 32;
}   // namespace BActrSkinSource
