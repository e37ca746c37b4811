// The overlay element's tasks: queueing changes and running them.
#include <cmath>

#include "Framework/Overlays/COverlay.h"
#include "Framework/Util/UtilMaths.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsTypes.h"

namespace {

// The approach mode's ends: t snaps to them once this close.
constexpr float APPROACH_END = 0.99f;
constexpr float APPROACH_START = 0.001f;

// The easing curve of the first curve bit set; a straight line without one.
float Ease(float t, uint32_t flags)
{
    // Half strength takes the mean of the curve and the straight line: at t 0.5,
    // OVERLAYTASK_ONEMINUSCOS gives about 0.29, which becomes about 0.40. OVERLAYTASK_SIN2_3PI is
    // 0 at both ends, so the value swings out and back three times.
    float c = t;
    if (flags & OVERLAYTASK_SIN2_3HALFPI) {
        const float s = std::sin(3.0f * BM_PI * t / 2.0f);
        c = s * s;
    } else if (flags & OVERLAYTASK_ONEMINUSCOS) {
        c = 1.0f - std::cos(BM_PI * t / 2.0f);
    } else if (flags & OVERLAYTASK_SIN2_HALFPI) {
        const float s = std::sin(BM_PI * t / 2.0f);
        c = s * s;
    } else if (flags & OVERLAYTASK_SIN_HALFPI) {
        c = std::sin(BM_PI * t / 2.0f);
    } else if (flags & OVERLAYTASK_SIN2_3PI) {
        const float s = std::sin(3.0f * BM_PI * t);
        c = s * s;
    }
    const float strength = (flags & OVERLAYTASK_HALFSTRENGTH) ? 0.5f : 1.0f;
    return t + (c - t) * strength;
}

}   // namespace

void COverlay::AlterTo(EOverlayInfoType type, float a, float b, float c, float d, float duration, float delay,
                       unsigned int mode, unsigned int flags)
{
    if (type < 0 || type >= OVERLAYINFO_COUNT)
        return;
    TOVERLAYINFO& info = m_info[type];
    // The top bit of mode makes the amounts relative.
    const bool relative = int32_t(mode) < 0;
    const float amounts[4] = {a, b, c, d};
    const bool full = info.taskCount >= OVERLAY_TASKS;
    if (full)
        bkPrintf("COverlay::AlterFrom - No task slots left for task type [%d]\n", int(type));
    // A zero duration must not be queued, since RunTask divides by it. Here relative amounts add
    // to the current value, not to the last queued target: with value 10 and a task queued to 30,
    // a relative 5 gives 15 at once, but 35 when queued.
    if (duration == 0.0f || full) {
        const float* base = info.value;
        SetInfo(type, amounts[0] + (relative ? base[0] : 0.0f), amounts[1] + (relative ? base[1] : 0.0f),
                amounts[2] + (relative ? base[2] : 0.0f), amounts[3] + (relative ? base[3] : 0.0f));
        return;
    }
    TOVERLAYTASK& task = info.tasks[info.taskCount];
    // A new task starts where the one before it will end, so queued changes join without a jump.
    // The start is fixed now and is not read again when the task begins.
    const float* from = info.taskCount > 0 ? info.tasks[info.taskCount - 1].to : info.value;
    for (int i = 0; i < 4; ++i) {
        task.from[i] = from[i];
        task.to[i] = relative ? from[i] + amounts[i] : amounts[i];
    }
    task.delay = delay;
    task.t = 0.0f;
    task.duration = duration;
    task.flags = flags;
    ++info.taskCount;
    m_dirty = 2;
}

void COverlay::AlterToIdx(EOverlayInfoType type, unsigned int index, float value, float duration, float delay,
                          unsigned int mode, unsigned int flags)
{
    if (type < 0 || type >= OVERLAYINFO_COUNT || index > 3)
        return;
    float amounts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // AlterTo always takes four amounts, so the other three must be neutral: their current values
    // when absolute, zero when relative.
    if (int32_t(mode) >= 0)
        for (int i = 0; i < 4; ++i)
            amounts[i] = m_info[type].value[i];
    amounts[index] = value;
    AlterTo(type, amounts[0], amounts[1], amounts[2], amounts[3], duration, delay, mode, flags);
}

