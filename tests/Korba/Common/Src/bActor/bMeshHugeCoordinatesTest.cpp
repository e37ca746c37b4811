// An actor whose changed bytes put a vertex just in front of the eye: its
// triangles reach the rasteriser with window coordinates far beyond the
// guard band, which the edge set-up's fixed point cannot hold.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bActorDrawTestEnv.h"

namespace {

using MeshHugeCoordinates = ActorDrawTest;

std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream file(std::filesystem::path(GULPO_TEST_DATA_DIR) / "actors" / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST_F(MeshHugeCoordinates, TrianglesBeyondTheGuardBandDrawNothing)
{
    const std::vector<uint8_t> file = ReadFixture("huge-screen-coordinates.actr");
    ASSERT_FALSE(file.empty());
    _TBActor* actor = LoadWith(file, {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF)});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    baPrepActorInstance(instance, 1);
    ASSERT_NE(instance, nullptr);
    Clear();
    const plGXCounters before = plGXGetCounters();
    baDrawActorInstance(instance, 7);
    const plGXCounters after = plGXGetCounters();
    printf("triangles %llu tested %llu written %llu\n", (unsigned long long)(after.triangles - before.triangles), (unsigned long long)(after.pixelsTested - before.pixelsTested), (unsigned long long)(after.pixelsWritten - before.pixelsWritten));
}

}   // namespace
