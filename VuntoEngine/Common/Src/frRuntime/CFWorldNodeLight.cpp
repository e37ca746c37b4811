// Dynamic lights and light matrices.
#include "frRuntime/CFWorldNodeLight.h"

#include <cmath>
#include <cstring>

#include "bActor/bLight.h"
#include "bDisplay/bLightMatrix.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

// Keeps dynamic lights in step with their nodes, and answers colour queries from a box of
// precomputed light. A light node parses its settings, gets a source from the world's lighting
// context, and passes colour, position and direction on to it; the rooms it reaches through
// portals are worked out again whenever it moves. A world may give no source, so the node keeps
// its own copy of the settings and tests the pointer before each use. A light matrix node
// registers as a resource client, finds its grid in Load, and blends the grid's elements around a
// position.
CFWorldNodeLight::CFWorldNodeLight() : CFWorldNodeAdvanced(FWORLDNODETYPE_DYNAMICLIGHT, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeLight::~CFWorldNodeLight()
{
    // No rig may keep a light that is gone.
    frRemoveLightFromRigs(this);
    ReleaseLightSource();
}

void CFWorldNodeLight::ReleaseLightSource()
{
    if (!fLightSource)
        return;
    // The context's reference goes with the light's place in its rings,
    // unless the context has let it go already.
    if (fLightSource->fNext != fLightSource) {
        fLightSource->fUnlink();
        fLightSource->Release();
    }
    // The node's own reference, taken in fMakeLightSource, goes last, so the source is still there
    // while it is unlinked above.
    fLightSource->Release();
    fLightSource = nullptr;
}

void CFWorldNodeLight::fSetRange()
{
    // The range is inversely proportional to the falloff: 0.1 gives a point light about 16.7 and a
    // spot light 20. A falloff of 0 would divide by zero and gets the range of 0.0001 instead.
    // Other types keep the bounds they have.
    float radius;
    if (fLightType == FLIGHTTYPE_POINT)
        radius = fFalloff != 0.0f ? 1.6666666f / fFalloff : 16666.666f;
    else if (fLightType == FLIGHTTYPE_SPOT)
        radius = fFalloff != 0.0f ? 2.0f / fFalloff : 20000.0f;
    else
        return;
    fBoundingRadius = radius;
    // The cone angle is the full angle in radians, hence the half. A range of 20 with a
    // right-angled cone gives a side of 20 * tan(45 degrees) = 20.
    const float side = fLightType == FLIGHTTYPE_SPOT ? radius * std::tan(fConeAngle * 0.5f) : radius;
    bmVectorSet(fBounds.min, -side, -side, -radius, 1.0f);
    bmVectorSet(fBounds.max, side, side, radius, 1.0f);
}

void CFWorldNodeLight::fMakeLightSource(CFMode_World* world)
{
    // A second call changes nothing once there is a source. Where the world takes no lights the
    // pointer stays null and the node works on without one.
    if (!world || world->fLightsMode <= 0 || !world->fLightingContext || fLightSource)
        return;
    fLightSource = world->fLightingContext->AddLight(nullptr, 0);
    if (!fLightSource)
        return;
    fLightSource->AddRef();   // the node's own reference, beside the context's
    if (fFlags & FWORLDNODE_ENABLED)
        world->fLightingContext->Enable(fLightSource, 1);
}

void CFWorldNodeLight::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // Two integers are read and dropped to keep the parser in step with the record.
    parser.fGetNextInt();
    parser.fGetNextInt();
    uint8_t colour[3];
    for (uint8_t& channel : colour)
        channel = uint8_t(parser.fGetNextInt());
    fLightType = parser.fGetNextInt();
    // The falloff is present only for point and spot lights and the cone angle only for spots, so
    // the type must be read first.
    if (fLightType == FLIGHTTYPE_POINT || fLightType == FLIGHTTYPE_SPOT)
        fFalloff = parser.fGetNextFloat();
    if (fLightType == FLIGHTTYPE_SPOT)
        fConeAngle = parser.fGetNextFloat();
    // The order matters: the range needs type, falloff and cone angle, and SetColour reaches the
    // source only if it has been made.
    fSetRange();
    fMakeLightSource(world);
    SetColour(colour[0], colour[1], colour[2]);
    if (!(fFlags & FWORLDNODE_STATIC))
        SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

void CFWorldNodeLight::SetColour(unsigned char red, unsigned char green, unsigned char blue)
{
    fColour[0] = red, fColour[1] = green, fColour[2] = blue;
    unsigned char brightest = red > green ? red : green;
    brightest = blue > brightest ? blue : brightest;
    // The factor that scales the brightest channel to 1: for 200, 100, 50 it is 1/200 = 0.005.
    // Black would divide by zero and gets 1.
    fInverseBrightness = brightest ? 1.0f / float(brightest) : 1.0f;
    if (fLightSource)
        baSetLightColour(&fLightSource->fLight, red, green, blue);
}

void CFWorldNodeLight::SetLightParms()
{
    if (!fLightSource || !fTransform)
        return;
    switch (fLightType) {
    case FLIGHTTYPE_POINT: baSetPointLight(&fLightSource->fLight, fTransform->fPosition, fFalloff); break;
    case FLIGHTTYPE_DIRECTIONAL:
        fTransform->GetForwardVector(fDirection);
        baSetDirectionalLight(&fLightSource->fLight, fDirection);
        break;
    case FLIGHTTYPE_SPOT: {
        fTransform->GetForwardVector(fDirection);
        // The spot call takes a point to aim at, not a direction, so the target is the position
        // plus the forward vector.
        TBVector target;
        bmVectorAdd(target, fTransform->fPosition, fDirection);
        baSetSpotLight(&fLightSource->fLight, fTransform->fPosition, target, fFalloff, fConeAngle);
        break;
    }
    default: break;
    }
}

void CFWorldNodeLight::CalculateAffectedRooms()
{
    fAffectedRoomCount = 0;
    if (!fRoom)
        return;
    // Fetched again here because SetLightParms returns early when there is no light source, which
    // would leave fDirection stale.
    if (fLightType == FLIGHTTYPE_DIRECTIONAL && fTransform)
        fTransform->GetForwardVector(fDirection);
    for (int i = 0; i < fRoom->fPortalCount; i++) {
        CFWorldNodePortal* const portal = fRoom->fPortals[i];
        if (!portal)
            continue;
        // The room on the far side, whichever side of the portal the light's room is on.
        CFWorldNodeRoom* const other = portal->fBackRoom == fRoom ? portal->fFrontRoom : portal->fBackRoom;
        if (!other)
            continue;
        // Two portals may lead to the same room, which is listed once. Only rooms already reached
        // are skipped, so a second portal still counts when the first was out of range.
        bool listed = false;
        for (int r = 0; r < fAffectedRoomCount; r++)
            listed |= fAffectedRooms[r] == other;
        if (listed)
            continue;
        bool reached = false;
        if ((fLightType == FLIGHTTYPE_POINT || fLightType == FLIGHTTYPE_SPOT) && fTransform && portal->fTransform) {
            // The two bounding spheres must overlap; squares are compared to save a root. Radii of
            // 10 and 2 reach a portal whose centre is closer than 12, that is under 144 squared.
            const float reach = fBoundingRadius + portal->fBoundingRadius;
            reached = bmVectorSquaredDistance(fTransform->fPosition, portal->fTransform->fPosition) < reach * reach;
        } else if (fLightType == FLIGHTTYPE_DIRECTIONAL) {
            reached = fDirection[0] * portal->fPlane[0] + fDirection[1] * portal->fPlane[1] +
                          fDirection[2] * portal->fPlane[2] >
                      0.0f;
        }
        if (!reached)
            continue;
        // The list holds four rooms: further rooms are not lit through portals.
        if (fAffectedRoomCount >= FLIGHT_MAX_AFFECTEDROOMS)
            return;
        fAffectedRooms[fAffectedRoomCount++] = other;
    }
}

void CFWorldNodeLight::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != 1)
        return;
    SetLightParms();
    CalculateAffectedRooms();
}

