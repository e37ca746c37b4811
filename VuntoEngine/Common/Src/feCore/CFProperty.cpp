// Setting, changing, composing and advancing timed properties.
#include "feCore/CFProperty.h"

#include <utility>

#include "feCore/fChangeCurves.h"

void fePropertyInit(_TFProperty* property, float value, char composeFlags)
{
    property->value = value;
    property->composeFlags = uint8_t(composeFlags);
    property->changed = 1;
    property->task = FPROPERTY_NOTASK;
}

void feInitProperties(_TFProperty* properties, int count)
{
    for (int i = 0; i < count; i++)
        fePropertyInit(&properties[i], 1.0f, 0);
}

void feFreeProperties(_TFProperty* properties, int count)
{
    for (int i = 0; i < count; i++) {
        fFreePropertyTask(properties[i].task);
        properties[i].task = FPROPERTY_NOTASK;
    }
}

// What relative values are offsets from: the running change's end, else the value.
static float fRelativeBase(const _TFProperty* property)
{
    if (property->task != FPROPERTY_NOTASK)
        return propertyTaskPool[property->task].to;
    return property->value;
}

// Gives the property a task (its running one, else a free one) for a change.
// Null when the pool has none free.
static _TFPropertyTask* fTakeTask(_TFProperty* property, char curve, char loop, float duration, float elapsed)
{
    const int index = fFindPropertyTask(property->task);
    if (index == FPROPERTY_NOTASK)
        return nullptr;
    property->task = uint16_t(index);
    _TFPropertyTask* task = &propertyTaskPool[index];
    // The free mark must never be set on a running task; every code but 0 to 3
    // is the same "at once" curve.
    task->curve = curve == FPROPERTYCURVE_FREE ? int8_t(FPROPERTYCURVE_FREE + 1) : int8_t(curve);
    task->loop = int8_t(loop);
    task->duration = duration;
    task->elapsed = elapsed;
    property->changed = 1;
    return task;
}

void fePropertySetFixed(_TFProperty* property, float value, int relative)
{
    if (relative)
        value += fRelativeBase(property);
    fFreePropertyTask(property->task);
    property->task = FPROPERTY_NOTASK;
    property->value = value;
    property->changed = 1;
}

void fePropertyAlterTo(_TFProperty* property, float target, float duration, char curve, int relative)
{
    if (duration <= 0.0f) {
        fePropertySetFixed(property, target, relative);
        return;
    }
    if (relative)
        target += fRelativeBase(property);
    _TFPropertyTask* task = fTakeTask(property, curve, FPROPERTYLOOP_ONCE, duration, 0.0f);
    if (!task) {
        // No free task: the change ends at once.
        property->value = target;
        property->changed = 1;
        return;
    }
    task->from = property->value;
    task->to = target;
}

void fePropertyAlterFrom(_TFProperty* property, float start, float duration, char curve, int relative)
{
    if (relative)
        start += fRelativeBase(property);
    // Without a free task the change would end where it is now: nothing to do.
    _TFPropertyTask* task = fTakeTask(property, curve, FPROPERTYLOOP_ONCE, duration, 0.0f);
    if (!task)
        return;
    task->to = property->value;
    task->from = start;
    property->value = start;
}

void fePropertyAlterLooping(_TFProperty* property, float from, float to, float duration, float phase, char curve,
                            char loop, int relative)
{
    if (relative) {
        const float base = fRelativeBase(property);
        from += base;
        to += base;
    }
    if (loop == FPROPERTYLOOP_PINGPONG)
        duration *= 0.5f;
    // Without a free task the loop is not started.
    _TFPropertyTask* task = fTakeTask(property, curve, loop, duration, phase);
    if (!task)
        return;
    task->from = from;
    task->to = to;
    property->value = from;
}

float fePropertyCompose(_TFProperty* property, _TFProperty* base)
{
    if (!(property->composeFlags & FPROPERTY_COMPOSE))
        return property->value;
    if (property->composeFlags & FPROPERTY_COMPOSE_ADD)
        return base->value + property->value;
    return base->value * property->value;
}

uint32_t feUpdateProperties(_TFProperty* properties, int count, float dt)
{
    uint32_t changedMask = 0;
    for (int i = 0; i < count; i++) {
        _TFProperty* property = &properties[i];
        const uint32_t bit = i < 32 ? 1u << i : 0u;
        if (property->changed == 1) {
            changedMask |= bit;
            property->changed = 0;
        }
        if (property->task == FPROPERTY_NOTASK)
            continue;
        changedMask |= bit;
        _TFPropertyTask* task = &propertyTaskPool[property->task];
        task->elapsed += dt;
        if (task->elapsed > task->duration) {
            switch (task->loop) {
            case FPROPERTYLOOP_ONCE:
                property->value = task->to;
                fFreePropertyTask(property->task);
                property->task = FPROPERTY_NOTASK;
                continue;
            case FPROPERTYLOOP_REPEAT: task->elapsed -= task->duration; break;
            case FPROPERTYLOOP_PINGPONG:
                task->elapsed -= task->duration;
                std::swap(task->from, task->to);
                break;
            default: break;
            }
        }
        // A change of no duration is at its end (no division by zero).
        const float t = task->duration > 0.0f ? task->elapsed / task->duration : 1.0f;
        const float factor = fChangeCurve(task->curve + 1, t);
        property->value = (1.0f - factor) * task->from + factor * task->to;
    }
    return changedMask;
}
