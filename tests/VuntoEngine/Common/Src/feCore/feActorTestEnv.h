// Actor resources over packages built by the actor writer: a model of three
// nodes ("motion", "body" with a square mesh, "hand"), its smaller levels of
// detail, and an animation set of the same nodes with segments of every
// kind, in packages of their own, registered for a test mode.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "actor/actor.h"
#include "bActor/bMesh.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bVertexBuffer.h"
#include "feCore/CFAnimTreeActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFTransform.h"
#include "fePackageTestEnv.h"

// Segment frames of the test set (whole frames); a segment without a type
// has its name as its type.
struct TestSegment {
    const char* name;
    int first, last;
    const char* type;
    int frameTime;
};
inline constexpr TestSegment kTestSegments[] = {
    {"idle_a", 0, 9, "idle", 1024}, {"idle_b", 10, 19, "idle", 1024}, {"walk", 20, 39, "move", 1024},
    {"wave", 40, 49, "", 1024},     {"point", 50, 50, "", 1024},      {"slow", 51, 60, "", 0},
};
constexpr int kSetFrames = 61;

class feActorTestEnv : public fePackageTestEnv {
public:
    TestMode* mode = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        mode = PushNow(kModeA);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }

    void TearDown() override
    {
        bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
        fePackageTestEnv::TearDown();
    }

    static uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

    static ActrNode Node(const std::string& name, int parent)
    {
        ActrNode node;
        node.name = name;
        node.parent = parent;
        return node;
    }

    // A square of side 2s facing -z, in the colour (red, green, blue, alpha on 0 to 128).
    static ActrMesh Square(float s, const uint8_t colour[4], int pass = 0)
    {
        ActrMesh mesh;
        const float corners[4][2] = {{-s, s}, {-s, -s}, {s, s}, {s, -s}};
        for (const auto& c : corners) {
            ActrVertex v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.normal[2] = -1.0f;
            std::memcpy(v.colour, colour, 4);
            v.uv[0] = c[0] > 0 ? 1.0f : 0.0f;
            v.uv[1] = c[1] > 0 ? 0.0f : 1.0f;
            mesh.vertices.push_back(v);
        }
        ActrPrim prim;
        prim.code = BDPRIMTYPE_TRIANGLESTRIP;
        prim.vertices = {0, 1, 2, 3};
        ActrBatch batch;
        batch.prims.push_back(prim);
        mesh.passes[pass].push_back(batch);
        return mesh;
    }

    // The model: "motion" at the root, "body" (a square) below it, "hand" below that.
    static ActrSource Model(float size = 10.0f, uint32_t flags = 0, int pass = 0, int extraNodes = 0)
    {
        static const uint8_t white[4] = {128, 128, 128, 128};
        ActrSource source;
        source.nodes.push_back(Node("motion", -1));
        ActrNode body = Node("body", 0);
        body.type = BACTORNODE_MESH;
        body.mesh = Square(size, white, pass);
        source.nodes.push_back(body);
        ActrNode hand = Node("hand", 1);
        hand.position = {{0, {5.0f, 0.0f, 0.0f}}};
        source.nodes.push_back(hand);
        for (int i = 0; i < extraNodes; i++)
            source.nodes.push_back(Node("extra" + std::to_string(i), 0));
        source.flags = flags;
        source.bounds[0] = source.bounds[2] = -size;
        source.bounds[1] = source.bounds[3] = size;
        return source;
    }

    // The animation set: the model's nodes, the motion node walking 1 a frame
    // along z through "walk", the hand at x = frame; the segments above.
    static ActrSource AnimationSet()
    {
        ActrSource source;
        source.nodes.push_back(Node("motion", -1));
        source.nodes.push_back(Node("body", 0));
        source.nodes.push_back(Node("hand", 1));
        for (int f = 0; f < kSetFrames; f++) {
            const float z = f >= 20 && f <= 39 ? float(f - 20) : 0.0f;
            source.nodes[0].position.push_back({uint16_t(f), {0.0f, 0.0f, z}});
            source.nodes[2].position.push_back({uint16_t(f), {float(f), 0.0f, 0.0f}});
        }
        for (const TestSegment& s : kTestSegments)
            source.segments.push_back({s.name, s.first * 1024, s.last * 1024, s.frameTime, s.type});
        return source;
    }

    static GcpEntry Actor(const std::string& name, const ActrSource& source)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(actrBuild(source, &file, &error)) << error;
        return GcpEntry{name, {bFourCC("ACTR")}, file};
    }

    // "actors": the model and its levels of detail; "anims": the set.
    void StandardPackages()
    {
        AddPackage("actors", {Actor("hero.act", Model(10.0f)), Actor("hero_lod1.act", Model(6.0f)),
                              Actor("hero_lod2.act", Model(4.0f)), Actor("hero_lod3.act", Model(2.0f)),
                              Actor("other.act", Model(3.0f, 0, 0, 2))});
        AddPackage("anims", {Actor("hero_anims.act", AnimationSet())});
        Publish(PackageSource::Loose);
    }

    void Load(const char* package)
    {
        Request(package, 3, mode);
        RunUntilSettled();
    }

    void Unload(const char* package)
    {
        Request(package, 0, mode, 1);
        RunUntilSettled();
    }

    // Registers the client for the test mode (the mode then owns it).
    template <class T>
    T* Register(T* client)
    {
        return static_cast<T*>(feResourceHandler->RegisterClient(client, mode, 0));
    }

    template <class T>
    T* Make(const char* actor, int queueLength, uint32_t flags)
    {
        return new ("File", 0, BALLOC_ENGINE) T(Crc("actors"), actor, queueLength, int(flags));
    }

    // An animating hero with its set, visible, at the origin on a moving transform.
    CFAnimatingActorResource* AnimatingHero(uint32_t flags = FACTOR_OWNTRANSFORM, int queueLength = 4)
    {
        auto* hero = Register(Make<CFAnimatingActorResource>("hero.act", queueLength, flags));
        hero->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
        return hero;
    }

    // One frame of an owner: update, then the visibility it found.
    static void Frame(CFActorResource* actor, float dt = 1.0f)
    {
        if (actor->fInstance)
            actor->fInstance->visibility = 1;
        actor->Update(dt);
    }

    // The current queue entry's segment name CRC, or 0.
    static uint32_t Playing(CFActorResource* actor)
    {
        _TBActorAnimSegment* segment = nullptr;
        return actor->fInstance && baIsActorAnimPlaying(actor->fInstance, &segment) ? segment->crc : 0;
    }

    static const _TBQueuedAnim* Current(CFActorResource* actor)
    {
        _TBActorInstance* instance = actor->fInstance;
        return instance && instance->queue[instance->head].used ? &instance->queue[instance->head] : nullptr;
    }

    static uint32_t SegmentCrc(const char* name) { return bkStringCRC(name, 0); }
};