void CFWorldNodeLight::Update()
{
    CFWorldNodeAdvanced::Update();
    // Only a moving transform can change the results, so other lights stop here. The cast also
    // gives null for a node without a transform.
    if (!dynamic_cast<CFMovingTransform*>(fTransform))
        return;
    SetLightParms();
    CalculateAffectedRooms();
}

void CFWorldNodeLight::EnableNode(int enable)
{
    CFWorldNodeAdvanced::EnableNode(enable);
    CFMode_World* const world = fGetWorld();
    // A source linked to itself has already been let go by the context and must not be handed back
    // to it.
    if (fLightSource && world && world->fLightingContext && fLightSource->fNext != fLightSource)
        world->fLightingContext->Enable(fLightSource, enable & 1);
}

void CFWorldNodeLight::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    auto* light = dynamic_cast<CFWorldNodeLight*>(copy);
    if (!light)
        return;
    // Type, falloff and cone angle go first because fSetRange computes from them. The copy then
    // gets a source of its own, not a share in this one, before the colour is passed on.
    light->fLightType = fLightType;
    light->fFalloff = fFalloff;
    light->fConeAngle = fConeAngle;
    light->fSetRange();
    light->fMakeLightSource(fGetWorld());
    light->SetColour(fColour[0], fColour[1], fColour[2]);
}

