// Lip sync: tracks that say how far a mouth opens, frame by frame at 60 a
// second, and controllers that make a track drive one node of an actor.
//
// A track ("LIPS") is either data (one amplitude byte per frame, optionally
// followed by a viseme byte, or a viseme byte and eight morph weights, per
// frame) or procedural (three oscillators and a loudness, running for its
// number of frames). A package's procedural tracks usually come together in
// one "__lipsyncarray__" file of 48-byte records. The loaders read the file
// by fields into a native record that owns a copy of the frame data, so no
// file image is kept or written to.
//
// A controller (owned by the caller) is attached to a node: it becomes the
// node's controller, calls the controller it replaced first, and each time
// the queue poses the instance it turns and moves the node (rotation mode,
// for a jaw) or sets one or two morph targets (target mode, for a face) from
// the value of the current frame. When the frame runs past the track it takes
// itself off the node. The layer keeps a record of every attachment, so that
// deleting a track ends the controllers still reading it, and freeing an
// instance forgets the attachments to its nodes.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

struct _TBActorInstance;
struct _TBActorNodeInstance;

// The oscillator rates every track is given at load, × 4096 truncated.
extern const float bLipSyncDefaultFrequencies[3];

enum : uint32_t {
    BLIPSYNC_VISEMES = 0x4,       // a viseme stream follows the amplitudes
    BLIPSYNC_WEIGHTS = 0x8,       // each viseme entry is a viseme byte and eight weights
    BLIPSYNC_PROCEDURAL = 0x20,   // no frame data: oscillators
    BLIPSYNC_DELETED = 0x4000,    // an array record that has been deleted
    BLIPSYNC_FROMARRAY = 0x8000,  // registered from "__lipsyncarray__"
};

struct _TBLipSync {
    _TBResourceInfo info;
    uint32_t frameCount;          // at 60 a second
    uint32_t flags;
    uint8_t loudness;             // of a procedural track, 0 to 255
    uint16_t rates[3];            // oscillator rates of a procedural track
    const uint8_t* amplitudes;    // one per frame, or null for a procedural track
    const uint8_t* visemes;       // with BLIPSYNC_VISEMES: 1 or 9 bytes per frame
};
using TBLipSync = _TBLipSync;

enum : uint32_t {
    BLIPSYNCCTRL_TARGET = 0x1,    // morph targets instead of rotations
    BLIPSYNCCTRL_NORMALS = 0x2,   // handed to the morph-target call as its flag 2
    BLIPSYNCCTRL_VISEME = 0x10,   // rotation mode: driven by the viseme byte
};

enum EBLipSyncRotationOrder : int32_t {
    BLIPSYNCROT_XYZ,
    BLIPSYNCROT_XZY,
    BLIPSYNCROT_YXZ,
    BLIPSYNCROT_YZX,
    BLIPSYNCROT_ZXY,
    BLIPSYNCROT_ZYX,
};

using TBLipSyncNodeController = int (*)(_TBActorInstance* instance, _TBActorNodeInstance* node, void* context);

// Target mode keeps the two targets in values[0] (as ints), the two scales in
// values[1] and the two thresholds in values[2]; rotation mode the angle
// scales, offset scales and thresholds per axis.
struct _TBLipSyncController {
    _TBLipSync* track;
    uint32_t flags;
    int32_t rotationOrder;        // EBLipSyncRotationOrder
    int32_t useCount;
    float values[3][3];
    TBLipSyncNodeController previousController;
    void* previousContext;
    uint64_t startTime;           // timer ticks
    uint64_t pausedTime;          // accumulated
    uint64_t pauseStart;          // 0 while running
};
using TBLipSyncController = _TBLipSyncController;

// The LIPS loader: the track of the entry, or null when it is missing or damaged.
_TBResourceInfo* bLoadLipSyncByCRC(_TBPackageIndex* package, uint32_t crc);
// Ends the controllers still reading the track, then frees it.
void bDeleteLipSync(_TBResourceInfo* lipSync);
// Registers the records of the package's "__lipsyncarray__"; how many.
int bLoadLipSyncArray(_TBPackageIndex* package);

// Whether the time (1/1024 s; negative is outside) lies within the track;
// each output given is filled (weights: eight ints).
int bsGetLipSyncData(_TBLipSync* track, float time, int* amplitude, int* viseme, int* weights);
// Clears the controller and sets rotation mode with these values.
void bsSetupLipSyncController(_TBLipSyncController* controller, int flags, int order, float angleX, float angleY,
                              float angleZ, float offsetX, float offsetY, float offsetZ, float thresholdX,
                              float thresholdY, float thresholdZ);
// Clears the controller and sets target mode; target2 0 drives one target.
void bsSetupLipSyncTargetController(_TBLipSyncController* controller, int flags, int target1, float scale1,
                                    float threshold1, int target2, float scale2, float threshold2);
// Starts the track at frame 0 on the node through the controller.
void bsAttachLipSyncToNode(_TBLipSync* track, _TBActorNodeInstance* node, _TBLipSyncController* controller);
// 1 when the controller drove the node and was taken off it, else 0.
int bsRemoveLipSyncFromNode(_TBActorNodeInstance* node, _TBLipSyncController* controller);
// Pauses (1) or resumes (anything else) the controller; 1.
int bsPauseLipSync(_TBLipSyncController* controller, int pause);
// The node controller: 1 while it drives the node, 0 once it has taken itself off.
int bLipSyncNodeController(_TBActorInstance* instance, _TBActorNodeInstance* node, void* context);
// Forgets the attachments to `count` nodes from `nodes`, which are about to be freed.
void bLipSyncForgetNodes(const _TBActorNodeInstance* nodes, int count);
