// Lip sync: tracks built by the lip-sync builder, read back, and controllers
// driving a jaw node and a face's morph targets on the virtual clock.
#include <cmath>

#include "Platform/plOS.h"
#include "bActor/bActorInstance.h"
#include "bMaths/bMathsQuat.h"
#include "bSound/bLipSync.h"
#include "lips/lips.h"
#include "samp/samp.h"
#include "../bActor/bActorDrawTestEnv.h"

namespace {

// Quarter turn in radians. A rotation setting of 1.0 reaches this angle when the amplitude is 255
// over its threshold, so the expected angles are steps x kRightAngle / 255.
constexpr float kRightAngle = 1.5707964f;

// Fixture that turns builder output into loaded tracks. LoadTracks packs the files and loads them,
// Track finds a track by name, Seconds moves the virtual clock and Run calls the controller on top
// of a node. Nothing plays by itself: a pose changes only when a test runs the controller after
// moving the clock.
class LipSync : public ActorDrawTest {
protected:
    // Packs the files (name, type) into a package held in memory and loads it.
    void LoadTracks(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        GcpPackage built;
        built.packageId = 0x6C00;
        built.blockSize = 32;
        // The name alone decides the type: a file called __lipsyncarray__ goes in as MISC, any
        // other as LIPS.
        for (const auto& [name, file] : files)
            built.entries.push_back({name, {name == "__lipsyncarray__" ? bFourCC("MISC") : bFourCC("LIPS")}, file});
        std::vector<uint8_t> file;
        std::string error;
        // The assertions here return from LoadTracks only. The calling test goes on with its own
        // lines, though it is already marked as failed.
        ASSERT_TRUE(gcpBuild(built, &file, &error)) << error;
        // The vector is freed on return while the package is still read by the tests, so the bytes
        // move to a heap block of their own.
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        package = bFixupPackage(image, uint32_t(file.size()), 0, "speech.gcp");
        ASSERT_NE(package, nullptr);
        packages.push_back(package);
        // The mask limits the load to lip-sync resources. The result counts tracks, not files: one
        // array file with two tracks gives 2.
        loaded = bLoadPackageResources(package, 1u << BRESOURCETYPE_LIPSYNC, BRESOURCEGROUP_DEFAULT, 0);
    }
    // Looks a track up by the CRC of its name. The result is null when the track was refused, so
    // tests can check a refusal with it.
    static _TBLipSync* Track(const char* name)
    {
        return reinterpret_cast<_TBLipSync*>(
            bkFindResourceByCRC(BRESOURCETYPE_LIPSYNC, bkStringCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0));
    }
    // Bytes of a data track with one amplitude a frame. Visemes are one byte a frame and weights
    // eight a frame; either may be left empty.
    static std::vector<uint8_t> Data(const char* name, std::vector<uint8_t> amplitudes,
                                     std::vector<uint8_t> visemes = {}, std::vector<uint8_t> weights = {})
    {
        LipsTrack track;
        track.name = name;
        track.amplitudes = std::move(amplitudes);
        track.visemes = std::move(visemes);
        track.weights = std::move(weights);
        return lipsBuild(track);
    }
    // Gives frame f the amplitude f, so a value read back names the frame it came from. This holds
    // up to 256 frames, after which the byte wraps to 0.
    static std::vector<uint8_t> Ramp(size_t frames)
    {
        std::vector<uint8_t> bytes(frames);
        for (size_t f = 0; f < frames; f++)
            bytes[f] = uint8_t(f);
        return bytes;
    }
    // Rounds to the nearest tick, so each step is off by half a tick at most and many steps of
    // 1/60 do not drift as truncated ones would.
    static void Seconds(double s) { plClockAdvance(OSTime(std::llround(s * OS_TIMER_CLOCK))); }
    // Calls only the topmost controller, which must itself call the one below if that is to run.
    // The -1 for a node without a controller keeps "just ended" (0) apart from "already gone".
    static int Run(_TBActorInstance* instance, _TBActorNodeInstance* node)
    {
        return node->controller ? node->controller(instance, node, node->controllerContext) : -1;
    }
    // The rotation may be off by 1e-6, but the position must be exactly 0, 0, 0, 1: taking a
    // controller off has to store the rest position, not compute something near it.
    static bool IdentityPose(const _TBActorNodeInstance* node)
    {
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                if (std::fabs(node->additionalOrientation[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f)
                    return false;
        return node->additionalPosition[0] == 0 && node->additionalPosition[1] == 0 &&
               node->additionalPosition[2] == 0 && node->additionalPosition[3] == 1;
    }
    // A jaw: an instance of a root with one child node.
    _TBActorInstance* Jaw()
    {
        // The second argument makes node 0 the parent, so nodes[0] is the root and nodes[1] the
        // jaw. A failed load gives null, which the tests assert on before they index the nodes.
        ActrSource source;
        source.nodes = {Node("root"), Node("jaw", 0)};
        _TBActor* actor = LoadWith(source, {});
        return actor ? Instance(actor) : nullptr;
    }
    // Expected morph weight for threshold 2 and scale 1. Amplitude 27 gives 25 / 255, about 0.098;
    // 2 or less gives 0.
    static float Weight(float amplitude) { return amplitude <= 2.0f ? 0.0f : (amplitude - 2.0f) / 255.0f; }
    // A controller below the lip sync: counts its calls.
    static int Counting(_TBActorInstance*, _TBActorNodeInstance*, void* context)
    {
        // The context is the test's own int, so that variable must live as long as the controller
        // is attached.
        ++*static_cast<int*>(context);
        return 1;
    }

    // The package of the latest LoadTracks call, null before it. Tests read its image and index
    // directly.
    _TBPackageIndex* package = nullptr;
    int loaded = 0;
};

TEST_F(LipSync, TracksReadAsTheBuilderWritesThem)
{
    // A WAV at 6000 Hz: one 60th (100 samples) at half scale, one silent, one at full.
    std::vector<int16_t> samples(300, 0);
    std::fill(samples.begin(), samples.begin() + 100, int16_t(16384));
    // The most negative sample has no positive 16-bit counterpart, so this frame shows that its
    // level comes out as 255 without overflowing.
    std::fill(samples.begin() + 200, samples.end(), int16_t(-32768));
    LipsTrack spoken;
    spoken.name = "spoken";
    spoken.amplitudes = lipsAmplitudes(samples, 6000);
    ASSERT_EQ(spoken.amplitudes, (std::vector<uint8_t>{127, 0, 255}));   // 16384 x 255 / 32768, truncated
    // Eight weights a frame, with only the very last byte set, at 60 x 8 + 7 = 487. Reading 99
    // back proves both the frame stride and the order within a frame.
    std::vector<uint8_t> weights(61 * 8);
    weights[60 * 8 + 7] = 99;
    std::vector<uint8_t> plain = Data("plain", Ramp(61));
    plain[0x2A] = plain[0x2B] = 0;   // the image's rates, which loading must leave alone
    LoadTracks({{"spoken", lipsBuild(spoken)},
                {"plain", plain},
                {"visemes", Data("visemes", Ramp(61), std::vector<uint8_t>(61, 2))},
                {"weighted", Data("weighted", Ramp(61), std::vector<uint8_t>(61, 3), weights)}});
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(Track("spoken")->frameCount, 3u);
    // The index counts offsets in blocks, so the byte position is the offset times the block size
    // of 32. Widening comes before the multiplication to keep it from wrapping in 32 bits.
    const uint64_t plainAt = uint64_t(bSearchIndex(package, bkStringCRC("plain", 0))->dataOffset) * package->blockSize;
    EXPECT_EQ(package->image[plainAt + 0x2A], 0)
        << "the rates go into the native record, never the image";
    const _TBLipSync* p = Track("plain");
    // These rates match the phases worked out in the procedural test: at time 16384 a rate gives
    // rate / 256 turns, so 1310 gives 5.1171875, 37 gives 0.14453125 and 154 gives 0.6015625.
    EXPECT_EQ(p->rates[0], 1310);
    EXPECT_EQ(p->rates[1], 37);
    EXPECT_EQ(p->rates[2], 154);

    // Time 1024 is frame 60; a negative time and frame 61 are outside.
    const struct {
        const char* track;
        // Time runs at 1024 units a second and frames at 60, so the frame is time x 60 / 1024.
        // 17.1 falls just inside frame 1, 34.2 inside frame 2, and 1041.1 is the first tenth
        // inside frame 61.
        float time;
        // A track without visemes reports -1 inside and outside its range, while one with visemes
        // reports 0 outside. Stored visemes come back times 43: 2 reads as 86 and 3 as 129.
        int inside, amplitude, viseme, lastWeight;
    } cases[] = {
        {"plain", 1024.0f, 1, 60, -1, 0},    {"plain", -1.0f, 0, 0, -1, 0},
        {"plain", 1041.1f, 0, 0, -1, 0},     {"visemes", 1024.0f, 1, 60, 86, 0},
        {"visemes", 1041.1f, 0, 0, 0, 0},    {"weighted", 1024.0f, 1, 60, 129, 99},
        {"spoken", 17.1f, 1, 0, -1, 0},      {"spoken", 34.2f, 1, 255, -1, 0},
    };
    for (const auto& c : cases) {
        // The -5 start values are never expected, so an output the call forgets to write shows up
        // as a mismatch.
        int amplitude = -5, viseme = -5, w[8];
        EXPECT_EQ(bsGetLipSyncData(Track(c.track), c.time, &amplitude, &viseme, w), c.inside) << c.track << c.time;
        EXPECT_EQ(amplitude, c.amplitude) << c.track << " " << c.time;
        EXPECT_EQ(viseme, c.viseme) << c.track << " " << c.time;
        // The weight is compared for tracks without weights and for times outside too, so the call
        // has to write zero there instead of leaving the array untouched.
        EXPECT_EQ(w[7], c.lastWeight) << c.track << " " << c.time;
    }
}

TEST_F(LipSync, ProceduralAmplitudeWorkedByHand)
{
    // At t = 16384 the phases are 5.1171875, 0.14453125 and 0.6015625 turns:
    // sin(0.1171875 x 180 / pi) + sin(0.14453125 x 180 / pi) + sin(0.6015625 x 180 / pi)
    // = 0.41793 + 0.91019 + 0.09040 = 1.41852; x 16 = 22.70, and x (255 x 0.05 + 64) / 4 = 27.22.
    std::vector<LipsTrack> tracks(2);
    tracks[0].name = "quiet", tracks[1].name = "loud";
    for (LipsTrack& t : tracks)
        t.procedural = true, t.frames = 1000;
    // The first track keeps the default loudness, whose factor is 64 / 4 = 16. Loudness 255 raises
    // it to 76.75 / 4 = 19.19, which takes the same sine sum from 22 to 27.
    tracks[1].loudness = 255;
    LoadTracks({{"__lipsyncarray__", lipsBuildArray(tracks)}});
    EXPECT_EQ(loaded, 2);
    for (const auto& [name, expected] : {std::pair{"quiet", 22}, std::pair{"loud", 27}}) {
        _TBLipSync* track = Track(name);
        ASSERT_NE(track, nullptr) << name;
        EXPECT_EQ(track->flags, BLIPSYNC_PROCEDURAL | BLIPSYNC_FROMARRAY);
        int amplitude = 0, viseme = 0;
        // Time 16384 is frame 960, inside the 1000 frames. The weights pointer may be null, and
        // the next call shows the same for the viseme.
        EXPECT_EQ(bsGetLipSyncData(track, 16384.0f, &amplitude, &viseme, nullptr), 1);
        EXPECT_EQ(amplitude, expected) << name;
        EXPECT_EQ(viseme, -1);
        // One unit after the last frame. The amplitude still holds 22 or 27 from the call before,
        // so the 0 below proves that it is cleared.
        EXPECT_EQ(bsGetLipSyncData(track, 1000 * 1024.0f / 60.0f + 1.0f, &amplitude, nullptr, nullptr), 0);
        EXPECT_EQ(amplitude, 0);
    }
}

TEST_F(LipSync, DamagedFilesAreRefused)
{
    // Ten amplitudes and ten visemes; dropping one byte leaves the last viseme missing while the
    // header still promises ten frames.
    std::vector<uint8_t> shortData = Data("short", Ramp(10), std::vector<uint8_t>(10, 1));
    shortData.pop_back();
    std::vector<uint8_t> noEnd = lipsBuildArray({});
    noEnd[0x0C] ^= 1;   // the closing record's CRC no longer closes it
    LipsTrack procedural;
    procedural.name = "fine";
    procedural.procedural = true;
    LoadTracks({{"short", shortData},
                {"header", std::vector<uint8_t>(0x2F, 0)},
                {"__lipsyncarray__", noEnd},
                {"fine", lipsBuild(procedural)}});
    // The sound track is last in the list, so this also shows that a refused file does not stop
    // the ones after it from loading.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Track("short"), nullptr);
    EXPECT_NE(Track("fine"), nullptr);
    EXPECT_TRUE(Logged("shorter than its frames"));
    EXPECT_TRUE(Logged("no closing record"));
}

TEST_F(LipSync, AJawOpensByThresholdAndLetsGoAtTheEnd)
{
    // 120 frames of amplitude 10, 11 from frame 60 on.
    std::vector<uint8_t> amplitudes(120, 10);
    std::fill(amplitudes.begin() + 60, amplitudes.end(), uint8_t(11));
    LoadTracks({{"line", Data("line", amplitudes)}});
    _TBActorInstance* instance = Jaw();
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* jaw = &instance->nodes[1];
    int below = 0;
    // Attached before the lip sync so that it ends up below it; the controller and its context
    // must both come back at the end.
    baSetActorNodeController(jaw, Counting, &below);
    _TBLipSyncController controller;
    // Rotation 1.0 about x, a shift of 0.5 along y, and a threshold of 10 on each axis. Only the
    // part of the amplitude above 10 moves the jaw.
    bsSetupLipSyncController(&controller, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0.5f, 0, 10.0f, 10.0f, 10.0f);
    bsAttachLipSyncToNode(Track("line"), jaw, &controller);
    EXPECT_EQ(controller.useCount, 1);

    // A value equal to the threshold: no turn.
    EXPECT_EQ(Run(instance, jaw), 1);
    EXPECT_TRUE(IdentityPose(jaw));
    // One above: 1 x pi/2 / 255 about x, and 0.5 along y.
    Seconds(1.0);
    // One second in is frame 60, the first with amplitude 11.
    EXPECT_EQ(Run(instance, jaw), 1);
    EXPECT_NEAR(jaw->additionalOrientation[1][1], std::cos(kRightAngle / 255.0f), 1e-6f);
    // The absolute value accepts either sign of the sine, which depends on the matrix's
    // handedness.
    EXPECT_NEAR(std::fabs(jaw->additionalOrientation[1][2]), std::sin(kRightAngle / 255.0f), 1e-6f);
    // Unlike the rotation, the shift is not divided by 255: one step over the threshold moves the
    // jaw the full 0.5.
    EXPECT_FLOAT_EQ(jaw->additionalPosition[1], 0.5f);

    // A pause of one second delays the end by one second.
    bsPauseLipSync(&controller, 1);
    Seconds(1.0);
    EXPECT_EQ(Run(instance, jaw), 1);
    bsPauseLipSync(&controller, 0);
    // The track lasts 120 / 60 = 2 seconds. With the paused second left out it now stands at 1.99,
    // in its last frame; the 0.02 further down takes it to 2.01, past the end.
    Seconds(0.99);
    EXPECT_EQ(Run(instance, jaw), 1);
    // Four runs up to here, the one made during the pause included.
    EXPECT_EQ(below, 4) << "the controller below is called first every time";
    Seconds(0.02);
    EXPECT_EQ(Run(instance, jaw), 0);
    EXPECT_TRUE(IdentityPose(jaw));
    // On ending, the lip sync unlinks itself and puts back what it found, the function and its
    // context together; one without the other would call Counting with a foreign pointer.
    EXPECT_EQ(jaw->controller, &Counting);
    EXPECT_EQ(jaw->controllerContext, &below);
    EXPECT_EQ(controller.useCount, 0);
    // Already off the node, so there is nothing to remove and the call reports 0.
    EXPECT_EQ(bsRemoveLipSyncFromNode(jaw, &controller), 0);
}

TEST_F(LipSync, UnderAnotherControllerItKeepsItsPoseAndCountAtTheEnd)
{
    LoadTracks({{"line", Data("line", std::vector<uint8_t>(60, 100))}});
    _TBActorInstance* instance = Jaw();
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* jaw = &instance->nodes[1];
    _TBLipSyncController controller;
    bsSetupLipSyncController(&controller, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0);
    bsAttachLipSyncToNode(Track("line"), jaw, &controller);
    EXPECT_EQ(Run(instance, jaw), 1);
    const float turned = jaw->additionalOrientation[1][1];
    int above = 0;
    baSetActorNodeController(jaw, Counting, &above);
    // Sixty frames last one second, so the track is over by now.
    Seconds(1.5);
    // Called directly because Run would reach only Counting, which does not pass the call on. The
    // track has ended, yet the controller is not on top and so cannot unlink itself: pose and
    // count stay.
    EXPECT_EQ(bLipSyncNodeController(instance, jaw, &controller), 0);
    EXPECT_EQ(controller.useCount, 1);
    EXPECT_EQ(jaw->additionalOrientation[1][1], turned);
    EXPECT_EQ(jaw->controller, &Counting);
    EXPECT_EQ(bsRemoveLipSyncFromNode(jaw, &controller), 0);
}

TEST_F(LipSync, ATrackWithoutVisemesGivesVisemeZero)
{
    // Driven by the viseme byte with a threshold of -1: a value of 0 turns the
    // jaw by 1 x 255 x pi/2 / 255, whatever lies after the amplitudes.
    LoadTracks({{"line", Data("line", std::vector<uint8_t>(3, 200))}});
    _TBActorInstance* instance = Jaw();
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* jaw = &instance->nodes[1];
    _TBLipSyncController controller;
    // A rotation of 255 makes a single step over the threshold a full quarter turn, so the result
    // is plain to see.
    bsSetupLipSyncController(&controller, BLIPSYNCCTRL_VISEME, BLIPSYNCROT_XYZ, 255.0f, 0, 0, 0, 0, 0, -1, -1, -1);
    bsAttachLipSyncToNode(Track("line"), jaw, &controller);
    EXPECT_EQ(Run(instance, jaw), 1);
    // The data call reports -1 for such a track, but the controller has to work with 0. With -1
    // the value would equal the threshold and the jaw would not turn, leaving a cosine of 1 here.
    EXPECT_NEAR(jaw->additionalOrientation[1][1], 0.0f, 1e-6f) << "a quarter turn about x";
}

TEST_F(LipSync, TargetsFollowTheAmplitudeAndTheVisemes)
{
    _TBActor* actor = LoadWith(MorphTriangleActor(ACTR_MESH_DISPLAYLIST), {});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    _TBActorNodeInstance* face = &instance->nodes[1];
    const _TBMesh* mesh = MeshOf(actor);
    // Copied before the first run, since the morph writes into the mesh's own positions. Three
    // floats a vertex put vertex 1 at index 3.
    const float x = mesh->positions[3], y = mesh->positions[4];
    // Amplitude 128 over threshold 1 with scale 2: 254/255; viseme 52 over 1 with scale 5: 1.
    LoadTracks({{"line", Data("line", {128, 128}, {52, 52})}});
    _TBLipSyncController controller;
    bsSetupLipSyncTargetController(&controller, 0, 0x101, 2.0f, 1.0f, 2, 5.0f, 1.0f);
    bsAttachLipSyncToNode(Track("line"), face, &controller);
    EXPECT_EQ(Run(instance, face), 1);
    // Vertex 1 moves by 254/255 x (10, 0, 0) + 1 x (0, 4, 0).
    EXPECT_NEAR(mesh->positions[3], x + 10.0f * 254.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(mesh->positions[4], y + 4.0f, 1e-4f);
    // Two frames last 0.033 seconds, so this step passes the end. Nothing was attached below,
    // which leaves the node without a controller.
    Seconds(0.05);
    EXPECT_EQ(Run(instance, face), 0);
    EXPECT_EQ(face->controller, nullptr);
}

// A data track on the jaw (the root) and a procedural one on the mouth's
// targets, frame by frame on the virtual clock, and both let go at their ends.
TEST_F(LipSync, AJawAndAMouthFrameByFrame)
{
    _TBActor* actor = LoadWith(MorphTriangleActor(ACTR_MESH_DISPLAYLIST), {});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    _TBActorNodeInstance* jaw = &instance->nodes[0];
    _TBActorNodeInstance* mouth = &instance->nodes[1];
    // Points into the live mesh, so each run shows through it, while x is a copy of the rest
    // position to measure from.
    const float* vertex = MeshOf(actor)->positions + 3;
    const float x = vertex[0];
    LipsTrack hum;
    hum.name = "hum";
    hum.procedural = true;
    // 90 frames against the speech's 120, so the mouth lets go at 1.5 seconds while the jaw keeps
    // moving.
    hum.frames = 90;
    LoadTracks({{"speech", Data("speech", Ramp(120))}, {"__lipsyncarray__", lipsBuildArray({hum})}});
    _TBLipSyncController jawControl, mouthControl;
    bsSetupLipSyncController(&jawControl, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0);
    bsSetupLipSyncTargetController(&mouthControl, 0, 1, 1.0f, 2.0f, 2, 1.0f, 0.0f);
    bsAttachLipSyncToNode(Track("speech"), jaw, &jawControl);
    bsAttachLipSyncToNode(Track("hum"), mouth, &mouthControl);
    // The clock moves at the end of each pass, so pass f sees time f / 60 and pass 0 sees the
    // moment of attaching.
    for (int frame = 0; frame < 120; frame++) {
        // The jaw: frame f has amplitude f, over threshold 0: f x pi/2 / 255 about x.
        ASSERT_EQ(Run(instance, jaw), 1) << frame;
        EXPECT_NEAR(jaw->additionalOrientation[1][1], std::cos(float(frame) * kRightAngle / 255.0f), 1e-5f) << frame;
        // The mouth: one target only (procedural), weight (amplitude - 2) / 255.
        const int running = Run(instance, mouth);
        // Frame 90 is the first past the end: that call returns 0 and detaches. From 91 on there
        // is no controller left to call, hence -1.
        EXPECT_EQ(running, frame < 90 ? 1 : frame == 90 ? 0 : -1) << frame;
        if (frame < 90) {
            int amplitude = 0;
            // The expected weight starts from the track's own amplitude at the same time, so this
            // checks the controller's timing and scaling, not the sine formula.
            bsGetLipSyncData(Track("hum"), float(frame) * 1024.0f / 60.0f, &amplitude, nullptr, nullptr);
            EXPECT_NEAR(vertex[0], x + 10.0f * Weight(float(amplitude)), 1e-4f) << frame;
        }
        Seconds(1.0 / 60.0);
    }
    EXPECT_EQ(mouth->controller, nullptr);
    // After 120 steps the clock stands at 2 seconds, the first moment past the speech.
    EXPECT_EQ(Run(instance, jaw), 0);
    EXPECT_TRUE(IdentityPose(jaw));
    EXPECT_EQ(jaw->controller, nullptr);
    EXPECT_EQ(jawControl.useCount, 0);
    EXPECT_EQ(mouthControl.useCount, 0);
}

TEST_F(LipSync, DeletingATrackEndsItsControllers)
{
    // 600 frames last ten seconds, so at half a second only the deletion can end the controllers.
    LoadTracks({{"line", Data("line", std::vector<uint8_t>(600, 90))}});
    _TBActorInstance* instance = Jaw();
    ASSERT_NE(instance, nullptr);
    _TBActorNodeInstance* jaw = &instance->nodes[1];
    _TBActorNodeInstance* root = &instance->nodes[0];
    int above = 0;
    _TBLipSyncController onTop, under;
    bsSetupLipSyncController(&onTop, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0);
    bsSetupLipSyncController(&under, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0);
    bsAttachLipSyncToNode(Track("line"), jaw, &onTop);
    bsAttachLipSyncToNode(Track("line"), root, &under);
    baSetActorNodeController(root, Counting, &above);   // not chained: `under` is below in name only
    Seconds(0.5);
    EXPECT_EQ(Run(instance, jaw), 1);
    // The jaw must be turned before the deletion, or the identity pose checked after it would
    // prove nothing.
    EXPECT_FALSE(IdentityPose(jaw));

    // Deleting acts on the attached controllers at once, with no run in between. What happens to
    // each depends on whether it is on top of its node.
    bDeleteResource(&Track("line")->info);
    // On top: taken off as at the end.
    EXPECT_TRUE(IdentityPose(jaw));
    EXPECT_EQ(jaw->controller, nullptr);
    EXPECT_EQ(onTop.useCount, 0);
    // Under another: no track, ends at its next call and reads nothing.
    EXPECT_EQ(under.track, nullptr);
    // The count stays up because the controller could not be unlinked from beneath Counting; only
    // its track pointer was cleared, which makes a later call harmless to the deleted record.
    EXPECT_EQ(under.useCount, 1);
    EXPECT_EQ(bLipSyncNodeController(instance, root, &under), 0);
    EXPECT_EQ(root->controller, &Counting);
}

TEST_F(LipSync, AFreedInstanceIsForgotten)
{
    LoadTracks({{"line", Data("line", std::vector<uint8_t>(600, 90))}});
    _TBActorInstance* instance = Jaw();
    ASSERT_NE(instance, nullptr);
    _TBLipSyncController controller;
    bsSetupLipSyncController(&controller, 0, BLIPSYNCROT_XYZ, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0);
    bsAttachLipSyncToNode(Track("line"), &instance->nodes[1], &controller);
    baFreeActorInstance(instance);
    // The fixture's list still names the freed instance, so it is emptied to keep later code from
    // going through that pointer.
    instances.clear();
    // The deletion must not reach the freed nodes (the sanitizer build watches).
    bDeleteResource(&Track("line")->info);
    EXPECT_EQ(controller.useCount, 1) << "the controller is left as it was";
}

}   // namespace