CFWorldNodeLightMatrix::CFWorldNodeLightMatrix()
    : CFWorldNode(FWORLDNODETYPE_LIGHTMATRIX, FWORLDNODESUBTYPE_DEFAULT),
      CFResourceClient(0, 0u, FRESOURCECLIENT_LIGHTMATRIX)
{
}

CFWorldNodeLightMatrix::~CFWorldNodeLightMatrix()
{
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
}

void CFWorldNodeLightMatrix::PreShutdown(int pass)
{
    if (pass == 0) {
        // Cleared only while they still point here: another matrix parsed later may have taken the
        // place, and its entry must stay.
        if (fRoom && fRoom->fLightMatrix == this)
            fRoom->fLightMatrix = nullptr;
        if (fSector && fSector->fLightMatrix == this)
            fSector->fLightMatrix = nullptr;
    }
    CFWorldNode::PreShutdown(pass);
}

void CFWorldNodeLightMatrix::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fDeployLocation = parser.fGetNextInt();
    for (float& value : fBoxMin)
        value = parser.fGetNextFloat();
    for (float& value : fBoxMax)
        value = parser.fGetNextFloat();
    SetClientName(fName);
    // A matrix in a room serves that room alone; only one without a room becomes the sector's. The
    // last one parsed wins.
    if (fRoom)
        fRoom->fLightMatrix = this;
    else if (fSector)
        fSector->fLightMatrix = this;
}

void CFWorldNodeLightMatrix::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                     unsigned int sectorPackageCrc)
{
    CFWorldNode::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The test makes a repeated call harmless and keeps the client from being registered twice.
    if (!fIsRegistered() && feResourceHandler)
        fRegisterResourceClientEx(this, world, globalPackageCrc, sectorPackageCrc,
                                  EFDeployLocation(fDeployLocation), 0);
}

void CFWorldNodeLightMatrix::UnregisterResourceClients()
{
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    CFWorldNode::UnregisterResourceClients();
}

void CFWorldNodeLightMatrix::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* matrix = dynamic_cast<CFWorldNodeLightMatrix*>(copy);
    if (!matrix)
        return;
    // The grid pointer is not copied; Load sets it for each node.
    matrix->fDeployLocation = fDeployLocation;
    matrix->SetPackageCRC(GetPackageCRC());
    matrix->SetClientName(fName);
    std::memcpy(matrix->fBoxMin, fBoxMin, sizeof fBoxMin);
    std::memcpy(matrix->fBoxMax, fBoxMax, sizeof fBoxMax);
}

int CFWorldNodeLightMatrix::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // The name is hashed in lower case, so its case does not matter. With a package the search is
    // bound to that package's id; without one the matrix is looked for by CRC alone.
    const uint32_t crc = bkStringLwrCRC(fName, 0);
    fMatrix = package ? bkFindLightMatrixByCRC(crc, package->packageId, BRESOURCEGROUP_DEFAULT, 1)
                      : reinterpret_cast<_TBLightMatrix*>(
                            bLoadResourceByCRC(nullptr, crc, EBResourceType(FRESOURCECLIENT_LIGHTMATRIX),
                                               BRESOURCEGROUP_DEFAULT));
    return fMatrix != nullptr;
}

