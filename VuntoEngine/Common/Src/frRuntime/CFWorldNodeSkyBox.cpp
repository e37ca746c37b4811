// The sky box: its record, its box of faces and its textures.
#include "frRuntime/CFWorldNodeSkyBox.h"

#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"

namespace {

// The unit-cube corners of each face's four vertices, faces in order top,
// bottom, -X, +X, +Z, -Z; each face a strip seen from inside the box.
constexpr int8_t fBoxCorners[FSKYBOX_FACES][4][3] = {
    {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};

// A texture of the package by CRC, or among the loaded resources without a package; null for CRC 0.
_TBTexture* fFindTexture(unsigned int crc, _TBPackageIndex* package)
{
    // CRC 0 marks a texture that is not set, so no lookup is made for it.
    if (!crc)
        return nullptr;
    if (package)
        return bkFindTextureByCRC(crc, package->packageId, BRESOURCEGROUP_DEFAULT, BFINDRESOURCE_THISPACKAGE);
    return reinterpret_cast<_TBTexture*>(bLoadResourceByCRC(nullptr, crc, BRESOURCETYPE_TEXTURE,
                                                            int(BRESOURCEGROUP_DEFAULT)));
}

}   // namespace

CFWorldNodeSkyBox::CFWorldNodeSkyBox()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_SCREEN, FWORLDNODESUBTYPE_SKYBOX),
      CFResourceClient(0, 0u, FRESOURCECLIENT_SKYBOX)
{
    // The foreground pass is not requested here; ParseNode adds it when the record asks for a sun,
    // ring or glare.
    SetPollingFlags(FNODEPOLL_BACKGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_BACKGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
}

CFWorldNodeSkyBox::~CFWorldNodeSkyBox()
{
    if (fVertexBuffer)
        bdVertexBufferDestroy(fVertexBuffer);
    // The handler is tested as well as the registration, so that a node destroyed when there is no
    // handler makes no call through a null pointer.
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
}

// The fields are read one after another from the parser, so the order of these calls is the
// record's format: moving, adding or dropping one shifts every value after it.
void CFWorldNodeSkyBox::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fSideTopV = parser.fGetNextFloat();
    fSideBottomV = parser.fGetNextFloat();
    fSpinPeriod = parser.fGetNextFloat();
    for (uint8_t& channel : fColour)
        channel = uint8_t(parser.fGetNextInt());
    // Just bit 0 of each of these three integers counts, and it is turned into the node's own flag
    // bit. The integer is read whether or not the bit is set, which keeps the parser in step.
    if (parser.fGetNextInt() & 1)
        fSkyFlags |= FSKYBOX_SUN;
    fSunAngleX = parser.fGetNextFloat();
    fSunAngleY = parser.fGetNextFloat();
    if (parser.fGetNextInt() & 1)
        fSkyFlags |= FSKYBOX_GLARE;
    fGlareStrength = parser.fGetNextFloat();
    if (parser.fGetNextInt() & 1)
        fSkyFlags |= FSKYBOX_RING;
    fDeployLocation = parser.fGetNextInt();
    for (uint32_t& crc : fFaceCRC)
        crc = parser.fGetNextHex8(0);
    fSunCRC = parser.fGetNextHex8(0);
    fRingCRC = parser.fGetNextHex8(0);
    SetClientName(fName);
    // A sky with no sun, ring or glare does not ask for the foreground pass, where it would have
    // nothing to draw.
    if (fSkyFlags)
        SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND);
    // Comes after the colour and the side v's have been read, because they are written into the
    // vertices.
    SetupBoxVerts();
}

void CFWorldNodeSkyBox::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The registration test keeps a repeated call from entering the same client twice.
    if (!fIsRegistered() && feResourceHandler)
        fRegisterResourceClientEx(this, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fDeployLocation),
                                  0);
}

void CFWorldNodeSkyBox::UnregisterResourceClients()
{
    // The node leaves the handler before the base class does its own unregistering, the reverse of
    // the order in RegisterResourceClients.
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    CFWorldNodeAdvanced::UnregisterResourceClients();
}

void CFWorldNodeSkyBox::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // A copy of another type gets the base class's data and nothing more.
    auto* sky = dynamic_cast<CFWorldNodeSkyBox*>(copy);
    if (!sky)
        return;
    sky->fDeployLocation = fDeployLocation;
    sky->SetupBoxVerts();
    std::memcpy(sky->fFaceCRC, fFaceCRC, sizeof fFaceCRC);
}

int CFWorldNodeSkyBox::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // A face without a CRC keeps its pointer, which is null from the start and again after Unload.
    // The result is 1 even when a lookup finds nothing.
    for (int face = 0; face < FSKYBOX_FACES; face++)
        if (fFaceCRC[face])
            fFaceTexture[face] = fFindTexture(fFaceCRC[face], package);
    fSunTexture = fFindTexture(fSunCRC, package);
    fRingTexture = fFindTexture(fRingCRC, package);
    return 1;
}

void CFWorldNodeSkyBox::Unload()
{
    // The sun and ring go with the faces: the foreground pass must not draw
    // textures of a package that has gone.
    for (_TBTexture*& texture : fFaceTexture)
        texture = nullptr;
    fSunTexture = nullptr;
    fRingTexture = nullptr;
    CFResourceClient::Unload();
}

// May be called again to rebuild the box: the old buffer is destroyed first. Colour and side v's
// are baked in, so a later change to them shows only after another call.
void CFWorldNodeSkyBox::SetupBoxVerts()
{
    if (fVertexBuffer)
        bdVertexBufferDestroy(fVertexBuffer);
    // Cleared before the new buffer is made, so that a failed creation does not leave a pointer to
    // the destroyed one. Render_Background draws nothing while it is null.
    fVertexBuffer = nullptr;
    if (!bdVertexBufferCreate(&fVertexBuffer, FSKYBOX_FACES * 4, BVERTTYPE_SINGLE, 0, 0))
        return;
    auto* vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(fVertexBuffer, 0));
    if (!vertices)
        return;
    for (int face = 0; face < FSKYBOX_FACES; face++)
        for (int k = 0; k < 4; k++) {
            // Each face owns four vertices in a row, face 2 having 8 to 11; Render_Background
            // relies on this when it starts a face at 4 * face.
            _TBPrimVertex& v = vertices[4 * face + k];
            for (int axis = 0; axis < 3; axis++) {
                // Corners of -1 and 1 become -1000 and 1000, relative to the box's centre; the
                // object matrix places them in the world.
                v.position[axis] = float(fBoxCorners[face][k][axis]) * SKYBOX_SCALE;
                v.normal[axis] = 0.0f;
            }
            std::memcpy(v.colour, fColour, sizeof v.colour);
            // For k from 0 to 3, u runs 0, 1, 0, 1 and k / 2 runs 0, 0, 1, 1, which matches the
            // corner order in the table.
            v.u = float(k % 2);
            // Top and bottom show the whole height of their texture. On the four sides the first
            // two corners are the upper ones, so they take the top v and the other two the bottom
            // v.
            if (face < 2)
                v.v = float(k / 2);
            else
                v.v = k / 2 ? fSideBottomV : fSideTopV;
        }
    bdVertexBufferUnlock(fVertexBuffer);
}
