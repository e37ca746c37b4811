// The demo disc's first world run whole, headless, as the program runs it:
// the camera flies its spline through the rooms, each room puts its fog and
// clear colour into force and asks for its sector's package, and chosen
// frames match stored pictures outside the screen set drawn over them
// (whose own checks are the program's, DemoScreenTest.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DemoScreenBoxes.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "bActor/bSoftSkin.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "feCore/fMain.h"
#include "frRuntime/CFMode_World.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSystem.h"
#include "feCore/CFPackage.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "DemoWorldRun.h"
#include "TestPaths.h"

namespace {

// What a frame of the run showed: the camera's room and the sectors whose packages were asked for.
struct FrameState {
    std::string room;
    bool meadowAsked = false;
    bool caveAsked = false;
    bool glowLoaded = false;   // the Cavern's light matrix has its data
    float eye[3] = {};         // where the world's active camera stands
    uint32_t wormSkin = 0;     // the Worm's and the Arm's skin flags
    uint32_t armSkin = 0;
    float doll[3] = {};        // the rag doll's torso, when it has one
    uint32_t shownFrom = 0;    // the retrace the frame shows from, which names its dumped picture
};

// The flags of the prop's soft skin, 0 without one.
uint32_t SkinFlags(CFMode_World* world, const char* name)
{
    auto* prop = dynamic_cast<CFWorldNodeProp*>(world->FindNode(name, nullptr, 1));
    const CFActorResource* actor = prop ? prop->fActorResource : nullptr;
    const _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    return instance && instance->actor && instance->actor->softSkin ? instance->actor->softSkin->flags : 0;
}
std::vector<FrameState> gFrames;
// Whether the watcher moves the hero's portrait to the end of the screen's drawing.
bool gPortraitLast = false;
// Whether the watcher looks through the camera over the joints and systems.
bool gWorksView = false;

// Makes the camera over the joints and systems the world's active one.
void LookAtTheWorks(CFMode_World* world)
{
    auto* node = dynamic_cast<CFWorldNodeCamera*>(world->FindNode("WorksView", nullptr, 1));
    CFCameraContext* context = world->fCameraContext;
    if (node && node->fCamera && context && context->fActiveCamera != node->fCamera)
        context->SetActiveCamera(node->fCamera, FCHANGE_NONE, 0.0f);
}

// Code in the run lays decals into the Porch's decal system: 45 frames into
// the flight, two on the same spot of the floor 95 ahead of the camera and
// 40 to its left, each a half-opaque red splat (the sheet's first quarter),
// one for a fifth of a second and one for a tenth, so that the spot fades
// in two steps and is gone.
struct DecalTrace {
    bool lay = false;
    int frameInRoom = -1;
    int laidAt = -1;   // the frame they were laid on
    float z = 0.0f;    // where along the flight
};
DecalTrace gDecals;
constexpr float kDecalX = 40.0f, kDecalY = 0.1f;

void LayDecals(CFMode_World* world, int frame)
{
    if (gDecals.frameInRoom < 0 && world->fCurrentRoom)
        gDecals.frameInRoom = frame;
    auto* marks = dynamic_cast<CFWorldNodeDecalSystem*>(world->FindNode("Marks", nullptr, 1));
    const CFCameraContext* context = world->fCameraContext;
    if (gDecals.laidAt >= 0 || gDecals.frameInRoom < 0 || frame != gDecals.frameInRoom + 45 || !marks || !context ||
        !context->fActiveCamera)
        return;
    gDecals.z = context->fActiveCamera->GetTransform()->fPosition[2] + 95.0f;
    float at[4] = {kDecalX, kDecalY, gDecals.z, 1.0f}, up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (const float life : {0.2f, 0.1f})
        marks->AddSimpleDecal(at, up, 8.0f, 128, 0, 0, 64, life, 0.0f, 0.0f, 0.5f, 0.5f);
    gDecals.laidAt = frame;
}

// What the systems' data package going and coming back did to the Chain.
struct ReloadTrace {
    int frameInRoom = -1;   // the first frame the camera was in a room
    int cycles = 0;         // times the package went and came back
    int swung = 0;          // of those, times the Chain's end had swung away from where it was built
    int rebuilt = 0;        // times the Chain was built again with the link tying the hook to its first box
    int tied = 0;           // times the Chain's and the Doll's systems both stood tied to their actors after
};
ReloadTrace gReload;

// The x of the Chain's last box, or 0 without a system.
float ChainEnd(const CFWorldNodeSimulationObject* chain)
{
    const _TBSimulationSystem* system = chain->fGetSystem();
    return system && system->bodyCount == 5 ? system->bodies[4]->position[0] : 0.0f;
}

// From 130 frames in a room on, every 10 frames three times: the package
// the Chain's system data was loaded from starts to unload (its clients let
// their resources go) and is loaded again before it is gone. The data is in
// the generic package and in the resident one: the Chain's clients go over
// to the other package at once and build the system again there.
void ReloadTheSystemsData(CFMode_World* world, int frame)
{
    const int at = frame - gReload.frameInRoom - 130;
    auto* chain = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode("Chain", nullptr, 1));
    auto* link = dynamic_cast<CFWorldNodeJoint*>(world->FindNode("ChainLink", nullptr, 1));
    CFPackage* package = chain ? chain->fClient.GetPackageHandle() : nullptr;
    if (gReload.frameInRoom < 0 || at < 0 || at % 10 != 0 || at / 10 >= 3 || !package || !link ||
        package->fState != FPACKAGESTATE_LOADED)
        return;
    gReload.cycles++;
    gReload.swung += ChainEnd(chain) != 97.0f;
    package->fBeginUnload(0);
    package->fLoad();
    // Built again, at rest, where it hung: its actor, which follows the
    // bodies, moved the object along with them.
    const _TBSimulationSystem* system = chain->fGetSystem();
    const float* lastVelocity = system && system->bodyCount == 5 ? system->bodies[4]->velocity : nullptr;
    gReload.rebuilt += lastVelocity && lastVelocity[0] == 0.0f && lastVelocity[1] == 0.0f &&
                       lastVelocity[2] == 0.0f && link->fJoint && link->fJoint->body2 == system->bodies[0] &&
                       link->fJoint->simulation != nullptr;
    // Whichever of their actors went with the package, the systems driving
    // them stand tied to their instances again.
    const auto tied = [world](const char* name) {
        auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode(name, nullptr, 1));
        const _TBSimulationSystem* held = object ? object->fGetSystem() : nullptr;
        return held && object->fActorResource && held->actor && held->actor == object->fActorResource->fInstance;
    };
    gReload.tied += tied("Chain") && tied("Doll");
}

