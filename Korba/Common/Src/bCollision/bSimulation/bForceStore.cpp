// The debug record of applied forces and torques, kept while a debug view
// supplies a store.
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

// Both entry points go through bRecord, which appends a coloured vector with its world position to
// the array; nothing here allocates that array or sets the count back to zero.
_TBForceRecord* bForceStore = nullptr;
int noofForcesStored = 0;
int noofForcesMax = 0;

namespace {

enum : int32_t {
    BFORCERECORD_FORCE = 0,
    BFORCERECORD_TORQUE = 1,
};

void bRecord(int32_t kind, const _TBBody* body, const float* offset, const float* vector, int red, int green,
             int blue, int alpha)
{
    // Once the count reaches noofForcesMax, further records are dropped and earlier ones stay as
    // they are.
    if (!bForceStore || noofForcesStored < 0 || noofForcesStored >= noofForcesMax)
        return;
    _TBForceRecord& record = bForceStore[noofForcesStored++];
    record.kind = kind;
    bmVectorSet(record.point, body->position[0], body->position[1], body->position[2], 1.0f);
    // The offset is added without being turned by the body's rotation, so it must already be in
    // world axes.
    if (offset)
        bmVectorAdd(record.point, offset);
    bmVectorSet(record.vector, vector[0], vector[1], vector[2], 1.0f);
    record.red = red;
    record.green = green;
    record.blue = blue;
    record.alpha = alpha;
}

}   // namespace

void bForceRecordNow(const _TBBody* body, const float* offset, const float* force, int red, int green, int blue,
                     int alpha)
{
    bRecord(BFORCERECORD_FORCE, body, offset, force, red, green, blue, alpha);
}

void bForceRecordTorqueNow(const _TBBody* body, const float* torque, int red, int green, int blue, int alpha)
{
    // With a null offset the torque is recorded at the body's position itself.
    bRecord(BFORCERECORD_TORQUE, body, nullptr, torque, red, green, blue, alpha);
}
