// The drawn nodes' fixture.
#include "frEffectTestEnv.h"

#include <cstring>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "gcpack/gcpack.h"
#include "texture/texture.h"

// Extends the room fixture with what drawn nodes need: a 512 by 448 display with a vertex buffer,
// a camera, and packages of plain-coloured textures built in memory. A test loads textures, places
// the camera with LookFrom, draws through Frame and checks the triangle count or single pixels.
// The base fixture is started first and stopped last, so everything made here lives within it.
// Packages stay open until TearDown.
void EffectWorldTest::StartKernel()
{
    RoomWorldTest::StartKernel();
    feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
    feSystem->fDisplayWidth = 512;
    feSystem->fDisplayHeight = 448;
    feSystem->fHalfWidth = 256.0f;
    feSystem->fHalfHeight = 224.0f;
    feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, 4096);
}

void EffectWorldTest::StopKernel()
{
    // The buffer belongs to feSystem, so it is destroyed while that still exists.
    feSystem->f3DVertexBuffer.Destroy();
    delete feSystem;
    feSystem = nullptr;
    RoomWorldTest::StopKernel();
}

void EffectWorldTest::SetUp()
{
    RoomWorldTest::SetUp();
    camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
}

void EffectWorldTest::TearDown()
{
    // The global is cleared before the release so that it does not point at a freed camera.
    fCurrentCamera = nullptr;
    camera->Release();
    for (_TBPackageIndex* package : packages)
        bkClosePackage(package);
    packages.clear();
    RoomWorldTest::TearDown();
}

void EffectWorldTest::LookFrom(float x, float y, float z, float tx, float ty, float tz)
{
    Look(x, y, z, tx, ty, tz);
    const float eye[4] = {x, y, z, 1.0f}, target[4] = {tx, ty, tz, 1.0f};
    // The view set by Look and the camera get the same eye and target, so code that reads either
    // one sees the same scene.
    camera->GetTransform()->SetLookAt(eye, target, 0.0f);
    fCurrentCamera = camera;
}

_TBPackageIndex* EffectWorldTest::Textures(const std::vector<std::pair<std::string, uint32_t>>& textures)
{
    GcpPackage built;
    // Each open package gets its own id, 0x7E10 and then 0x7E11, because Texture looks names up by
    // package id.
    built.packageId = uint16_t(0x7E10 + packages.size());
    built.blockSize = 32;
    uint32_t tag = 0;
    EXPECT_TRUE(gcpParseTag("TEXR", &tag));
    std::string error;
    for (const auto& [name, colour] : textures) {
        TexSource source;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        TexImage image{4, 4, {}};
        for (int texel = 0; texel < 16; ++texel)
            for (int shift = 24; shift >= 0; shift -= 8)
                image.rgba.push_back(uint8_t(colour >> shift));
        source.frames.push_back(image);
        built.entries.push_back({name, {tag}, {}});
        EXPECT_TRUE(texBuild(source, &built.entries.back().data, &error)) << error;
    }
    std::vector<uint8_t> file;
    EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
    // The package is used in place, so the bytes move to a heap block that outlives the local
    // vector.
    auto* bytes = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
    std::memcpy(bytes, file.data(), file.size());
    _TBPackageIndex* package = bFixupPackage(bytes, uint32_t(file.size()), 0, "effects.gcp");
    EXPECT_NE(package, nullptr);
    bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
    packages.push_back(package);
    return package;
}

_TBTexture* EffectWorldTest::Texture(_TBPackageIndex* package, const std::string& name)
{
    return bkFindTextureByCRC(bkStringLwrCRC(name.c_str(), 0), package->packageId, BRESOURCEGROUP_ANY, 0);
}

uint64_t EffectWorldTest::Frame(void (*draw)(void*), void* data)
{
    feSystem->f3DVertexBuffer.Flip();
    bdBeginScene();
    bdClear(16, 32, 48, 255, 1.0f, 0, 0x1F);
    // Read after the clear, so the difference covers what draw and the end of the scene add.
    const uint64_t before = plGXGetCounters().triangles;
    draw(data);
    bdEndScene();
    return plGXGetCounters().triangles - before;
}

uint32_t EffectWorldTest::Pixel(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    // Packed in the order Textures takes its colours, so the two can be compared directly.
    return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
}

CFWorldNode* EffectWorldTest::ParseOne(const WsNodeRecord& record)
{
    EXPECT_EQ(Parse(OneSectorWorld({record})), 1);
    return Node(record.name.c_str());
}