// Where the rag doll's torso is, into the frame's state.
void NoteDoll(CFMode_World* world, FrameState* state)
{
    auto* doll = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode("Doll", nullptr, 1));
    const _TBSimulationSystem* system = doll ? doll->fGetSystem() : nullptr;
    if (system && system->bodyCount > 0)   // its torso is its first body
        for (int k = 0; k < 3; k++)
            state->doll[k] = system->bodies[0]->position[k];
}

// The screen's portrait, the hero's actor in a mesh overlay, drawn after every other overlay.
void MovePortraitLast(CFMode_World* world)
{
    auto* portrait = dynamic_cast<CFWorldNodeOverlay*>(world->FindNode("Portrait", nullptr, 1));
    if (!portrait || !portrait->fOwningSet || portrait->fPriority == INT8_MAX)
        return;
    portrait->fPriority = INT8_MAX;
    portrait->fOwningSet->AddOverlay(portrait);
}

// A mode below the world that notes the world's state at each update.
class WorldWatcher : public CFMode {
public:
    WorldWatcher() : CFMode("WorldWatcher") { fPollFlags = 0x40000000; }
    void Update() override
    {
        FrameState state;
        for (int i = 0; i < feModeStack->fModeCount; i++) {
            // The demo world, not the game's own worlds over it.
            auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]);
            if (!world || std::string(world->fClassName) != "CFMode_World")
                continue;
            if (gPortraitLast)
                MovePortraitLast(world);
            if (gDecals.lay)
                LayDecals(world, int(gFrames.size()));
            if (gWorksView) {
                LookAtTheWorks(world);
                NoteDoll(world, &state);
                if (gReload.frameInRoom < 0 && world->fCurrentRoom)
                    gReload.frameInRoom = int(gFrames.size());
                ReloadTheSystemsData(world, int(gFrames.size()));
            }
            state.room = world->fCurrentRoom ? world->fCurrentRoom->fName : "";
            state.wormSkin = SkinFlags(world, "Worm");
            state.armSkin = SkinFlags(world, "Arm");
            if (const CFCameraContext* context = world->fCameraContext; context && context->fActiveCamera)
                for (int k = 0; k < 3; k++)
                    state.eye[k] = context->fActiveCamera->GetTransform()->fPosition[k];
            if (auto* cavern = dynamic_cast<CFWorldNodeRoom*>(world->FindNode("Cavern", nullptr, 1)))
                state.glowLoaded = cavern->fLightMatrix && cavern->fLightMatrix->fMatrix;
            for (int s = 0; s < world->fSectorCount; s++) {
                const CFWorldSector* sector = world->fSectors[s];
                const bool asked = sector->fPackage != nullptr;
                if (std::string(sector->fName) == "Meadow")
                    state.meadowAsked = asked;
                if (std::string(sector->fName) == "Cave")
                    state.caveAsked = asked;
            }
        }
        state.shownFrom = VIGetRetraceCount() + 1;
        gFrames.push_back(state);
    }
};

