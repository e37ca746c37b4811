// Helpers the actor writers share: texture name CRCs, byte normals and the
// hardware's primitive commands.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/plGraphics.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

inline const GXPrimitive actrHardwarePrimitive[BDPRIMTYPE_QUADLIST + 1] = {
    GX_POINTS, GX_LINES, GX_LINESTRIP, GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS};

// The CRC a package finds a texture by; 0 for none.
inline uint32_t actrTextureCrc(const std::string& name)
{
    if (!bCRCtable[1])
        bBuildCRCTable();
    return name.empty() ? 0 : bkStringCRC(name.c_str(), 0);
}

// A normal component as a byte, 64 = 1.0.
inline int8_t actrNormalByte(float n) { return int8_t(std::clamp(std::lround(n * 64.0f), -128L, 127L)); }

// A batch-table entry: its primitive count and its two textures' CRCs.
inline void actrWriteBatch(BigEndianWriter* out, uint32_t prims, const std::string textures[2])
{
    out->u32(prims);
    out->u32(actrTextureCrc(textures[0]));
    out->u32(actrTextureCrc(textures[1]));
    out->u32(0);
}