void CFWorldNodeLightMatrix::Unload()
{
    // The pointer must not outlast the resource. Until the next Load, GetLightValue answers grey.
    fMatrix = nullptr;
    CFResourceClient::Unload();
}

int CFWorldNodeLightMatrix::GetLightValue(const float* position, TFColour* colour)
{
    int red, green, blue;
    // For a position outside the box the colour is left untouched, although the other overload
    // does compute one.
    if (!GetLightValue(position, red, green, blue))
        return 0;
    colour->red = uint8_t(red);
    colour->green = uint8_t(green);
    colour->blue = uint8_t(blue);
    return 1;
}

int CFWorldNodeLightMatrix::GetLightValue(const float* position, int& red, int& green, int& blue)
{
    // Without a grid the caller still gets a usable mid grey, and 0 tells it that nothing was
    // read.
    if (!fMatrix) {
        red = green = blue = 127;
        return 0;
    }
    TBVector local = {position[0], position[1], position[2], 1.0f};
    if (fTransform) {
        TBMatrix inverse;
        fTransform->GetInverseMatrix(inverse);
        bmMatMultiplyVector(inverse, local);
    }
    // The box is in the node's own space. A position outside it is pulled to the nearest face and
    // still gets a colour, but the result reports it.
    bool moved = false;
    for (int axis = 0; axis < 3; axis++) {
        if (local[axis] < fBoxMin[axis])
            local[axis] = fBoxMin[axis], moved = true;
        if (local[axis] > fBoxMax[axis])
            local[axis] = fBoxMax[axis], moved = true;
    }
    const int32_t counts[3] = {fMatrix->sizeX, fMatrix->sizeY, fMatrix->sizeZ};
    int index[3];
    float weights[3][2];
    for (int axis = 0; axis < 3; axis++) {
        const float extent = fBoxMax[axis] - fBoxMin[axis];
        // A box of no extent, or a grid of one element, has one place to read.
        const float g = extent > 0.0f && counts[axis] > 1
                            ? float(counts[axis] - 1) * (local[axis] - fBoxMin[axis]) / extent
                            : 0.0f;
        // Clamping keeps g at 0 or above, so truncation gives the lower element. With a box from 0
        // to 10, 5 elements and a position of 3, g is 4 * 3 / 10 = 1.2: index 1, weights 0.8 and
        // 0.2.
        index[axis] = int(int64_t(g));
        const float f = std::fmod(g, 1.0f);
        weights[axis][0] = 1.0f - f;
        weights[axis][1] = f;
    }
    float sums[3] = {};
    for (int corner = 0; corner < 8; corner++) {
        // The three bits of the corner number pick the lower or upper neighbour on each axis:
        // corner 5, binary 101, is upper in x and z and lower in y.
        const int dx = corner >> 2 & 1, dy = corner >> 1 & 1, dz = corner & 1;
        const int at[3] = {index[0] + dx, index[1] + dy, index[2] + dz};
        int cell[3];
        // At the box's maximum face the upper neighbour weighs nothing: the last element stands in.
        for (int axis = 0; axis < 3; axis++)
            cell[axis] = at[axis] < counts[axis] ? at[axis] : counts[axis] - 1;
        int r = 0, g = 0, b = 0;
        if (!bdGetLightMatrixElement(fMatrix, cell[0], cell[1], cell[2], &r, &g, &b))
            continue;
        // The eight products add up to 1, so a uniform grid gives back its own colour, up to
        // rounding. An element that cannot be read adds nothing, and the others are not scaled up
        // for it.
        const float w = weights[0][dx] * weights[1][dy] * weights[2][dz];
        sums[0] += float(r) * w;
        sums[1] += float(g) * w;
        sums[2] += float(b) * w;
    }
    // The fraction is cut off, not rounded: 99.9 becomes 99.
    red = int(int64_t(sums[0]));
    green = int(int64_t(sums[1]));
    blue = int(int64_t(sums[2]));
    return moved ? 0 : 1;
}
