// Timed properties: floats set at once or changed over time along a curve,
// once or in a loop. A changing property borrows a task from one shared pool.
#pragma once
#include <cstdint>

constexpr uint16_t FPROPERTY_NOTASK = 0xFFFF;
constexpr int FPROPERTY_MAXTASKS = FPROPERTY_NOTASK;   // task indices stay below the "none" mark

// Compose flags.
enum : uint8_t {
    FPROPERTY_COMPOSE = 0x2,       // combined with a base value
    FPROPERTY_COMPOSE_ADD = 0x4,   // by adding, else by multiplying
};

// Curve codes of a task: one below the matching change types.
enum : int8_t {
    FPROPERTYCURVE_LINEAR = 0,
    FPROPERTYCURVE_EASEIN = 1,
    FPROPERTYCURVE_EASEOUT = 2,
    FPROPERTYCURVE_EASEINOUT = 3,
    FPROPERTYCURVE_FREE = 4,   // marks a free task
};

// Loop codes of a task.
enum : int8_t {
    FPROPERTYLOOP_ONCE = 0,
    FPROPERTYLOOP_REPEAT = 1,
    FPROPERTYLOOP_PINGPONG = 2,
};

struct _TFProperty {
    float value;
    uint16_t task;   // FPROPERTY_NOTASK when none is running
    uint8_t composeFlags;
    uint8_t changed;   // 1 when set since the last update reported it
};
using TFProperty = _TFProperty;

struct _TFPropertyTask {
    float from;
    float to;
    float elapsed;    // in the caller's time unit
    float duration;   // for a ping-pong loop: of one way
    int8_t curve;
    int8_t loop;
};
using TFPropertyTask = _TFPropertyTask;

extern _TFPropertyTask* propertyTaskPool;
extern int fNoofTasks;
extern int fLastTask;

void feInitPropertyHandler(int count);
void feShutdownPropertyHandler();
int fFindPropertyTask(int current);
void fFreePropertyTask(int index);

void fePropertyInit(_TFProperty* property, float value, char composeFlags);
void feInitProperties(_TFProperty* properties, int count);
void feFreeProperties(_TFProperty* properties, int count);
// Advances the array by dt; bit i of the result is set when property i (i < 32) changed.
uint32_t feUpdateProperties(_TFProperty* properties, int count, float dt);
// With relative set, values are offsets from the running change's end value,
// or from the property's value when none runs.
void fePropertySetFixed(_TFProperty* property, float value, int relative);
void fePropertyAlterTo(_TFProperty* property, float target, float duration, char curve, int relative);
void fePropertyAlterFrom(_TFProperty* property, float start, float duration, char curve, int relative);
void fePropertyAlterLooping(_TFProperty* property, float from, float to, float duration, float phase, char curve,
                            char loop, int relative);
float fePropertyCompose(_TFProperty* property, _TFProperty* base);