CFFactoryClass* WorldWatcherFactory() { return new ("File", 0, BALLOC_ENGINE) WorldWatcher; }

class DemoWorld : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-demo-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        plOSReset();
        // A whole-program run before this one in the process leaves the video
        // counting its frames on: the dumped files are numbered from 0 again.
        plVideoReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        gFrames.clear();
        gPortraitLast = false;
        gWorksView = false;
        gReload = {};
        gDecals = {};
        // The world's particles draw from the random numbers: every run starts
        // them where a fresh program does, whatever test ran before.
        bHoldRand = 1;
        feRegisterClass("WorldWatcher", WorldWatcherFactory);
    }
    void TearDown() override
    {
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
        std::filesystem::remove_all(folder);
    }
    // On the disc without the game's worlds, whose front-end level would cover the demo world.
    void Run(int frames, const std::vector<std::string>& settings = {})
    {
        RunDemoWorld("WorldWatcher", frames, ENGINE_DISC_PATH, folder.string(), settings);
    }
    // The file the watcher's frame (counted from its first) is dumped to.
    static std::string DumpName(int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05u.png", gFrames.at(size_t(frame)).shownFrom);
        return name;
    }
    // The dumped frame against the stored picture outside the screen, every channel within 2.
    std::vector<uint8_t> Check(int frame, const char* stored)
    {
        const std::string name = DumpName(frame);
        int width = 0, height = 0;
        std::vector<uint8_t> shown, expected;
        EXPECT_TRUE(plReadPNG((folder / name).c_str(), &width, &height, &shown)) << name;
        const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demo" / stored;
        if (std::getenv("GULPO_UPDATE_PICTURES")) {
            std::filesystem::create_directories(path.parent_path());
            EXPECT_TRUE(plWritePNG(path.c_str(), width, height, shown.data()));
            return shown;
        }
        int w = 0, h = 0;
        EXPECT_TRUE(plReadPNG(path.c_str(), &w, &h, &expected)) << path;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        int bad = 0, worst = 0;
        for (size_t i = 0; i < shown.size() && i < expected.size(); i++) {
            if (DemoScreenCovers(int(i / 4 % 512), int(i / 4 / 512)))
                continue;
            const int difference = std::abs(int(shown[i]) - int(expected[i]));
            worst = std::max(worst, difference);
            bad += difference > 2;
        }
        EXPECT_EQ(bad, 0) << stored << ": worst difference " << worst;
        return shown;
    }
    // The packages take a few frames, as many as the loader's thread needs:
    // the flight is timed from its first frame, the first in a room.
    static int FlightStart()
    {
        int start = 0;
        while (start < int(gFrames.size()) && gFrames[size_t(start)].room.empty())
            start++;
        return start;
    }
    static std::vector<int> Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const size_t at = (size_t(y) * 512 + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    // Where the frame shows a world point. The camera flies along +z
    // looking straight ahead; its horizontal field of 70 degrees spans the
    // 512 columns, the vertical one the 448 rows at 4:3, so a point dx
    // across, dy up and d ahead shows at column 256 + 365.6 dx / d, row 224
    // - 426.5 dy / d (256 / tan 35 degrees, 224 / (0.75 tan 35 degrees)).
    static std::pair<int, int> Shown(int frame, float x, float y, float z)
    {
        const float* eye = gFrames[size_t(frame)].eye;
        const float d = z - eye[2];
        return {int(std::lround(256.0f + 365.6f * (x - eye[0]) / d)),
                int(std::lround(224.0f - 426.5f * (y - eye[1]) / d))};
    }

    // The spot of the decals laid in the run (see DecalTrace), 2, 9 and 16
    // frames after: its red over the floor's falls in two steps and is gone.
    void DecalsFade(int start)
    {
        ASSERT_EQ(gDecals.laidAt, start + 45);
        std::vector<std::vector<int>> spot;
        for (const int after : {2, 9, 16}) {
            const int frame = gDecals.laidAt + after;
            const auto [column, row] = Shown(frame, kDecalX, kDecalY, gDecals.z);
            ASSERT_TRUE(column >= 0 && column < 512 && row >= 0 && row < 448 && !DemoScreenCovers(column, row))
                << column << " " << row;
            const std::string name = DumpName(frame);
            int width = 0, height = 0;
            std::vector<uint8_t> shown;
            ASSERT_TRUE(plReadPNG((folder / name).c_str(), &width, &height, &shown)) << name;
            spot.push_back(Pixel(shown, column, row));
        }
        // Each splat, of alpha 64 of 128 over a texel about 0.8 opaque, keeps
        // about 0.59 of what lies under it: two keep 0.35 of the pale
        // floor's green (251 there, 87 left) under a red of about 117; one
        // keeps 0.59 (196 there, 116 left); then the floor's green-grey alone.
        EXPECT_GT(spot[0][0] - spot[0][1], 50) << spot[0][0] << " " << spot[0][1] << " " << spot[0][2];
        EXPECT_NEAR(spot[0][1], 87, 8);
        EXPECT_GT(spot[1][0] - spot[1][1], 10) << spot[1][0] << " " << spot[1][1] << " " << spot[1][2];
        EXPECT_NEAR(spot[1][1], 116, 8);
        EXPECT_GT(spot[2][1], spot[2][0] + 20) << spot[2][0] << " " << spot[2][1] << " " << spot[2][2];
    }

    std::filesystem::path folder;
    std::string log;
};

