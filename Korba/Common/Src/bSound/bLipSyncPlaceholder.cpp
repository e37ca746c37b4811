// Placeholder until lip sync is built: tracks are read, controllers are records.
#include "bSound/bLipSyncPlaceholder.h"

#include <cstring>

// Answers amplitude queries from the track's frame bytes and keeps controllers as plain records,
// without touching a node. A setup call clears the whole controller, so it has to come before
// attaching; attach and remove then count uses up and down, and pause only sets a field.
int bsGetLipSyncData(_TBLipSync* track, float time, int* amplitude, int* viseme, int* weights)
{
    // Time 1024 gives frame 60 and time 18 gives frame 1; zero and negative times read frame 0.
    const int64_t frame = time > 0.0f ? int64_t(time * 60.0f / 1024.0f) : 0;
    const bool inside = track && frame < int64_t(track->frameCount);
    // The inside test comes first, so a null track or a frame past the end is never read.
    if (amplitude)
        *amplitude = inside && track->amplitudes ? track->amplitudes[frame] : 0;
    if (viseme)
        *viseme = -1;
    if (weights)
        std::memset(weights, 0, 8 * sizeof(int));
    return inside;
}

void bsSetupLipSyncController(_TBLipSyncController* controller, int flags, int order, float angleX, float angleY,
                              float angleZ, float offsetX, float offsetY, float offsetZ, float thresholdX,
                              float thresholdY, float thresholdZ)
{
    *controller = {};
    controller->flags = uint32_t(flags) & ~BLIPSYNCCTRL_TARGET;
    controller->rotationOrder = order;
    const float values[3][3] = {{angleX, angleY, angleZ}, {offsetX, offsetY, offsetZ}, {thresholdX, thresholdY, thresholdZ}};
    std::memcpy(controller->values, values, sizeof values);
}

void bsSetupLipSyncTargetController(_TBLipSyncController* controller, int flags, int target1, float scale1,
                                    float threshold1, int target2, float scale2, float threshold2)
{
    *controller = {};
    controller->flags = uint32_t(flags) | BLIPSYNCCTRL_TARGET;
    // The targets are stored as raw int bits in float slots; converting them to float would round
    // large values.
    std::memcpy(&controller->values[0][0], &target1, sizeof target1);
    std::memcpy(&controller->values[0][1], &target2, sizeof target2);
    controller->values[1][0] = scale1, controller->values[1][1] = scale2;
    controller->values[2][0] = threshold1, controller->values[2][1] = threshold2;
}

void bsAttachLipSyncToNode(_TBLipSync* track, _TBActorNodeInstance*, _TBLipSyncController* controller)
{
    controller->track = track;
    controller->useCount++;
    controller->paused = 0;
}

int bsRemoveLipSyncFromNode(_TBActorNodeInstance*, _TBLipSyncController* controller)
{
    if (controller->useCount <= 0)
        return 0;
    controller->useCount--;
    return 1;
}

int bsPauseLipSync(_TBLipSyncController* controller, int pause)
{
    // Only exactly 1 pauses; other values, even nonzero ones, resume.
    controller->paused = pause == 1;
    return 1;
}
