// Actor cameras and extra systems. An actor camera describes a view by a
// position source and an orientation source, each literal values, pointers
// to values that move, a point attached to a matrix and an animated node, or
// a callback; the current camera sets the view whenever the display layer
// prepares it (bdSetupView calls bUpdateViewFromCamera). Extra systems are
// caller-made pools whose items are handed back through a callback when the
// pool is reset. Both live in rings that clients link records into; the
// module's shutdown deletes whatever is left.
#pragma once
#include <cstdint>

#include "bDisplay/bView.h"

struct _TBActorNodeInstance;

// Receives a pointer to the point (or target), a pointer to the roll and the context.
using TBCameraCallback = void (*)(float* point, float* roll, void* context);

// Position kinds 0, 1, 2, 7 and orientation kinds 0 to 7.
enum : int32_t {
    BCAMERA_POINT = 0,            // x, y, z, roll
    BCAMERA_POINTER = 1,          // pointer to x, y, z; roll
    BCAMERA_ATTACHED = 2,         // matrix, node instance (or null), offset, roll
    BCAMERA_QUATERNION = 3,       // x, y, z, w
    BCAMERA_QUATERNIONPTR = 4,    // pointer to a quaternion
    BCAMERA_EULER = 5,            // three angles (radians), rotation order
    BCAMERA_EULERPTR = 6,         // pointer to three angles, rotation order
    BCAMERA_CALLBACK = 7,         // callback, context
};

enum : uint32_t { BCAMERAFLAG_HEAP = 1 };   // freed when deleted

union TBCameraSource {
    struct {
        float x, y, z, roll;
    } point;
    struct {
        float* point;
        float roll;
    } pointer;
    struct {
        float (*matrix)[4];
        _TBActorNodeInstance* node;
        float offset[3];
        float roll;
    } attached;
    float quaternion[4];
    const float* quaternionPointer;
    struct {
        float angles[3];
        EBViewportRotationOrder order;
    } euler;
    struct {
        const float* angles;
        EBViewportRotationOrder order;
    } eulerPointer;
    struct {
        TBCameraCallback callback;
        void* context;
    } callback;
};

struct _TBCameraInstance {
    TBCameraSource position;
    int32_t positionKind;
    TBCameraSource orientation;
    int32_t orientationKind;
    uint32_t flags;
    float fovX, fovY;   // radians; fovY 0 lets the view derive it
    float nearZ, farZ;
    _TBCameraInstance* next;
    _TBCameraInstance* prev;
};

extern _TBCameraInstance* cameraList;     // the ring, or null
extern _TBCameraInstance* currentCamera;  // null for none

// Links a camera into the ring (the caller fills it; set flag bit 0 for a
// record from bkHeapAlloc); returns it.
_TBCameraInstance* baLinkCameraInstance(_TBCameraInstance* camera);
// Makes the camera current (null for none); returns the previous one.
_TBCameraInstance* baSetCameraInstance(_TBCameraInstance* camera);
// Unlinks and, with flag bit 0, frees the camera; null deletes all.
void baDeleteCameraInstance(_TBCameraInstance* camera);
// Sets the view from the current camera: 1, or 0 (view untouched) with none.
int bUpdateViewFromCamera();

struct _TBExtraSystem;
using TBExtraReleaseCallback = void (*)(_TBExtraSystem* system, void* item);
using TBExtraDeleteCallback = void (*)(_TBExtraSystem* system, int reason);

enum : int { BEXTRA_DELETED = 1 };   // the delete callback's reason

struct _TBExtraSystem {
    _TBExtraSystem* next;
    _TBExtraSystem* prev;
    int32_t slotCount;
    int32_t itemsInUse;
    int32_t secondCount;   // reset with the items
    TBExtraReleaseCallback release;
    TBExtraDeleteCallback deleted;
    uint32_t* slots;       // one word per slot, cleared on reset
    void** items;          // items in use, handed back from the last
    uint32_t flags;        // BCAMERAFLAG_HEAP: freed when deleted
};

extern _TBExtraSystem* bExtraSystemList;   // the ring, or null

// Links an extra system into the ring; returns it.
_TBExtraSystem* baLinkExtraSystem(_TBExtraSystem* system);
// Hands the items back, last first, and empties the system (null: all).
void baResetExtraSystem(_TBExtraSystem* system);
// Resets, tells the delete callback, unlinks and frees (null: all).
void baDeleteExtraSystem(_TBExtraSystem* system);
