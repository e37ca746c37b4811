// An actor whose changed bytes put a vertex just in front of the eye: its
// triangles reach the rasteriser with window coordinates far beyond the
// guard band, which the edge set-up's fixed point cannot hold.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bActorDrawTestEnv.h"
#include "TestPaths.h"

namespace {

using MeshHugeCoordinates = ActorDrawTest;

std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream file(std::filesystem::path(GULPO_TEST_DATA_DIR) / "actors" / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Drawn where it was made, at the eye, the actor's one triangle that reaches
// the rasteriser has a vertex some 10^24 pixels off the screen: it is
// dropped, drawing and counting nothing, where its edges overflowed before.
TEST_F(MeshHugeCoordinates, ATriangleFarPastTheGuardBandDrawsNothing)
{
    const std::vector<uint8_t> file = ReadFixture("huge-screen-coordinates.actr");
    ASSERT_FALSE(file.empty());
    _TBActor* actor = LoadWith(file, {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF)});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    ASSERT_NE(instance, nullptr);
    baPrepActorInstance(instance, 1);
    Clear();
    const uint32_t background = Pixel(256, 224);
    const uint64_t before = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 7);
    EXPECT_EQ(plGXGetCounters().triangles - before, 0u);
    EXPECT_EQ(Pixel(256, 224), background);
}

}   // namespace
