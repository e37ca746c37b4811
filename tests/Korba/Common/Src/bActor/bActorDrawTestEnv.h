// Actors with meshes and their textures in one package held in memory, on
// the standard display with a perspective view from the origin along +z;
// mesh builders, a trace of every primitive draw with the states it was
// drawn in, and pictures.
#pragma once
#include <cmath>
#include <functional>

#include "../bDisplay/bPictureCheck.h"
#include "bActor/bActorShader.h"
#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bActorTestEnv.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsVector.h"
#include "Platform/plDisplayList.h"
#include "texture/texture.h"

class ActorDrawTest : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        plVideoSetTvFormat(VI_NTSC);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        bdSetViewIdentity();
        bdSetupView();
        log.clear();
    }

    void BeforeHeapCheck() override
    {
        bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
        for (_TBLightsource* light : lights)
            baDeleteLight(light);
        if (bDisplayInfo.flags & BDISPLAYFLAG_OPEN)
            bdCloseDisplay();
    }

    struct Texture {
        std::string name;
        TexSource source;
    };

    // A picture of one colour (red << 24 | green << 16 | blue << 8 | alpha),
    // as an RGBA8 texture.
    static Texture Solid(const std::string& name, uint32_t rgba, int size = 8, int frames = 1)
    {
        TexSource source;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        for (int f = 0; f < frames; f++) {
            TexImage image{size, size, {}};
            for (int i = 0; i < size * size; i++)
                for (int k = 0; k < 4; k++)
                    image.rgba.push_back(uint8_t(rgba >> (24 - 8 * k)));
            source.frames.push_back(image);
        }
        return {name, source};
    }

    // Packs the textures and the actor into a package held in memory (a new
    // package each time), loads
    // everything and returns the actor (null when refused).
    _TBActor* LoadWith(const ActrSource& source, const std::vector<Texture>& textures)
    {
        return LoadWith(Build(source), textures);
    }
    _TBActor* LoadWith(const std::vector<uint8_t>& actor, const std::vector<Texture>& textures)
    {
        return LoadBuilt(actor, BuildTextures(textures));
    }

    using TextureFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    static TextureFiles BuildTextures(const std::vector<Texture>& textures)
    {
        TextureFiles files;
        for (const Texture& t : textures) {
            std::vector<uint8_t> file;
            std::string error;
            EXPECT_TRUE(texBuild(t.source, &file, &error)) << error;
            files.push_back({t.name, file});
        }
        return files;
    }

    // The same with the textures built already.
    _TBActor* LoadBuilt(const std::vector<uint8_t>& actor, const TextureFiles& textures)
    {
        GcpPackage built;
        built.packageId = 0x7B00 + 0x100 * uint32_t(packages.size());   // each its own
        built.blockSize = 32;
        for (const auto& [name, file] : textures)
            built.entries.push_back({name, {bFourCC("TEXR")}, file});
        built.entries.push_back({"actor.act", {bFourCC("ACTR")}, actor});
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, "actors.gcp");
        EXPECT_NE(package, nullptr);
        if (!package)
            return nullptr;
        packages.push_back(package);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        return bkFindActorByCRC(Crc("actor.act"), package->packageId, BRESOURCEGROUP_ANY, 0);
    }

    _TBTexture* FindTexture(const char* name)
    {
        return bkFindTextureByCRC(Crc(name), packages.back()->packageId, BRESOURCEGROUP_ANY, 0);
    }

public:
    // A square of side 2s in the plane z = 0 facing -z (toward the view),
    // coloured, with texture coordinates 0 to `repeat`.
    static std::vector<ActrVertex> Square(float s, const uint8_t colour[4] = nullptr, float repeat = 1.0f)
    {
        const float corners[4][2] = {{-s, s}, {-s, -s}, {s, s}, {s, -s}};   // strip order
        std::vector<ActrVertex> vertices;
        for (int i = 0; i < 4; i++) {
            ActrVertex v;
            v.position[0] = corners[i][0];
            v.position[1] = corners[i][1];
            v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
            if (colour)
                std::memcpy(v.colour, colour, 4);
            v.uv[0] = corners[i][0] > 0 ? repeat : 0.0f;
            v.uv[1] = corners[i][1] > 0 ? 0.0f : repeat;
            vertices.push_back(v);
        }
        return vertices;
    }

    // A triangle strip over vertices first to first + 3, with wrap flags.
    static ActrPrim Strip(uint16_t first = 0, uint8_t wrap = 0)
    {
        ActrPrim prim;
        prim.code = BDPRIMTYPE_TRIANGLESTRIP;
        prim.wrap = wrap;
        prim.vertices = {uint16_t(first), uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)};
        return prim;
    }

    static ActrBatch Batch(std::vector<ActrPrim> prims, const std::string& texture1 = "",
                           const std::string& texture2 = "")
    {
        ActrBatch batch;
        batch.texture[0] = texture1;
        batch.texture[1] = texture2;
        batch.prims = std::move(prims);
        return batch;
    }