TEST_F(DemoWorld, TheCameraFliesThroughTheRoomsAndTheirPackagesFollow)
{
    Run(605);   // the start-up's five retraces, then 600 frames
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    ASSERT_GE(gFrames.size(), 590u);
    // The rooms in the order the camera enters them, each once.
    std::vector<std::string> rooms;
    for (const FrameState& state : gFrames)
        if (!state.room.empty() && (rooms.empty() || rooms.back() != state.room))
            rooms.push_back(state.room);
    EXPECT_EQ(rooms, (std::vector<std::string>{"Porch", "Hallway", "Cavern"}));
    // In the Meadow's rooms only the Meadow's package is asked for; in the Cavern only the Cave's.
    for (size_t frame = 0; frame < gFrames.size(); frame++) {
        const FrameState& state = gFrames[frame];
        if (state.room == "Porch" || state.room == "Hallway") {
            EXPECT_TRUE(state.meadowAsked) << frame;
            EXPECT_FALSE(state.caveAsked) << frame;
        } else if (state.room == "Cavern") {
            EXPECT_FALSE(state.meadowAsked) << frame;
            EXPECT_TRUE(state.caveAsked) << frame;
        }
    }
    EXPECT_EQ(gFrames.back().room, "Cavern");
    // The light matrix the tools built into the Cave's package arrives with it.
    EXPECT_TRUE(gFrames.back().glowLoaded);

    // The top corners of a room's view show what lies behind everything.
    // Under the Porch's sky that is the side faces' deep blue band, texels
    // (57, 107, 206) whatever the box's turn (the corners see 0.2 to 0.29 down
    // a face, rows 6 to 9 of its 32; the band is rows 0 to 11). The faces'
    // colour 128 gives 2 x ((t x 128) >> 8): (56, 106, 206), kept in the
    // frame's six bits a channel, widened as v << 2 | v >> 4: (56, 105, 207).
    // The sun 20 degrees up straight ahead lands 426.5 tan 20 = 155.2 above
    // the centre: f = 1 - 3 x 155.2 / 960 = 0.515, the glare's alpha 0.515 x
    // 0.6 x 127.99 = 39, doubled 78, adds 127 x 78 / 255 = 38.8: (93, 142,
    // 247) in six bits. In the other rooms it is the room's flip colour once
    // its fade is done: the Hallway's (70, 60, 50) as (69, 60, 48), the
    // Cavern's (30, 15, 40) as (28, 12, 40); the fade's last step may fall
    // short by one.
    const int start = FlightStart();
    ASSERT_LT(start, 100);
    const struct {
        int frame;
        const char* picture;
        int corner[3];
        int within;
    } shots[] = {{start + 100, "first_porch.png", {93, 142, 247}, 2},
                 {start + 250, "first_hallway.png", {69, 60, 48}, 1},
                 {599, "first_cavern.png", {28, 12, 40}, 1}};
    for (const auto& shot : shots) {
        const std::vector<uint8_t> shown = Check(shot.frame, shot.picture);
        for (const int x : {0, 511}) {
            const std::vector<int> corner = Pixel(shown, x, 0);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(corner[c], shot.corner[c], shot.within) << shot.picture << " " << x;
        }
    }
    // Through the Mirror, the Gallery's Skylight: its green fill (40, 200, 60)
    // in the Hallway's brown fog, right of the CaveMouth's.
    const int mirrorFrame = start + 210;
    const std::vector<uint8_t> hallway = Check(mirrorFrame, "first_mirror.png");
    const std::vector<int> mirror = Pixel(hallway, 340, 224);
    EXPECT_GT(mirror[1], mirror[0] + 20);
    EXPECT_GT(mirror[1], mirror[2] + 20);
    // Left of the Mirror and right of the CaveMouth, the Garden's third
    // blossom, a sprite of the global sector's batch at (62, 4, 352), where
    // the camera puts its centre (265.2 ahead: column 341.47, row 249.7, clear
    // of the screen; the other two lie behind the CaveMouth's fill from
    // here): its texels, red 250, green 78 to 210 and blue 180 at colour 128
    // of 128, stay pink under the Hallway's fog (60, 50, 40), red well above
    // green and blue, where the Hallway shows (68, 60, 48).
    const auto [column, row] = Shown(mirrorFrame, 62, 4, 352);
    EXPECT_EQ(column, 341);
    EXPECT_EQ(row, 250);
    ASSERT_FALSE(DemoScreenCovers(column, row));
    const std::vector<int> pink = Pixel(hallway, column, row);
    EXPECT_GT(pink[0], pink[1] + 30) << pink[0] << " " << pink[1] << " " << pink[2];
    EXPECT_GT(pink[0], pink[2] + 30);
    EXPECT_GT(pink[0], 120);
}

