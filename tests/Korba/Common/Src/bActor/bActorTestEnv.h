// A started kernel with a scratch disc, actors built with the actor writer and
// loaded through packages and the registry, and the log captured.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plTestFolder.h"
#include "Platform/plVideo.h"
#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorLoaders.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "gcpack/gcpack.h"

// A change to a model's text and what the builder's error must then name.
struct GltfDamage {
    // Text that must occur in the model. Only its first occurrence is replaced, and
    // std::string::replace throws std::out_of_range when it isn't there at all.
    const char* from;
    const char* to;
    const char* error;
};

// Writes the model into the folder once per damage and expects the builder to refuse each, naming its error.
inline void ExpectDamagedModelsRefused(plTestFolder& folder, const std::string& model,
                                       std::initializer_list<GltfDamage> damages)
{
    std::ifstream in(model);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const GltfDamage& c : damages) {
        // Each damage starts from a fresh copy of the text, so a refusal can be put down to that
        // one change and not to an earlier one.
        std::string damaged = text;
        damaged.replace(damaged.find(c.from), std::strlen(c.from), c.to);
        folder.write("bad.gltf", damaged);
        ActrSource source;
        std::string error;
        EXPECT_FALSE(actrFromGltf(folder.path() + "/bad.gltf", {}, &source, &error)) << c.from;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Fixture that starts a kernel per test and keeps track of what Load and Instance create. TearDown
// frees those in dependency order and then expects the heap to hold exactly what it held after
// SetUp, so a derived fixture must release its own heap blocks in BeforeHeapCheck or earlier.
class ActorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        plDiscSetRoot(disc.path());
        // The sink is set before bkInit, so start-up messages land in the log as well; they are
        // cleared below, so that Logged finds only what the test itself caused.
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        // Taken after the kernel has started, so that the kernel's own blocks are part of the
        // baseline and do not count as left behind.
        startUsed = bHeap.usedBytes;
        log.clear();
    }

    void TearDown() override
    {
        // Instances go first: they were made from actors that live in the packages released next.
        for (_TBActorInstance* instance : instances)
            baFreeActorInstance(instance);
        for (_TBPackageIndex* package : packages) {
            // Resources are deleted while the package is still open, because its id is read from
            // the index that is closed on the next line.
            bDeletePackageResources(package->packageId, 0xFFFFFFFF);
            bkClosePackage(package);
        }
        bSetAnimEventCallbacks(nullptr, nullptr, nullptr);
        BeforeHeapCheck();
        EXPECT_EQ(bHeap.usedBytes, startUsed) << "heap blocks left behind";
        bkShutdown();
        // Detached after shutdown, so shutdown messages still have a live log to go to, and before
        // the fixture is destroyed, since the sink holds a pointer to its log member.
        plSetDebugSink(nullptr, nullptr);
    }

    // What a test environment frees beyond instances and packages.
    virtual void BeforeHeapCheck() {}

    // Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. A
    // failed build therefore marks the test failed and still hands back whatever is in the file.
    static std::vector<uint8_t> Build(const ActrSource& source)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(actrBuild(source, &file, &error)) << error;
        return file;
    }

    static std::vector<uint8_t> Package(const std::vector<uint8_t>& actor)
    {
        GcpPackage built;
        built.packageId = 0x7A00;
        built.blockSize = 32;
        // Load looks the actor up by the CRC of this same name, so the two must change together.
        built.entries.push_back({"actor.act", {bFourCC("ACTR")}, actor});
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        return file;
    }

    // Opens a package holding the actor file, on the disc or held in memory,
    // and loads it through the registry; the actor or null.
    _TBActor* Load(const std::vector<uint8_t>& actor, bool inMemory = true)
    {
        const std::vector<uint8_t> file = Package(actor);
        _TBPackageIndex* package;
        if (inMemory) {
            // The image comes from the kernel heap and so counts in TearDown's heap check. The
            // fixture doesn't free it directly, so it has to be gone once the package is closed.
            auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
            std::memcpy(image, file.data(), file.size());
            package = bFixupPackage(image, uint32_t(file.size()), 0, "actors.gcp");
        } else {
            disc.write("actors.gcp", std::string(file.begin(), file.end()));
            package = bkOpenPackage("actors");
        }
        EXPECT_NE(package, nullptr);
        if (!package)
            return nullptr;
        // Recorded before the resource is looked up, so that TearDown closes the package even if
        // the actor fails to load. A null package returns earlier and is not recorded.
        packages.push_back(package);
        return reinterpret_cast<_TBActor*>(
            bLoadResourceByCRC(package, bkStringCRC("actor.act", 0), BRESOURCETYPE_ACTOR, BRESOURCEGROUP_DEFAULT));
    }

    // The count is the number of animations the instance can queue: with 4, a fifth is refused,
    // and with 0 every one is. Only a successful instance is recorded for TearDown, so the caller
    // has to check for null.
    _TBActorInstance* Instance(_TBActor* actor, int count = 4, unsigned int flags = 0)
    {
        _TBActorInstance* instance = bInitActorInstance(nullptr, actor, count, flags, "File", __LINE__);
        if (instance)
            instances.push_back(instance);
        return instance;
    }

    // Keys from frame 0 to `last` with value(frame) in x and y, z.
    static std::vector<ActrKey3> Line(int last, float x0, float x1, float y = 0, float z = 0)
    {
        // Frame `last` is included, so Line(10, 0, 10) gives eleven keys with x equal to the
        // frame. With `last` 0 the divisor becomes 1, which avoids 0/0 and gives a single key at
        // x0.
        std::vector<ActrKey3> keys;
        for (int f = 0; f <= last; f++)
            keys.push_back({uint16_t(f), {x0 + (x1 - x0) * float(f) / float(last ? last : 1), y, z}});
        return keys;
    }

    static ActrNode Node(const std::string& name, int parent = -1)
    {
        ActrNode node;
        node.name = name;
        node.parent = parent;
        return node;
    }

    // Takes whole frames and stores them in units of 1024 per frame, so frames 0 to 10 become 0 to
    // 10240. The frame time is passed on unscaled.
    static ActrSegment Segment(const std::string& name, int first, int last, const std::string& type = "",
                               int frameTime = 1024)
    {
        return {name, first * 1024, last * 1024, frameTime, type};
    }

    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // Static so that it can serve as a plain function pointer; the log arrives through the
    // context.
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }
    static uint32_t Crc(const char* name) { return bkStringCRC(name, 0); }

    plTestFolder disc;
    std::string log;
    std::vector<_TBPackageIndex*> packages;
    std::vector<_TBActorInstance*> instances;
    uint32_t startUsed = 0;
};
