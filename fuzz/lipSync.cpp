// Lip sync: the input's first byte says whether the rest is one track
// ("LIPS", bit 0 clear) or a package's array of procedural tracks (bit 0
// set). The package's lip sync is loaded as a package load does, the array
// first; then each track it registered (found by the CRC its record names,
// as a speech line finds its track) is read as a speaking character's mouth
// reads it: frame by frame at 60 a second through its first ten seconds,
// then at times spread over its whole length, its last frames, past its end
// and before its start. Each then drives the hero's open head as the game's
// lip sync does, through the sound layer's controllers: a morph-target
// controller on the head (and one that also follows the visemes), rotation
// controllers on the head and the mouth (one by the level, one by the
// viseme). The instance is posed a frame at a time through its first second
// and then as above, each controller's start moved back by that frame in
// place of the clock. The controllers are taken off the nodes as the game
// takes them off, but for the last track's last one, which the track's
// deletion with the package must end.
#include <algorithm>
#include <string>
#include <vector>

#include "actor/actor.h"
#include "bActor/bActorInstance.h"
#include "bActor/bActorLoaders.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bSound/bLipSync.h"
#include "fuzzSupport.h"
#include "hero/hero.h"

namespace {

constexpr uint32_t FZ_LIPS_RECORD = 0x30;
constexpr uint32_t FZ_LIPS_READ_FRAMES = 600;
constexpr uint32_t FZ_LIPS_POSED_FRAMES = 90;
constexpr uint32_t FZ_LIPS_SPREAD = 32;

// The frames read: the first `first` one by one, then spread over the whole
// track, its last ones, past its end and before its start.
std::vector<double> fzFrames(uint32_t frames, uint32_t first)
{
    std::vector<double> list;
    for (uint32_t f = 0; f < std::min(frames, first); ++f)
        list.push_back(f);
    for (uint32_t i = 0; i <= FZ_LIPS_SPREAD; ++i)
        list.push_back(double(frames) * i / FZ_LIPS_SPREAD);
    for (double f : {double(frames) - 1.0, double(frames) - 0.5, double(frames) + 1.0, -1.0})
        list.push_back(f);
    return list;
}

void fzReadTrack(_TBLipSync* track)
{
    int amplitude = 0, viseme = 0, weights[8] = {};
    uint32_t sum = 0;
    for (double frame : fzFrames(track->frameCount, FZ_LIPS_READ_FRAMES)) {
        sum += uint32_t(bsGetLipSyncData(track, float(frame * 1024.0 / 60.0), &amplitude, &viseme, weights));
        sum += uint32_t(amplitude + viseme);
        for (int w : weights)
            sum += uint32_t(w);
    }
    sum += uint32_t(bsGetLipSyncData(track, -0.0f, &amplitude, &viseme, weights));
    (void)sum;
}

// The hero's open head, with its morph targets, as the face attachments make
// it: loaded once and kept.
_TBActor* fzHead()
{
    static _TBActor* head = [] {
        ActrSource source;
        heroMakeHead(&source, true);
        std::vector<uint8_t> file;
        std::string error;
        if (!actrBuild(source, &file, &error))
            __builtin_trap();
        return reinterpret_cast<_TBActor*>(fzKeptResource("head.act", "ACTR", file, bLoadActorByCRC));
    }();
    return head;
}

struct fzMouth {
    _TBActorNodeInstance* node;
    _TBLipSyncController controller;
};

// Drives the instance's head and mouth by the track; the last controller
// stays on the mouth when `keep` is set.
void fzDriveHead(_TBActorInstance* instance, fzMouth (&mouths)[4], _TBLipSync* track, bool keep)
{
    _TBActorNodeInstance* head = instance->nodes;
    _TBActorNodeInstance* mouth = baFindNodeByCRC(instance->nodes, bkStringCRC("mouth", 0));
    for (int i = 0; i < 4; ++i)
        mouths[i].node = i == 3 && mouth ? mouth : head;
    bsSetupLipSyncTargetController(&mouths[0].controller, 0, 0, 1.2f, 10.0f, 0, 1.0f, 0.0f);
    bsSetupLipSyncTargetController(&mouths[1].controller, BLIPSYNCCTRL_NORMALS, 2, 1.0f, 5.0f, 4, 1.0f, 5.0f);
    bsSetupLipSyncController(&mouths[2].controller, 0, BLIPSYNCROT_XYZ, 0.4f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f,
                             8.0f, 8.0f);
    bsSetupLipSyncController(&mouths[3].controller, BLIPSYNCCTRL_VISEME, BLIPSYNCROT_ZYX, 0.0f, 0.3f, 0.2f, 0.1f,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    for (fzMouth& m : mouths)
        bsAttachLipSyncToNode(track, m.node, &m.controller);
    for (double frame : fzFrames(track->frameCount, FZ_LIPS_POSED_FRAMES)) {
        const uint64_t back = uint64_t(std::max(frame, 0.0) * double(bTimerFrequency) / 60.0);
        const uint64_t now = bkTimerRead();
        for (fzMouth& m : mouths)
            m.controller.startTime = now - back;
        // As the animation queue poses a playing instance: each node's controller, then the matrices.
        for (int i = 0; i < instance->actor->nodeCount; i++) {
            _TBActorNodeInstance* node = &instance->nodes[i];
            if (node->controller)
                node->controller(instance, node, node->controllerContext);
        }
        baPrepActorInstance(instance, 1);
    }
    for (int i = 0; i < (keep ? 3 : 4); ++i)
        bsRemoveLipSyncFromNode(mouths[i].node, &mouths[i].controller);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fzStartKernel();
    fzHead();
    fzHeapCheck heap;
    const bool array = data[0] & 1;
    const char* name = array ? "__lipsyncarray__" : "fuzz.lip";
    _TBPackageIndex* package = fzPackageOfOne(name, "LIPS", data + 1, size - 1);
    if (!package)
        return 0;
    bLoadPackageResources(package, 1u << BRESOURCETYPE_LIPSYNC, BRESOURCEGROUP_DEFAULT, 0);
    std::vector<uint32_t> crcs;
    if (array)
        for (size_t at = 1 + 0x0C; at + 4 <= size; at += FZ_LIPS_RECORD)
            crcs.push_back(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                           data[at + 3]);
    else
        crcs.push_back(bkStringCRC(name, 0));
    std::vector<_TBLipSync*> tracks;
    for (uint32_t crc : crcs)
        if (_TBResourceInfo* found =
                bkFindResourceByCRC(BRESOURCETYPE_LIPSYNC, crc, package->packageId, BRESOURCEGROUP_ANY, 0))
            tracks.push_back(reinterpret_cast<_TBLipSync*>(found));
    _TBActorInstance* instance = bInitActorInstance(nullptr, fzHead(), 1, 0, "File", __LINE__);
    fzMouth mouths[4] = {};
    for (size_t t = 0; t < tracks.size(); ++t) {
        fzReadTrack(tracks[t]);
        if (instance)
            fzDriveHead(instance, mouths, tracks[t], t + 1 == tracks.size());
    }
    // The last track goes while the mouth still reads it.
    bDeletePackageResources(package->packageId, 0xFFFFFFFFu);
    if (instance)
        baFreeActorInstance(instance);
    bkClosePackage(package);
    return 0;
}