TEST_F(DemoWorld, AMeshOverlayDrawnLastLeavesTheNextFramesPortalFillsTheirColours)
{
    // The portrait's actor blends its shine additively in its alpha pass, the
    // last draw of each frame once it is moved to the end of the screen.
    gPortraitLast = true;
    Run(205);
    const int start = FlightStart();
    ASSERT_LT(start + 100, 200);
    // The Porch's view of the Arch is the same as with the portrait drawn first.
    const std::vector<uint8_t> porch = Check(start + 100, "first_porch.png");
    // The Arch's purple fill (90, 40, 160) in the Porch's pale fog (200, 220,
    // 255): every channel the same part of the way from the fill to the fog,
    // about 0.4 at the Arch's distance, where an added fill would be white;
    // the sky's glare then adds 38.8 to every channel (the flight's test).
    // The sample lies above the Beacon's bolt, which crosses the Arch lower down.
    ASSERT_FALSE(DemoScreenCovers(280, 196));
    const std::vector<int> fill = Pixel(porch, 280, 196);
    const int from[3] = {90, 40, 160}, to[3] = {200, 220, 255};
    const float glare = 38.8f;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR((float(fill[c]) - glare - float(from[c])) / float(to[c] - from[c]), 0.4f, 0.06f)
            << c << ": " << fill[c];
}

