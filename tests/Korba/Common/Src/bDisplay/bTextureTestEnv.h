// Textures, splash screens and light matrices built with the texture tool,
// packed into a package held in memory and loaded through the registry, on an
// open display; frames compared with stored pictures.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "bDisplay/bLightMatrix.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"
#include "bPictureCheck.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "../bKernel/bMemoryPackage.h"
#include "texture/texture.h"

class TextureTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
    }

    void TearDown() override
    {
        if (package)
            bkClosePackage(package);
        DisplayTest::TearDown();
    }

    struct Entry {
        std::string name;
        const char* type;
        std::vector<uint8_t> file;
    };

    // Packs the entries into a package held in memory and loads them all.
    void LoadPackage(const std::vector<Entry>& entries)
    {
        std::vector<MemoryPackageEntry> packed;
        for (const Entry& e : entries)
            packed.push_back({e.name, e.type, e.file});
        package = OpenMemoryPackage(packed, 0x7E00, "textures.gcp");
        ASSERT_NE(package, nullptr);
    }

    _TBTexture* Texture(const char* name)
    {
        return bkFindTextureByCRC(bkStringCRC(name, 0), package ? package->packageId : 0, BRESOURCEGROUP_ANY, 0);
    }

    static std::vector<uint8_t> Build(const TexSource& source)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(texBuild(source, &file, &error)) << error;
        return file;
    }

    static TexSource Source(int format, std::vector<TexImage> frames, int mipLevels = 1)
    {
        TexSource source;
        source.format = format;
        source.frames = std::move(frames);
        source.mipLevels = mipLevels;
        return source;
    }

    // A picture of one colour (red << 24 | green << 16 | blue << 8 | alpha).
    static TexImage Solid(int width, int height, uint32_t rgba)
    {
        TexImage image{width, height, {}};
        for (int i = 0; i < width * height; ++i)
            for (int k = 0; k < 4; ++k)
                image.rgba.push_back(uint8_t(rgba >> (24 - 8 * k)));
        return image;
    }

    // Red rising to the right, green downwards, a blue checker and alpha
    // rising along the diagonal.
    static TexImage Pattern(int size)
    {
        TexImage image{size, size, {}};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                image.rgba.push_back(uint8_t(x * 255 / (size - 1)));
                image.rgba.push_back(uint8_t(y * 255 / (size - 1)));
                image.rgba.push_back(((x / 4 + y / 4) & 1) ? 255 : 40);
                image.rgba.push_back(uint8_t(std::min(255, 64 + (x + y) * 255 / (size - 1))));
            }
        return image;
    }

    // A textured rectangle in orthographic pixels from the screen centre
    // (y up), vertex colour 128 (full intensity).
    static void Quad(float x0, float y0, float x1, float y1, float u1 = 1.0f, float v1 = 1.0f)
    {
        auto vertex = [](float x, float y, float u, float v) {
            return _TBPrimVertex{{x, y, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, u, v};
        };
        _TBPrimVertex strip[4] = {vertex(x0, y1, 0, 0), vertex(x0, y0, 0, v1), vertex(x1, y1, u1, 0),
                                  vertex(x1, y0, u1, v1)};
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
    }

    // The EFB pixel at screen (x, y) from the top left, red << 24 | green <<
    // 16 | blue << 8 | alpha.
    static uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    // Compares the EFB with a stored picture under tests/data/texture.
    static void CheckPicture(const char* name, int tolerance = 2) { bCheckPicture(std::string("texture/") + name, tolerance); }

    _TBPackageIndex* package = nullptr;
};