protected:
    // An actor of one mesh node (under a root bone) holding the mesh.
    static ActrSource MeshActor(const ActrMesh& mesh, uint8_t type = BACTORNODE_MESH)
    {
        ActrSource source;
        source.nodes.push_back(Node("root"));
        ActrNode node = Node("mesh", 0);
        node.type = type;
        node.mesh = mesh;
        source.nodes.push_back(node);
        source.vertexType = mesh.kind == ACTR_MESH_VERTEXBUFFER ? BVERTTYPE_SINGLE : BVERTTYPE_DISPLAYLIST_INDEXED;
        return source;
    }

    // A triangle under a root node whose morph record moves vertex 1 and 2:
    // target 1 by (10, 0, 0) and the normal toward +x, target 2 by (0, 4, 0).
    static ActrSource MorphTriangleActor(ActrMeshKind kind)
    {
        ActrMesh mesh;
        mesh.kind = kind;
        mesh.vertices = Square(5);
        mesh.vertices.pop_back();
        ActrPrim prim;
        prim.code = BDPRIMTYPE_TRIANGLELIST;
        prim.vertices = {0, 1, 2};
        mesh.passes[0].push_back(Batch({prim}));
        ActrSource source = MeshActor(mesh);
        ActrMorph& morph = source.nodes[1].morph;
        source.nodes[1].hasMorph = true;
        for (uint32_t v : {1u, 2u}) {
            ActrMorphVertex base;
            base.vertex = v;
            std::memcpy(base.position, mesh.vertices[v].position, sizeof base.position);
            std::memcpy(base.normal, mesh.vertices[v].normal, sizeof base.normal);
            morph.base.push_back(base);
        }
        ActrMorphVertex right{0, {10, 0, 0}, {2, 0, 1}}, up{0, {0, 4, 0}, {0, 0, 0}};
        morph.targets = {{right, right}, {up, up}};
        return source;
    }

    // A ribbon of three rows facing the view: the bottom row on bone 0, the
    // top row on bone 1 (raised by 5 in the pose, and turned by the angle in
    // degrees about +z), the middle row on bone 0 alone (one weight) or half
    // on each. Two strips, one per row pair.
    static ActrSource SkinActor(bool displayList, uint8_t weights, float bend = 0.0f)
    {
        ActrSource source;
        source.nodes.push_back(Node("root"));
        ActrNode lower = Node("lower", 0);
        lower.type = BACTORNODE_BONE;
        lower.paletteIndex = 0;
        ActrNode upper = Node("upper", 1);
        upper.type = BACTORNODE_BONE;
        upper.paletteIndex = 1;
        upper.position = {{0, {0, 5, 0}}};
        if (bend != 0.0f) {
            const float half = bend * 3.14159265f / 360.0f;
            upper.rotation = {{0, {0, 0, std::sin(half), std::cos(half)}}};
        }
        source.nodes = {source.nodes[0], lower, upper};
        source.boneCount = 2;
        source.hasSkin = true;
        ActrSkin& skin = source.skin;
        skin.displayList = displayList;
        skin.weights = weights;
        skin.flags = weights == 1 ? uint16_t(BSKINFLAG_SHORTSOURCES) : uint16_t(0);
        const uint8_t colour[4] = {200, 60, 40, 128};
        for (int row = 0; row < 3; row++)
            for (int column = 0; column < 2; column++) {
                ActrSkinVertex v;
                v.vertex.position[0] = column ? 8.0f : -8.0f;
                v.vertex.position[1] = float(row - 1) * 10.0f;
                v.vertex.normal[0] = 0, v.vertex.normal[1] = 0, v.vertex.normal[2] = -1;
                std::memcpy(v.vertex.colour, colour, 4);
                v.bones[0] = row == 2 ? 1 : 0;
                if (row == 1 && weights > 1) {
                    v.bones[1] = 1;
                    v.weights[0] = v.weights[1] = 0.5f;
                }
                skin.vertices.push_back(v);
            }
        ActrSkinBatch batch;
        for (uint16_t row = 0; row < 2; row++) {
            ActrSkinPrim prim;
            prim.code = BDPRIMTYPE_TRIANGLESTRIP;
            prim.vertices = {uint16_t(2 * row + 2), uint16_t(2 * row), uint16_t(2 * row + 3), uint16_t(2 * row + 1)};
            batch.prims.push_back(prim);
        }
        skin.passes[0].push_back(batch);
        return source;
    }

    // An instance of the actor at (x, y, z), its matrices built.
    _TBActorInstance* Placed(_TBActor* actor, float x = 0, float y = 0, float z = 100)
    {
        _TBActorInstance* instance = Instance(actor);
        if (!instance)
            return nullptr;
        bmVectorSet(instance->position, x, y, z, 1.0f);
        baPrepActorInstance(instance, 1);
        return instance;
    }

    static _TBMesh* MeshOf(_TBActor* actor, int node = 1) { return actor->nodeTable[node]->mesh; }

public:
    // Every primitive draw with the states it met.
    struct Step {
        uint32_t code;
        int first, count;
        uint32_t wrap, blending, zWrite, blendMode;
        _TBTexture* textures[2];
    };
    static std::vector<Step>& Trace()
    {
        static std::vector<Step> steps;
        return steps;
    }
    static void Record(unsigned int code, _TBVertexBuffer*, int first, int count)
    {
        const _TBRenderState& rs = bRenderState;
        Trace().push_back({code, first, count, rs.current[BDRENDERSTATE_TEXTUREWRAP].value,
                           rs.current[BDRENDERSTATE_ALPHABLEND].value, rs.current[BDRENDERSTATE_ZWRITE].value,
                           rs.current[BDRENDERSTATE_BLENDMODE].value, {rs.textures[0], rs.textures[1]}});
    }
protected:
    // Draws the instance with the trace recording the vertex-buffer draws.
    static const std::vector<Step>& Traced(_TBActorInstance* instance, int passes = 7)
    {
        Trace().clear();
        bDrawPrimitiveActorIndexed = Record;
        baDrawActorInstance(instance, passes);
        bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
        return Trace();
    }

    _TBLightsource* Light()
    {
        _TBLightsource* light = baCreateLight(nullptr, 0);
        lights.push_back(light);
        return light;
    }

    // The EFB pixel at screen (x, y) from the top left, red << 24 | ... | alpha.
    static uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    static void Clear() { bdClear(0x20, 0x20, 0x28, 128, 1.0f, 0, 0x1F); }

    std::vector<_TBLightsource*> lights;
};
