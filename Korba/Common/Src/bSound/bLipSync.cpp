// Lip-sync values and the node controller that turns a node or sets its morph
// targets from them.
#include "bSound/bLipSync.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bMorph.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSoundInternal.h"

// Reads mouth movement from a lip-sync track and applies it to an actor node, as a turn and shift
// or as morph target weights. Setup fills a controller, attaching hooks bLipSyncNodeController
// onto the node and notes the pair in the attachments list, and each call of the hook works out
// the current frame from the timer. When the track runs out, the hook resets the node's pose and
// puts back the controller it replaced. The list exists so that tracks and nodes can be removed
// while controllers still refer to them.
const float bLipSyncDefaultFrequencies[3] = {0.32f, 0.0092f, 0.0376f};

namespace {

// One attachment: the controller and the node it was put on. The list lets a
// deleted track end its controllers and a freed instance drop its nodes.
struct Attachment {
    _TBLipSyncController* controller;
    _TBActorNodeInstance* node;
    Attachment* next;
};
// Holds at most one entry per controller, because Remember forgets the old one first.
Attachment* attachments = nullptr;

void Forget(_TBLipSyncController* controller)
{
    // Walking the links themselves lets the first entry be removed like the others.
    for (Attachment** link = &attachments; *link;) {
        if ((*link)->controller == controller) {
            Attachment* gone = *link;
            *link = gone->next;
            bkHeapFree(gone);
        } else {
            link = &(*link)->next;
        }
    }
}

void Remember(_TBLipSyncController* controller, _TBActorNodeInstance* node)
{
    Forget(controller);
    auto* entry = static_cast<Attachment*>(bSoundAlloc(sizeof(Attachment)));
    if (!entry)
        return;
    *entry = {controller, node, attachments};
    attachments = entry;
}

bool OnTop(const _TBActorNodeInstance* node, const _TBLipSyncController* controller)
{
    // Another controller may have been put over this one, and then the node must not be reset or
    // handed back through it.
    return node->controller == bLipSyncNodeController && node->controllerContext == controller;
}

// Identity pose, the previous controller back, the use count lowered.
void TakeOff(_TBActorInstance* instance, _TBActorNodeInstance* node, _TBLipSyncController* controller)
{
    baSetAdditionalNodeOrientation(node, bIdentityQuaternion, instance);
    baSetAdditionalNodePosition(node, bIdentityVector, instance);
    baSetActorNodeController(node, controller->previousController, controller->previousContext);
    controller->useCount--;
    Forget(controller);
}

// The frame's viseme byte, 0 for a track without visemes or outside it.
int VisemeByte(const _TBLipSync* track, uint32_t frame)
{
    if (!(track->flags & BLIPSYNC_VISEMES) || !track->visemes || frame >= track->frameCount)
        return 0;
    // With weights, a frame takes nine bytes, the viseme followed by eight weights, so frame 10
    // starts at byte 90. Without them it takes one byte.
    return track->visemes[size_t(frame) * (track->flags & BLIPSYNC_WEIGHTS ? 9 : 1)];
}

int ProceduralAmplitude(const _TBLipSync* track, float time)
{
    float sum = 0.0f;
    for (uint16_t rate : track->rates) {
        const float x = float(rate) * time * 2.3841858e-07f;
        sum += std::sin(((x - std::floor(x)) * 180.0f) / 3.1415927f);
    }
    const float amplitude = std::fabs(sum * 0.25f * (float(track->loudness) * 0.05f + 64.0f));
    return amplitude >= 255.0f ? 255 : int(amplitude);
}

// The weight a value gives over its threshold.
float Weight(float value, float threshold, float scale)
{
    // Value 255 over threshold 55 with scale 1 gives 200 / 255, about 0.78. At or below the
    // threshold the weight is exactly 0.
    return value <= threshold ? 0.0f : (value - threshold) * scale / 255.0f;
}

void EulerToQuat(int order, TBQuaternion q, const float* angles)
{
    using Convert = void (*)(TBQuaternion, float, float, float);
    static const Convert converts[6] = {bmEulerToQuatXYZ, bmEulerToQuatXZY, bmEulerToQuatYXZ,
                                        bmEulerToQuatYZX, bmEulerToQuatZXY, bmEulerToQuatZYX};
    // An order outside 0 to 5 falls back to XYZ instead of reading past the table.
    converts[order >= 0 && order < 6 ? order : 0](q, angles[0], angles[1], angles[2]);
}

void Rotate(_TBActorInstance* instance, _TBActorNodeInstance* node, const _TBLipSyncController* c, float value)
{
    float angles[3];
    TBVector offset = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int axis = 0; axis < 3; axis++) {
        const float over = value <= c->values[2][axis] ? 0.0f : value - c->values[2][axis];
        // Row 0 of values holds turns in quarter circles at full value, row 1 offsets per unit and
        // row 2 thresholds. Value 200 over threshold 50 leaves 150, so a turn of 1 becomes 150 *
        // 1.5708 / 255, about 0.92 radians. The offset is not divided by 255.
        angles[axis] = over * c->values[0][axis] * 1.5707964f / 255.0f;
        offset[axis] = over * c->values[1][axis];
    }
    TBQuaternion q;
    EulerToQuat(c->rotationOrder, q, angles);
    baSetAdditionalNodeOrientation(node, q, instance);
    baSetAdditionalNodePosition(node, offset, instance);
}