// Where the flight starts, the Porch's Worm, Face and Arm stand before the
// camera: the worm wiggles (two weights a vertex, skinned on the CPU), the
// face's morph-weight track takes it from neutral through a smile, an open
// mouth and a wide one, and the arm waves (one weight, skinned by the
// hardware) in its blue outline. Two frames a sixth of a second apart match stored pictures,
// and the parts that never move are where the camera puts them by hand.
TEST_F(DemoWorld, ThePorchsWormFaceAndArmMoveBeforeTheCamera)
{
    gDecals.lay = true;
    Run(145);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    const int start = FlightStart();
    ASSERT_LT(start + 40, int(gFrames.size())) << start;
    const std::vector<uint8_t> first = Check(start + 30, "first_creatures_a.png");
    const std::vector<uint8_t> second = Check(start + 40, "first_creatures_b.png");
    EXPECT_NE(first, second);
    DecalsFade(start);
    // The worm's skin is a display-list skin the CPU has written; the arm's
    // a vertex-buffer skin the CPU never touched.
    EXPECT_EQ(gFrames[size_t(start + 30)].wormSkin & (BSKINFLAG_DISPLAYLIST | BSKINFLAG_CPUWRITTEN),
              BSKINFLAG_DISPLAYLIST | BSKINFLAG_CPUWRITTEN);
    EXPECT_NE(gFrames[size_t(start + 30)].armSkin, 0u);
    EXPECT_EQ(gFrames[size_t(start + 30)].armSkin & (BSKINFLAG_DISPLAYLIST | BSKINFLAG_CPUWRITTEN), 0u);
    for (const auto& [frame, picture] : {std::pair{start + 30, &first}, std::pair{start + 40, &second}}) {
        SCOPED_TRACE(frame);
        // clang 14 lets no lambda capture a structured binding
        const auto* shown = picture;
        const int frameShown = frame;
        auto at = [&](float x, float y, float z) {
            const auto [column, row] = Shown(frameShown, x, y, z);
            return Pixel(*shown, column, row);
        };
        // The face's disc (radius 10 about (0, 40, -140)) is yellow, red
        // where its mouth never moves (between the lips' middles, 3 and 5
        // below the centre); 13 to its side is the sky or what stands behind.
        const std::vector<int> face = at(0, 44, -140), mouth = at(0, 36, -140), beside = at(13, 40, -140);
        EXPECT_GT(face[0], face[2] + 60) << face[0] << " " << face[1] << " " << face[2];
        EXPECT_GT(face[1], face[2] + 40);
        EXPECT_GT(mouth[0], mouth[1] + 40) << mouth[0] << " " << mouth[1] << " " << mouth[2];
        EXPECT_FALSE(beside[0] > beside[2] + 60 && beside[1] > beside[2] + 40) << "not the face's yellow";
        // The worm's first bone never turns: its body 4 along from (-55,
        // 25, -140) is green. The arm's upper bone never turns either: 6 up
        // from (40, 15, -140) it is brown, red over green over blue.
        const std::vector<int> worm = at(-51, 25, -140), arm = at(40, 21, -140);
        EXPECT_GT(worm[1], worm[0] + 20) << worm[0] << " " << worm[1] << " " << worm[2];
        EXPECT_GT(worm[1], worm[2] + 20);
        EXPECT_GT(arm[0], arm[1]) << arm[0] << " " << arm[1] << " " << arm[2];
        EXPECT_GT(arm[1], arm[2]);
        // Its outline, (40, 90, 255) pushed 1.5 out along the normals, shows
        // blue (under the Porch's pale fog) within 2.5 beyond its right face
        // (x 42.5), between it and the green board behind.
        bool outlined = false;
        for (float x = 42.5f; x <= 45.0f && !outlined; x += 0.1f) {
            const std::vector<int> rim = at(x, 21, -140);
            outlined = rim[2] > rim[0] + 150 && rim[2] > rim[1] + 100;
        }
        EXPECT_TRUE(outlined);
        // The patches stand still. The Bezier dome, 60 across and 40 high
        // about (-60, 0, -100), passes through its crown control point (0,
        // 40, 0), the corner its four cubic pieces share, and falls away
        // from it on every side (its profile 37 high 5 out, by the cubic's
        // weights 0.579 x 40 + 0.347 x 36 + 0.069 x 20): 6 below the crown
        // it is the dome, pale and blue (rim (80, 80, 255), crown white,
        // under the Porch's fog), 4 above it is the sky, greener than red.
        const std::vector<int> dome = at(-60, 34, -100), overDome = at(-60, 44, -100);
        EXPECT_GT(dome[2], dome[1] + 20) << dome[0] << " " << dome[1] << " " << dome[2];
        EXPECT_LT(std::abs(dome[0] - dome[1]), 16);
        EXPECT_GT(overDome[1], overDome[0] + 20) << overDome[0] << " " << overDome[1] << " " << overDome[2];
        // The B-spline sheet, clamped at its edges, ends at its corner
        // control points: its left edge runs straight up at x 45 (70 - 25),
        // so 2 inside it the sheet's green (40, 128, 60 of 128) shows and 2
        // outside it does not.
        const std::vector<int> sheet = at(47, 45, -100), besideSheet = at(43, 45, -100);
        EXPECT_GT(sheet[1], sheet[0] + 60) << sheet[0] << " " << sheet[1] << " " << sheet[2];
        EXPECT_GT(sheet[1], sheet[2] + 40);
        EXPECT_FALSE(besideSheet[1] > besideSheet[0] + 60 && besideSheet[1] > besideSheet[2] + 40)
            << besideSheet[0] << " " << besideSheet[1] << " " << besideSheet[2];
    }
}

