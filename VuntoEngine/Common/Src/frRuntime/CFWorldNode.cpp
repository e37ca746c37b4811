// The world node: construction, the common record, transforms, fix-up,
// registration, the per-frame update and the small setters.
#include "frRuntime/CFWorldNode.h"

#include <cmath>
#include <initializer_list>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frWorldNodeInternal.h"

// PostLoadFixup resolves actions and targets in pass 0 and compares its pass with
// fLastFixupPassNumber to know when to work out bounds, so raising that number moves the bounds
// step to a later pass.
int fFirstFixupPassNumber = 0;
int fLastFixupPassNumber = 1;
int fRegisterFixupPassNumber = 999;
int fCurrentFixupPassNumber = 0;
int fFirstShutdownPassNumber = 0;
int fLastShutdownPassNumber = 0;

// The sibling and type links point at the node itself, a ring of one, while the class links start
// as null. Flags begin at 0, so the node is hidden, disabled and not static until they are set.
CFWorldNode::CFWorldNode(EFWorldNodeType type, EFWorldNodeSubType subType)
    : fTreeParent(nullptr), fTreeLower(nullptr), fTreeHigher(nullptr), fName(), fNameCRC(0), fFactoryCRC(0),
      fTimer(0.0f), fCounter(0), fNextSibling(this), fPrevSibling(this), fParent(nullptr), fFirstChild(nullptr),
      fFlags(0), fPollingFlags(FNODEPOLL_DEFAULT), fViewMask(0xFFFFFFFF), fNextOfType(this), fPrevOfType(this),
      fNextOfClass(nullptr), fPrevOfClass(nullptr), fSector(nullptr), fRoom(nullptr), fTargetCRC(0),
      fTarget(nullptr), fTransform(nullptr), fNextTransform(nullptr),
      // A node made at run time reads no bounds: a box of zero size.
      fBounds{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, fBoundingRadius(0.0f), fType(type),
      fSubType(subType), fFixupPass(int8_t(fFirstFixupPassNumber)), fEntityClass(nullptr), fActionList(nullptr),
      fRenderStateClass(nullptr), fWatcher(nullptr), fUserWord(0), fTreeWorld(nullptr)
{
}

uint32_t fReadFlag(CFWorldFileParser& parser, uint32_t flag) { return parser.fGetNextInt() & 1 ? flag : 0; }

// All ten floats are read before the allocation, so the stream stands at the next field even when
// no memory is left. Values 0 to 2 are the position, 3 to 5 the scale, and the orientation starts
// at 6. The caller takes over the new transform's reference.
CFTransform* fReadPlacement(CFWorldFileParser& parser)
{
    float values[10];
    for (float& value : values)
        value = parser.fGetNextFloat();
    auto* transform = new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED);
    if (!transform)
        return nullptr;
    transform->SetPosition(values[0], values[1], values[2]);
    bmVectorSet(transform->fScale, values[3], values[4], values[5], 1.0f);
    if (values[3] != 1.0f || values[4] != 1.0f || values[5] != 1.0f)
        transform->fFlags |= FTRANSFORM_SCALED;
    transform->SetOrientation(values + 6);
    return transform;
}

// The largest absolute value on each axis of the box, as a vector's length.
static float fBoxReach(const TFBoundingBox& box)
{
    // The reach is measured from the node's origin, not the box's centre: a box from (-3, 0, 0) to
    // (1, 4, 0) gives (3, 4, 0).
    TBVector reach = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int axis = 0; axis < 3; axis++)
        reach[axis] = std::fmax(std::fabs(box.min[axis]), std::fabs(box.max[axis]));
    return bmVectorLen(reach);
}

