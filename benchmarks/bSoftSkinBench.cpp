// CPU skinning of a 2,000-vertex display-list skin with two weights a vertex
// (positions and normals blended through two palette matrices), and, as the
// yardstick, the same positions and normals multiplied by one matrix. The
// ratio of the two is the figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorLoaders.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "gcpack/gcpack.h"

namespace {

constexpr int kVertices = 2000;

// Builds a skinned actor as file bytes in memory, wraps them in a package and loads that, so no
// asset file is needed. Each benchmark makes its own outside the timed loop, and both work on
// identical vertices.
struct SkinBench {
    _TBPackageIndex* package = nullptr;
    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;

    SkinBench()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 32 << 20, 0);
        ActrSource source;
        ActrNode root;
        root.name = "root";
        source.nodes.push_back(root);
        for (int b = 0; b < 2; b++) {
            ActrNode bone;
            bone.name = b ? "upper" : "lower";
            // Node 0 is the root, so the first bone hangs from it and the second from node 1,
            // which is the first bone: a chain of two.
            bone.parent = b;
            bone.type = 1;
            bone.paletteIndex = b;
            bone.position = {{0, {0, 5, 0}}};
            bone.rotation = {{0, {0, 0, 0.2f, 0.98f}}};
            source.nodes.push_back(bone);
        }
        source.boneCount = 2;
        source.hasSkin = true;
        source.skin.displayList = true;
        source.skin.weights = 2;
        ActrSkinBatch batch;
        ActrSkinPrim prim;
        prim.code = 3;
        for (int i = 0; i < kVertices; i++) {
            ActrSkinVertex v;
            v.vertex.position[0] = float(i % 40);
            v.vertex.position[1] = float(i / 40);
            v.bones[1] = 1;
            // The first weight steps through 0, 1/6 and so on up to 1, and the second takes the
            // rest, so a pair sums to 1: vertex 2 gets 1/3 and 2/3.
            v.weights[0] = float(i % 7) / 6.0f;
            v.weights[1] = 1.0f - v.weights[0];
            source.skin.vertices.push_back(v);
            // Each run of three entries repeats one index: i = 3, 4 and 5 all give 3. The highest
            // index is below 2,000, so 16 bits hold it.
            prim.vertices.push_back(uint16_t(i - i % 3));
        }
        batch.prims.push_back(prim);
        source.skin.passes[0].push_back(batch);
        std::vector<uint8_t> actorFile, file;
        std::string error;
        actrBuild(source, &actorFile, &error);
        GcpPackage built;
        built.packageId = 0x7D00;
        built.blockSize = 32;
        built.entries = {{"skin.act", {bFourCC("ACTR")}, actorFile}};
        gcpBuild(built, &file, &error);
        // The vector is freed when the constructor returns, while the package stays in use until
        // the destructor, so the bytes go into a kernel heap block first.
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        package = bFixupPackage(image, uint32_t(file.size()), 0, "skin.gcp");
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        actor = bkFindActorByCRC(bkStringCRC("skin.act", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
        instance = bInitActorInstance(nullptr, actor, 1, 0, "File", __LINE__);
        baPrepActorInstance(instance, 1);
    }

    ~SkinBench()
    {
        baFreeActorInstance(instance);
        // The id is read from the package, so this has to come before the package is closed. The
        // kernel goes last, as its heap holds the image.
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        bkShutdown();
    }
};

void BM_CPUSkinningTwoWeights(benchmark::State& state)
{
    SkinBench bench;
    for (auto _ : state) {
        skinDLIndexed2CPUVerts(bench.instance);
        skinDLIndexed2CPUNormals(bench.instance);
        benchmark::DoNotOptimize(bench.actor->softSkin->positions);
    }
}
BENCHMARK(BM_CPUSkinningTwoWeights);

void BM_OneMatrixTransform(benchmark::State& state)
{
    SkinBench bench;
    const _TBSoftSkin* skin = bench.actor->softSkin;
    // Only the matrix at the start of the work area is used, read as three rows of four floats
    // with the translation in the last column.
    const auto* m = reinterpret_cast<const float(*)[4]>(bench.instance->skinWork);
    for (auto _ : state) {
        for (uint32_t i = 0; i < skin->positionCount; i++) {
            const float* p = skin->positionSources[i].value;
            const float* n = skin->normalSources[i].value;
            for (int r = 0; r < 3; r++) {
                skin->positions[3 * i + r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
                // Normals leave out the translation and are stored as signed bytes scaled by 64,
                // cut towards zero: 0.5 becomes 32, and a unit component at most 64, well inside
                // the byte's range.
                skin->normals[3 * i + r] = int8_t(int64_t((m[r][0] * n[0] + m[r][1] * n[1] + m[r][2] * n[2]) * 64.0f));
            }
        }
        benchmark::DoNotOptimize(skin->positions);
    }
}
BENCHMARK(BM_OneMatrixTransform);

}   // namespace