// The joints, systems and the pool seen from behind the flight's start, the
// systems showing their shapes: the Hook, the sleeping Weight, the hinged bars and
// the Posts in their own colours, the rag doll's capsules red checkered with
// white round the hero's actor, which they drive. Two frames match stored pictures, 100 frames apart.
// Then the package of the systems' data goes and comes back three times, and
// each time the Chain is built again with its link to the hook.
TEST_F(DemoWorld, TheJointsAndSystemsShowTheirBodiesAndComeBackWithTheirData)
{
    gWorksView = true;
    Run(185, {"simshapes=1"});
    EXPECT_EQ(gReload.cycles, 3);
    EXPECT_EQ(gReload.swung, 3);
    EXPECT_EQ(gReload.rebuilt, 3);
    EXPECT_EQ(gReload.tied, 3);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    const int start = FlightStart();
    ASSERT_LT(start + 120, int(gFrames.size())) << start;
    // The camera stands at (60, 70, -290) looking along -z with a field of
    // 90 degrees across: a point dx across, dy up and d ahead (d = -290 - z)
    // shows at column 256 - 256 dx / d (its right is -x), row 224 - 298.7 dy
    // / d (224 / 0.75 for 4:3).
    const auto at = [](const std::vector<uint8_t>& shown, float x, float y, float z) {
        const float d = -290.0f - z;
        return Pixel(shown, int(std::lround(256.0f - 256.0f * (x - 60.0f) / d)),
                     int(std::lround(224.0f - 298.7f * (y - 70.0f) / d)));
    };
    for (const int frame : {start + 20, start + 120}) {
        SCOPED_TRACE(frame);
        const std::vector<uint8_t> shown =
            Check(frame, frame == start + 20 ? "first_works_early.png" : "first_works_late.png");
        // The Hook (grey, 90 each) never moves: column 295, row 178.
        ASSERT_FALSE(DemoScreenCovers(295, 178));
        const std::vector<int> hook = at(shown, 40, 90, -420);
        EXPECT_LT(std::abs(hook[0] - hook[1]), 8) << hook[0] << " " << hook[1] << " " << hook[2];
        EXPECT_LT(std::abs(hook[1] - hook[2]), 12);
        // The Post at x -60 (white, 230 each), 15 up, 180 away: column 427, row 315.
        ASSERT_FALSE(DemoScreenCovers(427, 315));
        const std::vector<int> post = at(shown, -60, 15, -470);
        EXPECT_GT(post[0], 150) << post[0] << " " << post[1] << " " << post[2];
        EXPECT_LT(std::abs(post[0] - post[2]), 30);
        // The Weight (green, 120 200 120) sleeps at (5, 100, -420) until the
        // cut ten seconds in: column 256 + 256 x 55 / 130 = 364, row 224 -
        // 298.7 x 30 / 130 = 155.
        ASSERT_FALSE(DemoScreenCovers(364, 155));
        const std::vector<int> weight = at(shown, 5, 100, -420);
        EXPECT_GT(weight[1], weight[0] + 30) << weight[0] << " " << weight[1] << " " << weight[2];
        EXPECT_GT(weight[1], weight[2] + 30);
        // The doll's torso capsule (radius 30, 256 x 30 / d columns across
        // on screen), red checkered with white, drawn round the hero's body:
        // a red quad lies within that radius of where its body stands, where
        // the screen's panels leave the view open.
        const float* doll = gFrames[size_t(frame)].doll;
        ASSERT_NE(doll[1], 0.0f);
        const float d = -290.0f - doll[2];
        const int column = int(std::lround(256.0f - 256.0f * (doll[0] - 60.0f) / d));
        const int row = int(std::lround(224.0f - 298.7f * (doll[1] - 70.0f) / d));
        const int radius = int(256.0f * 30.0f / d);
        int reddest = -255;
        for (int y = std::max(row - radius, 0); y <= std::min(row + radius, 447); y++)
            for (int x = std::max(column - radius, 0); x <= std::min(column + radius, 511); x++) {
                if (DemoScreenCovers(x, y))
                    continue;
                const std::vector<int> c = Pixel(shown, x, y);
                reddest = std::max(reddest, c[0] - std::max(c[1], c[2]));
            }
        EXPECT_GT(reddest, 60) << column << " " << row;
    }
}

}   // namespace