// The fields carry no names, so the order of the reads is the record's layout and must not change.
// Flags are OR-ed in, so a 0 in the record does not clear one that was set before.
void CFWorldNode::ParseNode(CFMode_World* world)
{
    CFWorldFileParser& parser = world->fParser;
    CFTransform* transform = parser.fGetNextInt() ? fReadPlacement(parser) : nullptr;
    fFlags |= fReadFlag(parser, FWORLDNODE_BOUNDSGIVEN);
    for (float* corner : {fBounds.min, fBounds.max}) {
        for (int axis = 0; axis < 3; axis++)
            corner[axis] = parser.fGetNextFloat();
        corner[3] = 1.0f;
    }
    for (uint32_t flag : {FWORLDNODE_ENABLED, FWORLDNODE_SHOWN, FWORLDNODE_STATIC, FWORLDNODE_ACTIONLISTRUNNING})
        fFlags |= fReadFlag(parser, flag);
    // This word can set flag bits directly, so it must be read before FWORLDNODE_ADVANCED is
    // tested below.
    fFlags |= parser.fGetNextHex8(0);
    if (const uint32_t timer = fReadFlag(parser, FWORLDNODE_TIMERRUNNING)) {
        fFlags |= timer;
        fPollingFlags |= FNODEPOLL_UPDATE;
    }
    fTimer = parser.fGetNextFloat();
    fCounter = parser.fGetNextInt();
    // Only advanced nodes move.
    if (!(fFlags & FWORLDNODE_ADVANCED))
        fFlags |= FWORLDNODE_STATIC;
    fFlags |= fReadFlag(parser, FWORLDNODE_CHECKPORTALS);
    fTargetCRC = parser.fGetNextHex8(0);
    for (uint32_t flag : {FWORLDNODE_PAUSEHIDDEN, FWORLDNODE_PAUSEROOMHIDDEN, FWORLDNODE_PAUSESECTORHIDDEN,
                          FWORLDNODE_PAUSEOUTSIDEROOM, FWORLDNODE_PAUSEOUTSIDESECTOR, FWORLDNODE_NEEDSPACKAGE})
        fFlags |= fReadFlag(parser, flag);

    // One radius has to cover all three axes, so the largest scale is used: a reach of 5 with
    // scales 1, 2 and 0.5 gives 10. A node without a transform gets a radius of 1.
    const float scale = transform ? std::fmax(transform->fScale[0], std::fmax(transform->fScale[1], transform->fScale[2]))
                                  : 1.0f;
    fBoundingRadius = transform ? fBoxReach(fBounds) * scale : 1.0f;

    if (const int actions = parser.fGetNextInt()) {
        fActionList = parser.fParseActionList(actions);
        SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
    }
    // This has to follow the flag reads, since FWORLDNODE_STATIC decides whether a moving copy is
    // made. It gives up the local reference, yet transform can be used below because the node
    // still holds it.
    fTakeTransform(transform);
    // A static node turned by nothing needs no rotation in its matrices.
    if (transform && (fFlags & FWORLDNODE_STATIC) && transform->fOrientation[0] == 0.0f &&
        transform->fOrientation[1] == 0.0f && transform->fOrientation[2] == 0.0f)
        transform->fFlags &= ~FTRANSFORM_ORIENTED;
}

void CFWorldNode::InitNode() { fTakeTransform(new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED)); }

// Takes over the caller's reference, releasing it once both fields hold the transform. A static
// node keeps that one object as its committed and its next transform; for other nodes the
// committed one is replaced by a CFMovingTransform with the same values.
void CFWorldNode::fTakeTransform(CFTransform* transform)
{
    SetTransform(transform);
    SetNextTransform(transform);
    if (!transform)
        return;
    transform->Release();
    if (fFlags & FWORLDNODE_STATIC)
        return;
    // The committed transform of a moving node carries its velocity; the next stays plain.
    auto* moving = new ("File", 0, FALLOC_RUNTIME) CFMovingTransform(transform->fFlags);
    // If this allocation fails, the node goes on with the plain transform in both places.
    if (moving) {
        moving->CopyValuesFrom(transform);
        SetTransform(moving);
        moving->Release();
    }
    fPollingFlags |= FNODEPOLL_POSTUPDATE;
}

void CFWorldNode::SetTransform(CFTransform* transform) { fHoldTransform(fTransform, transform); }

void CFWorldNode::SetNextTransform(CFTransform* transform) { fHoldTransform(fNextTransform, transform); }

CFMode_World* CFWorldNode::fGetWorld() const { return fSector ? fSector->fWorld : nullptr; }

void CFWorldNode::PostLoadFixup(CFMode_World* world, int pass)
{
    if (fEntityClass)
        fEntityClass->PostLoadFixup(world, pass);
    if (pass == 0) {
        fPostLoadFixupActionList(fActionList, world);
        if (fTargetCRC) {
            // A node in a sector searches that sector's world, and one outside a sector the world
            // passed in; with no world the target is null.
            CFMode_World* own = fSector ? fGetWorld() : world;
            fTarget = own ? own->FindNodeByCrc(fTargetCRC, nullptr, 0) : nullptr;
        }
    }
    if (pass == fLastFixupPassNumber && !(fFlags & FWORLDNODE_BOUNDSGIVEN))
        CalculateBounds();
}

