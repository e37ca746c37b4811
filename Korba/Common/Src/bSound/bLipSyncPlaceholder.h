// Placeholder until lip sync is built: the track and controller records and
// the calls the game makes. A track here is its frame count and one
// amplitude byte per frame; controllers are set up and attached as records
// only, and no node moves.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

struct _TBActorNodeInstance;

struct _TBLipSync {
    _TBResourceInfo info;
    uint32_t frameCount;        // at 60 a second
    uint32_t flags;
    const uint8_t* amplitudes;  // one per frame
};
using TBLipSync = _TBLipSync;

enum : uint32_t {
    BLIPSYNCCTRL_TARGET = 0x1,   // morph targets instead of rotations
};

// Target mode keeps the two targets in values[0] (as ints), the two scales in values[1] and the two
// thresholds in values[2]; rotation mode the angle scales, offset scales and thresholds per axis.
struct _TBLipSyncController {
    _TBLipSync* track;
    uint32_t flags;
    int32_t rotationOrder;
    int32_t useCount;
    float values[3][3];
    int32_t paused;
};
using TBLipSyncController = _TBLipSyncController;

// Whether the time (1/1024 s) lies within the track; each output given is filled.
int bsGetLipSyncData(_TBLipSync* track, float time, int* amplitude, int* viseme, int* weights);
// Clears the controller and sets rotation mode with these values.
void bsSetupLipSyncController(_TBLipSyncController* controller, int flags, int order, float angleX, float angleY,
                              float angleZ, float offsetX, float offsetY, float offsetZ, float thresholdX,
                              float thresholdY, float thresholdZ);
// Clears the controller and sets target mode.
void bsSetupLipSyncTargetController(_TBLipSyncController* controller, int flags, int target1, float scale1,
                                    float threshold1, int target2, float scale2, float threshold2);
// The track drives the node through the controller.
void bsAttachLipSyncToNode(_TBLipSync* track, _TBActorNodeInstance* node, _TBLipSyncController* controller);
// 1 when the controller drove the node and was taken off it, else 0.
int bsRemoveLipSyncFromNode(_TBActorNodeInstance* node, _TBLipSyncController* controller);
// Pauses (1) or resumes the controller; 1.
int bsPauseLipSync(_TBLipSyncController* controller, int pause);
