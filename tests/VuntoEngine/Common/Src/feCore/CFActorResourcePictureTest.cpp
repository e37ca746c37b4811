// Actor resources drawn through their passes and compared with stored
// pictures (every channel within 2), with a few pixels worked out by hand:
// a lightmapped square (its texture times the lightmap, doubled and
// clamped) and a square faded through the alpha pass.
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "feActorPictureEnv.h"
#include "texture/texture.h"

namespace {

struct ActorPictures : feActorPictureEnv {
    // A texture of four quarters (top left, top right, bottom left, bottom right).
    static GcpEntry Quarters(const std::string& name, const uint32_t (&rgba)[4])
    {
        TexSource source;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        TexImage image{8, 8, {}};
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                for (int k = 0; k < 4; k++)
                    image.rgba.push_back(uint8_t(rgba[(y / 4) * 2 + x / 4] >> (24 - 8 * k)));
        source.frames.push_back(image);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(texBuild(source, &file, &error)) << error;
        return GcpEntry{name, {bFourCC("TEXR")}, file};
    }

    // A square of side 40 with the textures, in the pass, two texture coordinates a vertex.
    static ActrSource TexturedSquare(const char* texture1, const char* texture2, uint32_t flags, int pass)
    {
        static const uint8_t white[4] = {128, 128, 128, 128};
        ActrSource source = Model(20.0f, flags, pass);
        ActrBatch& batch = source.nodes[1].mesh.passes[pass][0];
        batch.texture[0] = texture1;
        batch.texture[1] = texture2 ? texture2 : "";
        source.nodes[1].mesh.vertices = Square(20.0f, white).vertices;
        source.vertexType = texture2 ? BVERTTYPE_DUAL : BVERTTYPE_SINGLE;
        return source;
    }

    CFActorResource* Placed(const char* actor)
    {
        auto* resource = Register(Make<CFActorResource>(actor, 4, FACTOR_OWNTRANSFORM));
        Load("actors");
        resource->fTransform->SetPosition(0.0f, 0.0f, 100.0f);
        Frame(resource);
        return resource;
    }

    static void ClearScreen() { bdClear(0x20, 0x20, 0x28, 128, 1.0f, 0, 0x1F); }

    static uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    static void ExpectPixel(int x, int y, uint32_t rgb, int tolerance, const char* what)
    {
        const uint32_t found = Pixel(x, y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(found >> shift & 0xFF), int(rgb >> shift & 0xFF), tolerance)
                << what << std::hex << ": found " << found << ", expected " << rgb;
    }
};

TEST_F(ActorPictures, ALightmappedActorIsItsTextureTimesTheLightmapDoubled)
{
    AddPackage("actors", {Quarters("base.tex", {0xC86432FF, 0xC86432FF, 0xC86432FF, 0xC86432FF}),
                          Quarters("light.tex", {0xFFFFFFFF, 0x404040FF, 0x808080FF, 0x000000FF}),
                          Actor("lit.act", TexturedSquare("base.tex", "light.tex", BACTORFLAG_LIGHTMAPPED, 0))});
    Publish(PackageSource::Loose);
    CFActorResource* lit = Placed("lit.act");
    ASSERT_NE(lit->fInstance, nullptr);
    EXPECT_TRUE(lit->fInstance->actor->flags & BACTORFLAG_LIGHTMAPPED);
    ClearScreen();
    lit->RenderSolidPass();
    lit->RenderCKeyPass();
    lit->RenderAlphaPass();
    EXPECT_EQ(bRenderState.textureStages, 1) << "the lightmap set-up is undone";
    // The square spans 40 units at 100 ahead in a 60-degree view: about +-89
    // pixels about the centre (256, 224). Texture (200, 100, 50) times the
    // lightmap's quarter, doubled and clamped.
    ExpectPixel(256 - 45, 224 - 45, 0xFFC864, 4, "top left, lightmap white: doubled, red clamped");
    ExpectPixel(256 + 45, 224 - 45, 0x643219, 4, "top right, lightmap a quarter: halved");
    ExpectPixel(256 - 45, 224 + 45, 0xC96533, 4, "bottom left, lightmap a half: as it is");
    ExpectPixel(256 + 45, 224 + 45, 0x000000, 4, "bottom right, lightmap black");
    ExpectPixel(20, 20, 0x202028, 4, "the cleared background");
    bCheckPicture("actors/lightmapped.png", 2);
}

TEST_F(ActorPictures, AFadedActorIsDrawnWholeThroughTheAlphaPass)
{
    AddPackage("actors", {Quarters("green.tex", {0x00C800FF, 0x00C800FF, 0x00C800FF, 0x00C800FF}),
                          Actor("faded.act", TexturedSquare("green.tex", nullptr, BACTORFLAG_FADEDALPHA, 0))});
    Publish(PackageSource::Loose);
    CFActorResource* faded = Placed("faded.act");
    faded->SetActorAlpha(0.5f);
    ClearScreen();
    faded->RenderSolidPass();
    faded->RenderCKeyPass();
    faded->RenderAlphaPass();
    // Alpha 63 of 127 over the background (32, 32, 40): 0.496 x (0, 200, 0) + 0.504 x background.
    ExpectPixel(256, 224, 0x107314, 4, "half of the green over the background");
    ExpectPixel(20, 20, 0x202028, 4, "the cleared background");
    bCheckPicture("actors/faded.png", 2);
}

}   // namespace