// Moves one task on by a frame and writes the eased value. It returns true at the end without
// writing, leaving the final value to Update. Looping and ping-pong tasks do not finish, so tasks
// queued behind them do not start.
bool COverlay::RunTask(TOVERLAYTASK& task, float dt, float* value)
{
    if (task.delay > 0.0f) {
        // The frame that uses up the delay does not move t, and its leftover time is dropped.
        task.delay -= dt;
        return false;
    }
    const bool approach = (task.flags & OVERLAYTASK_APPROACH) != 0;
    if (!(task.flags & OVERLAYTASK_BACKWARDS)) {
        if (approach) {
            // In approach mode the duration is the share of the remaining way covered per call,
            // whatever dt is: 0.25 takes t from 0 to 0.25, then 0.4375. It would only creep
            // towards the end, hence the snap.
            task.t = task.duration > 1.0f ? 1.0f : task.t + (1.0f - task.t) * task.duration;
            if (task.t >= APPROACH_END)
                task.t = 1.0f;
        } else {
            task.t += dt / task.duration;
        }
        if (task.t >= 1.0f) {
            if (task.flags & OVERLAYTASK_LOOP) {
                // The overshoot is kept so the pace stays even: 1.05 wraps to 0.05, and in
                // ping-pong 1.1 turns back to 0.9.
                task.t -= 1.0f;
            } else if (task.flags & OVERLAYTASK_PINGPONG) {
                task.t = 2.0f - task.t;
                task.flags |= OVERLAYTASK_BACKWARDS;
            } else {
                return true;
            }
        }
    } else {
        if (approach) {
            task.t = task.duration > 1.0f ? 0.0f : task.t - task.t * task.duration;
            if (task.t <= APPROACH_START)
                task.t = 0.0f;
        } else {
            task.t -= dt / task.duration;
        }
        if (task.t <= 0.0f) {
            if (task.flags & OVERLAYTASK_LOOP) {
                task.t += 1.0f;
            } else if (task.flags & OVERLAYTASK_PINGPONG) {
                task.t = std::fabs(task.t);
                task.flags &= ~OVERLAYTASK_BACKWARDS;
            } else {
                return true;
            }
        }
    }
    const float e = Ease(task.t, task.flags);
    for (int i = 0; i < 4; ++i)
        value[i] = task.from[i] + (task.to[i] - task.from[i]) * e;
    return false;
}

void COverlay::Update()
{
    if ((m_prevFlags & OVERLAYFLAG_HIDDEN) && !(m_flags & OVERLAYFLAG_HIDDEN))
        m_dirty = 2;
    // Stored before the frozen test, so that showing a frozen overlay again still marks it dirty.
    m_prevFlags = m_flags;
    if (m_flags & OVERLAYFLAG_FROZEN)
        return;
    const float dt = OverlayFrameTime();
    for (int type = 0; type < OVERLAYINFO_COUNT; ++type) {
        TOVERLAYINFO& info = m_info[type];
        if (info.taskCount == 0)
            continue;
        // Every frame with a queued task rebuilds the matrix, even while the task's delay runs.
        m_dirty = 2;
        TOVERLAYTASK& head = info.tasks[0];
        if (!RunTask(head, dt, info.value))
            continue;
        // Points into the first slot, so the value must be copied before the queue shifts down.
        // The next task first runs in the following Update.
        const float* end = (head.flags & OVERLAYTASK_BACKWARDS) ? head.from : head.to;
        if (type == OVERLAYINFO_ROTATION) {
            for (int i = 0; i < 3; ++i)
                info.value[i] = Aabs(end[i]);
        } else {
            for (int i = 0; i < 4; ++i)
                info.value[i] = end[i];
        }
        for (uint32_t i = 1; i < info.taskCount; ++i)
            info.tasks[i - 1] = info.tasks[i];
        --info.taskCount;
    }
}