void SetTargets(_TBActorInstance* instance, _TBActorNodeInstance* node, const _TBLipSyncController* c,
                float amplitude, uint32_t frame)
{
    int32_t target[2];
    // Target controllers keep two integers in the float array as raw bits, so they must be copied
    // out; reading them as floats would give nonsense.
    std::memcpy(target, &c->values[0][0], sizeof target);
    unsigned char targets[2] = {uint8_t(target[0]), uint8_t(target[1])};
    float weights[2] = {Weight(amplitude, c->values[2][0], c->values[1][0]), 0.0f};
    unsigned int count = 1;
    // A second target of 0 means none, and procedural tracks drive only the first. The first
    // target follows the amplitude, the second the viseme.
    if (!(c->track->flags & BLIPSYNC_PROCEDURAL) && target[1] != 0) {
        weights[1] = Weight(float(VisemeByte(c->track, frame)), c->values[2][1], c->values[1][1]);
        count = 2;
    }
    baSetMorphTargetList(instance, node, count, targets, weights, c->flags & BLIPSYNCCTRL_NORMALS ? 2 : 0);
}

}   // namespace

int bsGetLipSyncData(_TBLipSync* track, float time, int* amplitude, int* viseme, int* weights)
{
    // Time runs at 1024 units per second and frames at 60, so time 512 is frame 30. Negative or
    // NaN times count as outside, and frame 0 is then only a placeholder.
    const bool inside = time >= 0.0f && uint64_t(time * 60.0f / 1024.0f) < track->frameCount;
    const uint32_t frame = inside ? uint32_t(time * 60.0f / 1024.0f) : 0;
    if (weights)
        std::memset(weights, 0, 8 * sizeof(int));
    if (track->flags & BLIPSYNC_PROCEDURAL) {
        if (amplitude)
            *amplitude = inside ? ProceduralAmplitude(track, time) : 0;
        // -1 says that the track has no visemes, whereas 0 can be a real value or a time outside
        // the track.
        if (viseme)
            *viseme = -1;
        return inside;
    }
    if (amplitude)
        *amplitude = inside ? track->amplitudes[frame] : 0;
    if (viseme)
        *viseme = !(track->flags & BLIPSYNC_VISEMES) ? -1 : inside ? 43 * VisemeByte(track, frame) : 0;
    if (weights && inside && (track->flags & BLIPSYNC_VISEMES) && (track->flags & BLIPSYNC_WEIGHTS))
        for (int i = 0; i < 8; i++)
            weights[i] = track->visemes[size_t(frame) * 9 + 1 + i];
    return inside;
}

void bsSetupLipSyncController(_TBLipSyncController* controller, int flags, int order, float angleX, float angleY,
                              float angleZ, float offsetX, float offsetY, float offsetZ, float thresholdX,
                              float thresholdY, float thresholdZ)
{
    // The reset below clears the track pointer, so an old list entry would no longer describe this
    // controller.
    Forget(controller);
    *controller = {};
    controller->flags = uint32_t(flags) & ~BLIPSYNCCTRL_TARGET;
    controller->rotationOrder = order;
    const float values[3][3] = {{angleX, angleY, angleZ}, {offsetX, offsetY, offsetZ}, {thresholdX, thresholdY, thresholdZ}};
    std::memcpy(controller->values, values, sizeof values);
}

void bsSetupLipSyncTargetController(_TBLipSyncController* controller, int flags, int target1, float scale1,
                                    float threshold1, int target2, float scale2, float threshold2)
{
    Forget(controller);
    *controller = {};
    controller->flags = uint32_t(flags) | BLIPSYNCCTRL_TARGET;
    // The integers are stored bit for bit, as SetTargets expects; assigning them would convert
    // them to floats.
    std::memcpy(&controller->values[0][0], &target1, sizeof target1);
    std::memcpy(&controller->values[0][1], &target2, sizeof target2);
    controller->values[1][0] = scale1, controller->values[1][1] = scale2;
    controller->values[2][0] = threshold1, controller->values[2][1] = threshold2;
}

