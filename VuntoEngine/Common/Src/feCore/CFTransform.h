// Transforms: where things are.
//
// A CFTransform is a position, an orientation quaternion and a per-axis
// scale with a flag word and two reference counts. One transform is shared
// by everything that must stay together (a world node and the actor that
// draws it, a camera and the sound that follows it), each holder taking a
// kind-0 reference and releasing it when it lets go; the last release
// deletes the transform. Nothing derived is cached: the matrix and its
// inverse are built on every request from the three parts, the flag bits
// choosing which parts take part (a point maps as p.S.R + t, the rows of the
// rotation being the right, up and forward axes). Only the squared distance
// to the current camera is kept, for whoever asked last.
//
// Three kinds add behaviour. A moving transform integrates its velocity and
// acceleration once a frame (fDoMovement) and, with the root-motion bit,
// the displacement and spin an animated actor writes into it. A tracking
// transform sits at a source transform and looks at a target transform. An
// actor-node transform follows one named node of an actor resource and
// finds that node again whenever the actor's data is unloaded and reloaded,
// through the resource's validation handle.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFResourceClient.h"

class CFActorResource;
struct _TBActorNodeInstance;

// Flag bits; callers pass whole words, so the positions are fixed.
enum : uint32_t {
    FTRANSFORM_SCALED = 0x80000000,       // the scale takes part in matrices
    FTRANSFORM_ORIENTED = 0x40000000,     // the quaternion takes part in matrices
    FTRANSFORM_ROOTMOTION = 0x20000000,   // a moving transform applies its displacement and spin
    FTRANSFORM_MOVING = 0x10000000,       // a CFMovingTransform: actor resources prepare every frame
    FTRANSFORM_TELEPORTED = 0x08000000,   // jumped this frame: actor resources prepare again
    FTRANSFORM_EXTERNAL = 0x00400000,     // placed by a simulation: fDoMovement does nothing
};

// The kind of a reference: kind 0 counts as an owner and in the total,
// any other kind only in the total.
enum EFRefType : int {
    FREF_OWNER = 0,
};

class CFTransform {
public:
    // At the origin (or the position), unturned and unscaled, with both counts at 1.
    explicit CFTransform(unsigned int flags);
    CFTransform(const float* position, unsigned int flags);
    virtual ~CFTransform();
    // Copies flags, position, orientation and scale into the target (a new
    // oriented transform when null); the target.
    virtual CFTransform* ReplicateTransform(CFTransform* target);

    // Flags become (flags without the mask bits) | (value & mask).
    void SetFlags(unsigned int value, unsigned int mask) { fFlags = (fFlags & ~mask) | (value & mask); }
    // Four floats copied, or x, y, z with w = 1.
    void SetPosition(const float* v);
    void SetPosition(float x, float y, float z);
    void SetOrientation(const float* quaternion);
    // The orientation of three angles (radians) turned in the order the name gives.
    void SetOrientation_YXZ(float x, float y, float z);
    void SetOrientation_XYZ(float x, float y, float z);
    void SetOrientation_ZYX(float x, float y, float z);
    // Both set the scaled bit unless x, y and z are all 0.
    void SetScale(const float* v);
    void SetScale(float x, float y, float z);

    // The placement matrix of the parts the flags name.
    void GetMatrix(float m[4][4]) const;
    // The same with the scale left out.
    void GetMatrixNoScale(float m[4][4]) const;
    // The placement matrix and its inverse (by transposition when unscaled).
    void GetBothMatrices(float m[4][4], float inverse[4][4]) const;
    // World to local: the parts undone in the reverse order.
    void GetInverseMatrix(float inverse[4][4]) const;
    void GetInverseMatrixNoScale(float inverse[4][4]) const;
    // The rotation of the quaternion (its conjugate), whatever the flags say.
    void GetOrientationMatrix(float m[4][4]) const;
    void GetInverseOrientationMatrix(float m[4][4]) const;
    // Rows of the orientation matrix with w = 1.
    void GetForwardVector(float* out) const;
    void GetUpVector(float* out) const;
    void GetRightVector(float* out) const;
    // Takes position, orientation and (when scaled, or when the first row is
    // not of unit length) scale apart from a matrix.
    void SetMatrix(const float m[4][4]);
    // Turns the forward axis toward the point, up as near world +Y as it
    // goes, rolled by the angle.
    void SetLookAt(const float* point, float roll);
    // Moves to `from` and looks at `to`.
    void SetLookAt(const float* from, const float* to, float roll);
    // The squared distance to the current camera, also kept; 0 without one.
    float GetCameraSquaredDist();
    // Position, orientation and scale of the source; flags and counts stay.
    void CopyValuesFrom(const CFTransform* source);

    // The total count.
    int AddRef(EFRefType kind = FREF_OWNER);
    // The total count left; the last reference deletes the transform and gives 0.
    int Release(EFRefType kind = FREF_OWNER);

    TBVector fPosition;
    TBQuaternion fOrientation;
    TBVector fScale;
    float fCameraDistance;   // squared; written by GetCameraSquaredDist
    uint32_t fFlags;
    int16_t fOwnerRefs;
    int16_t fRefs;

private:
    void fMatrix(float m[4][4], uint32_t flags) const;
    void fInverseMatrix(float inverse[4][4], uint32_t flags) const;
};

// Makes the slot hold the transform (null allowed) with a kind-0 reference,
// releasing the one it held.
void fHoldTransform(CFTransform*& slot, CFTransform* transform);

// Velocity and acceleration per sixtieth of a second, and the root motion
// of an animated actor.
class CFMovingTransform : public CFTransform {
public:
    explicit CFMovingTransform(unsigned int flags);
    ~CFMovingTransform() override;
    CFTransform* ReplicateTransform(CFTransform* target) override;

    // Integrates one frame of dt sixtieths into the target's position (this
    // one's when null); with the root-motion bit adds the displacement and
    // turns this transform by the spin. Nothing while externally driven.
    void fDoMovement(float dt, CFTransform* target);

    TBVector fVelocity;
    TBVector fAcceleration;
    TBVector fDisplacement;
    TBQuaternion fSpin;
};

// Sits at a source and looks at a target, both referenced.
class CFTrackingTransform : public CFTransform {
public:
    CFTrackingTransform(CFTransform* source, CFTransform* target, unsigned int flags);
    ~CFTrackingTransform() override;
    CFTransform* ReplicateTransform(CFTransform* target) override;

    void SetSource(CFTransform* source);
    void SetTarget(CFTransform* target);
    // Looks from the source (or from here) at the target; a source that is
    // the target is copied instead. Nothing without a target.
    void UpdateTracking();

    CFTransform* fSource;
    CFTransform* fTarget;
    float fRoll;
};

// Follows one node of an actor resource: the node's matrix in the actor,
// then the actor's transform. Without the node, the actor's own placement.
class CFActorNodeTransform : public CFTransform {
public:
    CFActorNodeTransform(CFActorResource* actor, unsigned int nodeCrc, unsigned int flags);
    ~CFActorNodeTransform() override;

    // Follows the node of that name CRC in the actor (none when null).
    void SetActorInfo(CFActorResource* actor, unsigned int nodeCrc);
    // Places this transform where the node is now; owners call it each frame.
    void Evaluate();

    CFActorResource* fActor;
    CFTransform* fActorTransform;
    TFValidationHandle fValidationHandle;
    _TBActorNodeInstance* fNode;
    uint32_t fNodeCrc;
    CFActorNodeTransform* fNextFollower;   // in the actor's list of transforms that follow it
};