void CFWorldNode::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                          unsigned int sectorPackageCrc)
{
    // Registered again, the node stays one holder of its class.
    if (fEntityClass && !(fFlags & FWORLDNODE_REGISTERED))
        fEntityClass->fRegisterForHolder(world, globalPackageCrc, sectorPackageCrc);
    frRegisterActionList(fActionList, world, globalPackageCrc, sectorPackageCrc);
    fFlags |= FWORLDNODE_REGISTERED;
}

void CFWorldNode::UnregisterResourceClients()
{
    // The flag is tested before it is cleared below, so a second call does not let go of the class
    // twice. The action list is unregistered on every call.
    if (fEntityClass && (fFlags & FWORLDNODE_REGISTERED))
        fEntityClass->fUnregisterForHolder();
    frUnregisterActionList(fActionList);
    fFlags &= ~FWORLDNODE_REGISTERED;
}

void CFWorldNode::Update()
{
    if ((fFlags & FWORLDNODE_ACTIONLISTRUNNING) && fActionList) {
        fCurrentActionNode = this;
        bool deleted;
        // The list is passed by address so that its head can change. When deleted comes back true,
        // the function leaves without touching a member again, so the timer step must stay after
        // this check.
        fRunActionList(&fActionList, &deleted);
        if (deleted)
            return;
    }
    if (fFlags & FWORLDNODE_TIMERRUNNING)
        fTimer += CFSystem::deltaTSeconds;
}

// Only bit 0 of the argument counts, here and in the two setters below, so 2 clears the flag.
void CFWorldNode::ShowNode(int show)
{
    fFlags = show & 1 ? fFlags | FWORLDNODE_SHOWN : fFlags & ~FWORLDNODE_SHOWN;
}

void CFWorldNode::EnableNode(int enable)
{
    fFlags = enable & 1 ? fFlags | FWORLDNODE_ENABLED : fFlags & ~FWORLDNODE_ENABLED;
}

void CFWorldNode::EnableActionList(int enable)
{
    fFlags = enable & 1 ? fFlags | FWORLDNODE_ACTIONLISTRUNNING : fFlags & ~FWORLDNODE_ACTIONLISTRUNNING;
}

void CFWorldNode::SetPollingFlags(unsigned int values, unsigned int mask)
{
    // Only bits in the mask change: flags 0110 with values 0001 and mask 0011 become 0101.
    fPollingFlags = (fPollingFlags & ~mask) | (values & mask);
    // Outside a sector there is no union to keep; joining one marks the type.
    if (fSector)
        fMarkTypeDirty();
}

// Needs a sector, which SetPollingFlags checks first. Type 0 marks the top bit and type 31 the
// lowest, so the type must lie in that range.
void CFWorldNode::fMarkTypeDirty()
{
    fSector->fDirtyTypes |= 1u << (31 - fType);
    if (CFMode_World* world = fSector->fWorld)
        world->fPollingDirty = 1;
}

void CFWorldNode::GetBoundingBoxCentre(float* out) const
{
    // The centre is placed by the committed transform, not the next one; without it the result is
    // the zero vector.
    if (!fTransform) {
        bmVectorZero(out);
        return;
    }
    TBVector centre;
    for (int axis = 0; axis < 3; axis++)
        centre[axis] = (fBounds.min[axis] + fBounds.max[axis]) * 0.5f;
    centre[3] = 1.0f;
    TBMatrix matrix;
    fTransform->GetMatrix(matrix);
    bmMatMultiplyVector2(out, matrix, centre);
}

void CFWorldNode::GlobalPackageLoaded() {}
void CFWorldNode::PreShutdown(int) {}
void CFWorldNode::SectorLoaded() {}
void CFWorldNode::SectorUnloaded() {}
void CFWorldNode::Reset() {}
// Leaves fBounds as read or constructed; PostLoadFixup ignores the result.
int CFWorldNode::CalculateBounds() { return 1; }
int CFWorldNode::UserFunction1(void*) { return 0; }
int CFWorldNode::UserFunction2(void*) { return 0; }
int CFWorldNode::UserFunction3(void*) { return 0; }
int CFWorldNode::UserFunction4(void*) { return 0; }
int CFWorldNode::UserFunction5(void*) { return 0; }
int CFWorldNode::UserFunction6(void*) { return 0; }
int CFWorldNode::UserFunction7(void*) { return 0; }
int CFWorldNode::UserFunction8(void*) { return 0; }
