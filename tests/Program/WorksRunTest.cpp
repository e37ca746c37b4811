// The joints and systems of the first demo world as the program shows them:
// 905 retraces of levels/demo/first dumped headless.
// Ten seconds in, the camera WorksWide looks down on them: the chain of five
// boxes swaying on its hinges below the hook, and the rag-doll hero lying on
// his side where he fell, both drawn by their actors. Two frames match
// stored pictures; after a change to the world, write them again with (and
// look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='*WorksRun.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "RunPictures.h"

namespace {

class WorksRun : public RunPictures {
protected:
    WorksRun() : RunPictures("first") {}
};

bool LinkGold(const uint8_t* c) { return c[0] > c[2] + 40 && c[1] > c[2] + 20; }
bool LinkBlue(const uint8_t* c) { return c[2] > c[0] + 40; }
bool DollYellow(const uint8_t* c) { return c[0] > 200 && c[1] > 170 && c[2] < 120; }

// The camera stands at (-40, 240, -160) looking along -z 45 degrees down:
// for r = p - camera, the depth is 0.7071 (-ry - rz) and the height in the
// view 0.7071 (ry - rz); a point shows at column 256 - 256 rx / depth (its
// right is -x), row 224 - 298.7 height / depth. At z -420:
// - the Hook (grey, 6 across) at (40, 90): depth 289.9, height 77.8: (185, 144);
// - where the chain's last box was built, (97, 90): (135, 144);
// - the chain hanging from the hook's joint at (44, 90): its boxes' centres
//   from (44, 85), at (183, 149), down to (44, 37), at (190, 187); swinging
//   round that joint it keeps to a box of columns 150 to 215 and rows 90 to
//   200 about the hook (the box's edges chosen with room, not worked);
// - the doll standing, its round body at (150, 80): (92, 153); lying on its
//   side, the body's centre 35 up, at (130, 35): depth 328.8, height 38.9: (124, 189).
TEST_P(WorksRun, TheChainSwaysAndTheRagDollLiesWhereItFell)
{
    RunWorld(905, {706, 826});
    const RunPicture swinging = Check(706, "works_chain_swinging.png");
    const RunPicture later = Check(826, "works_chain_later.png");
    // The chain is built again when its actor comes back after the camera's flight, level, and swings about
    // its hook from there: its links of both colours lie round the hook, on one side or the other.
    std::vector<std::pair<int, int>> links[2];
    int picture = 0;
    for (const RunPicture* shown : {&swinging, &later}) {
        const uint8_t* hook = shown->At(185, 144);
        EXPECT_LT(std::abs(hook[0] - hook[1]), 20) << int(hook[0]) << " " << int(hook[1]) << " " << int(hook[2]);
        EXPECT_LT(std::abs(hook[1] - hook[2]), 20);
        EXPECT_FALSE(LinkGold(shown->At(135, 144)) || LinkBlue(shown->At(135, 144))) << "no box left level";
        int gold = 0, blue = 0;
        for (int y = 90; y <= 200; y++)
            for (int x = 150; x <= 215; x++) {
                gold += LinkGold(shown->At(x, y));
                blue += LinkBlue(shown->At(x, y));
                if (LinkGold(shown->At(x, y)) || LinkBlue(shown->At(x, y)))
                    links[picture].push_back({x, y});
            }
        EXPECT_GT(gold, 10);
        EXPECT_GT(blue, 10);
        EXPECT_TRUE(DollYellow(shown->At(124, 189))) << "the doll's round body, lying";
        EXPECT_FALSE(DollYellow(shown->At(92, 153))) << "not standing";
        picture++;
    }
    EXPECT_NE(links[0], links[1]) << "the chain swings";
}

// The binary form only: the text twin's numbers round apart in their last
// bits, and a chain shaken on soft hinges soon swings its own way.
INSTANTIATE_TEST_SUITE_P(BinaryForm, WorksRun, testing::Values("first"));

}   // namespace