void bsAttachLipSyncToNode(_TBLipSync* track, _TBActorNodeInstance* node, _TBLipSyncController* controller)
{
    controller->track = track;
    controller->startTime = bkTimerRead();
    controller->pausedTime = 0;
    controller->pauseStart = 0;
    controller->useCount++;
    // Attached again on top of itself, it keeps what it had replaced.
    if (!OnTop(node, controller)) {
        controller->previousController = node->controller;
        controller->previousContext = node->controllerContext;
    }
    baSetActorNodeController(node, bLipSyncNodeController, controller);
    Remember(controller, node);
}

int bsRemoveLipSyncFromNode(_TBActorNodeInstance* node, _TBLipSyncController* controller)
{
    if (!node || !OnTop(node, controller))
        return 0;
    TakeOff(nullptr, node, controller);
    return 1;
}

int bsPauseLipSync(_TBLipSyncController* controller, int pause)
{
    if (pause == 1) {
        // A second pause keeps the first start time, so the whole pause is counted on resuming.
        if (!controller->pauseStart)
            controller->pauseStart = std::max<uint64_t>(bkTimerRead(), 1);   // 0 means running
    } else if (controller->pauseStart) {
        // Paused time is added up and later taken off the elapsed time, so the track continues at
        // the frame where it halted.
        controller->pausedTime += bkTimerRead() - controller->pauseStart;
        controller->pauseStart = 0;
    }
    return 1;
}

int bLipSyncNodeController(_TBActorInstance* instance, _TBActorNodeInstance* node, void* context)
{
    auto* c = static_cast<_TBLipSyncController*>(context);
    // The replaced controller runs first, even during a pause, so this one's pose is applied on
    // top of its result.
    if (c->previousController)
        c->previousController(instance, node, c->previousContext);
    if (c->pauseStart)
        return 1;
    int64_t frame = -1;
    if (c->useCount != 0 && c->track) {
        const int64_t elapsed = int64_t(bkTimerRead() - (c->startTime + c->pausedTime));
        // Half a second of timer ticks gives frame 30. A timer frequency of 0 gives -1, which ends
        // the track instead of dividing by zero.
        frame = bTimerFrequency ? elapsed * 60 / int64_t(bTimerFrequency) : -1;
    }
    // The negative test must stay first: without a track the frame is -1, and the track pointer is
    // then never read.
    if (frame < 0 || frame >= int64_t(c->track->frameCount)) {
        if (OnTop(node, c))
            TakeOff(instance, node, c);
        return 0;
    }
    const _TBLipSync* track = c->track;
    float value;
    // The frame is turned back into track time, frame 60 becoming 1024, so procedural movement
    // also advances in steps of a frame.
    if (track->flags & BLIPSYNC_PROCEDURAL)
        value = float(ProceduralAmplitude(track, float(frame) * 1024.0f / 60.0f));
    else if (!(c->flags & BLIPSYNCCTRL_TARGET) && (c->flags & BLIPSYNCCTRL_VISEME))
        value = float(VisemeByte(track, uint32_t(frame)));
    else
        value = float(track->amplitudes[frame]);
    if (c->flags & BLIPSYNCCTRL_TARGET)
        SetTargets(instance, node, c, value, uint32_t(frame));
    else
        Rotate(instance, node, c, value);
    return 1;
}

// Before a track goes: a controller on top of its node is taken off as at the
// track's end; one under another controller loses its track and ends at its
// next call.
void bLipSyncEndTrack(const _TBLipSync* track)
{
    for (Attachment* entry = attachments; entry;) {
        // Taken before the entry is freed by TakeOff or Forget. It stays valid because those free
        // only this controller's single entry.
        Attachment* next = entry->next;
        _TBLipSyncController* c = entry->controller;
        if (c->track == track) {
            if (OnTop(entry->node, c))
                TakeOff(nullptr, entry->node, c);
            else
                Forget(c);
            // With no track, a controller buried under another gets frame -1 at its next call and
            // ends there.
            c->track = nullptr;
        }
        entry = next;
    }
}

// Only list entries are dropped; the nodes and controllers themselves are not touched.
void bLipSyncForgetNodes(const _TBActorNodeInstance* nodes, int count)
{
    for (Attachment** link = &attachments; *link;) {
        Attachment* entry = *link;
        const auto at = reinterpret_cast<uintptr_t>(entry->node), first = reinterpret_cast<uintptr_t>(nodes);
        // The end is exclusive, so a node just past the array stays listed. Comparing as integers
        // gives a defined order even for nodes from unrelated arrays.
        if (at >= first && at < first + size_t(count) * sizeof *nodes) {
            *link = entry->next;
            bkHeapFree(entry);
        } else {
            link = &entry->next;
        }
    }
}
