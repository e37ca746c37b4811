// The decal system node: its record, its texture client, the frame's update
// and its drawing.
#include "frRuntime/CFWorldNodeDecalSystem.h"

#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frRenderStateBlock.h"

// Keeps a pool of decal slots whose vertices share one buffer, ages and repositions the decals
// each frame, and draws them all with a single strip. The settings come from the record or from
// the node being copied, and must be in place before AllocateMemory is called. The texture arrives
// separately: the node registers as a resource client, and Load and Unload set and clear the
// pointer. Update and Render_Foreground both rely on the high-water vertex to limit their work to
// the part of the pool in use.
CFWorldNodeDecalSystem::CFWorldNodeDecalSystem()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_DECALSYSTEM, FWORLDNODESUBTYPE_DEFAULT),
      CFResourceClient(0, 0u, FRESOURCECLIENT_DECALSYSTEM),
      fDecalFlags(FDECALSYSTEM_REPLACEOLDEST | FDECALSYSTEM_LIGHTING | FDECALSYSTEM_BLENDING)
{
    SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
}

CFWorldNodeDecalSystem::~CFWorldNodeDecalSystem()
{
    // The handler was given a pointer to this object, so it has to let go before the object
    // disappears.
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    fReleasePool();
}

void CFWorldNodeDecalSystem::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fVertexCount = parser.fGetNextInt();
    fDecalLimit = parser.fGetNextInt();
    fMovingLimit = parser.fGetNextInt();
    fTextureCRC = parser.fGetNextHex8(0);
    fTextureDeployLocation = parser.fGetNextInt();
    fSlotSize = parser.fGetNextInt();
    fSecondSize = parser.fGetNextInt();
    fZBias = parser.fGetNextFloat();
    fFacingLimit = parser.fGetNextInt();
    // Updates per second are kept to 1 to 60, so the period is at least one frame.
    const int updatesPerSecond = parser.fGetNextInt();
    // Whole-number division: 30 updates give a period of 2, 45 give 1 and 7 give 8. Update takes a
    // remainder by this value, so it must never be 0.
    fFacingPeriod = 60 / (updatesPerSecond < 1 ? 1 : updatesPerSecond > 60 ? 60 : updatesPerSecond);
    // The record holds an angle in degrees; its cosine is worked out once here, so 60 is stored as
    // 0.5.
    fFacingCosine = bmCos(parser.fGetNextFloat() * BM_PI / 180.0f);
    fFacingDistance = parser.fGetNextFloat();
    // Again in record order. Each bit is cleared as well as set, because the constructor has
    // already switched three of them on.
    for (uint32_t bit : {FDECALSYSTEM_REPLACEOLDEST, FDECALSYSTEM_BLENDING, FDECALSYSTEM_LIGHTING,
                         FDECALSYSTEM_ZWRITE}) {
        if (parser.fGetNextInt())
            fDecalFlags |= bit;
        else
            fDecalFlags &= ~bit;
    }
    AllocateMemory();
}

void CFWorldNodeDecalSystem::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // A copy of another class gets the base data only.
    auto* decals = dynamic_cast<CFWorldNodeDecalSystem*>(copy);
    if (!decals)
        return;
    decals->fDecalFlags = fDecalFlags;
    decals->fVertexCount = fVertexCount;
    decals->fDecalLimit = fDecalLimit;
    decals->fMovingLimit = fMovingLimit;
    decals->fFacingLimit = fFacingLimit;
    decals->fTextureCRC = fTextureCRC;
    decals->fTextureDeployLocation = fTextureDeployLocation;
    decals->fSlotSize = fSlotSize;
    decals->fSecondSize = fSecondSize;
    decals->fZBias = fZBias;
    decals->fFacingPeriod = fFacingPeriod;
    decals->fFacingCosine = fFacingCosine;
    decals->fFacingDistance = fFacingDistance;
    // The copy allocates a pool of its own and receives settings, not decals. The texture pointer
    // is not copied either; the copy gets one through its own Load.
    decals->AllocateMemory();
}

void CFWorldNodeDecalSystem::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                     unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // A deploy location of 0 means that this node does not ask for its texture. The registration
    // test keeps a second call from registering the client twice.
    if (fTextureDeployLocation && !fIsRegistered() && feResourceHandler)
        fRegisterResourceClientEx(this, world, globalPackageCrc, sectorPackageCrc,
                                  EFDeployLocation(fTextureDeployLocation), 0);
}

void CFWorldNodeDecalSystem::UnregisterResourceClients()
{
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    CFWorldNodeAdvanced::UnregisterResourceClients();
}

int CFWorldNodeDecalSystem::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // With a package, the texture is looked up in that package alone; without one, it is loaded by
    // its CRC. The result may be null, and the load still reports 1.
    if (fTextureCRC)
        fTexture = package ? bkFindTextureByCRC(fTextureCRC, package->packageId, BRESOURCEGROUP_DEFAULT,
                                                BFINDRESOURCE_THISPACKAGE)
                           : reinterpret_cast<_TBTexture*>(bLoadResourceByCRC(
                                 nullptr, fTextureCRC, BRESOURCETYPE_TEXTURE, int(BRESOURCEGROUP_DEFAULT)));
    return 1;
}

void CFWorldNodeDecalSystem::Unload()
{
    fTexture = nullptr;
    CFResourceClient::Unload();
}

void CFWorldNodeDecalSystem::Update()
{
    CFWorldNode::Update();
    if (fDecalCount <= 0)
        return;
    // Camera-facing decals take turns: one of them every facing period frames.
    int countdown = int(bFlipCount % uint32_t(fFacingPeriod)) + 1;
    CFMode_World* world = fGetWorld();
    CFCamera* camera = world ? world->GetCurrentCamera() : nullptr;
    float cameraPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (camera)
        bmVectorCopy(cameraPosition, camera->GetTransform()->fPosition);
    // Found afresh every frame, so the pointer cannot go on naming a decal that has since been
    // removed. Permanent decals never take part.
    fOldestDecal = nullptr;
    fOldestLife = FDECAL_PERMANENT_LIFE;
    const float dt = CFSystem::deltaTSeconds;
    // Removals only lower the high-water vertex, so the slots past it stay empty.
    const int lastSlot = fHighWaterVertex / fSlotSize;
    // The high-water vertex is the last one in use. At vertex 50 with slots of 8 the last slot is
    // 6, so slots 0 to 6 are visited. The limit is taken before the loop because removing a decal
    // can lower the mark.
    for (int slot = 0; slot <= lastSlot && slot < fSlotCount; slot++) {
        _TFDecalInfo* decal = &fDecals[slot];
        if (!(decal->flags & FDECAL_ACTIVE))
            continue;
        if (!(decal->flags & FDECAL_PERMANENT)) {
            // A decal added with no life left never expires, but is the first to be replaced.
            const bool expires = decal->life > 0.0f;
            decal->life -= dt;
            if (expires && decal->life <= 0.0f) {
                fRemoveDecal(decal);
                // A removed decal must be neither chosen as the oldest nor positioned again.
                continue;
            }
            // The lowest life wins: a decal added with 0 that has run down to -2 goes before one
            // with 0.5 left. On a tie the lower slot is kept.
            if (decal->life < fOldestLife) {
                fOldestLife = decal->life;
                fOldestDecal = decal;
            }
        }
        if (decal->flags & FDECAL_MOVING) {
            PositionDecalFromNode(decal);
        } else if ((decal->flags & FDECAL_CAMERAFACING) && camera && --countdown == 0) {
            // With a period of 4 and flip count 6 the countdown starts at 3, so the third facing
            // decal is updated and then the seventh; on the next frame it is the fourth and the
            // eighth. Each thus gets its turn within 4 frames, as long as the set stays the same.
            // Moving decals do not count, and without a camera none does.
            UpdateCameraFacingDecal(decal, cameraPosition);
            countdown = fFacingPeriod;
        }
    }
}

void CFWorldNodeDecalSystem::Render_Foreground(TFRoomViewInfo*)
{
    if (fDecalCount <= 0 || !fVertexBuffer)
        return;
    if (fZBias != 0.0f)
        bdSetZBias(fZBias);
    // The vertices are drawn as stored, without the node's own transform.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, fTexture);
    // A render state class takes precedence over the decal flags. A node with the prop user flag
    // and no such class sets none of these states and draws with those already in force.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(CFWorldNode::fFlags & FWORLDNODE_PROPUSER)) {
        bdSetRenderState(BDRENDERSTATE_LIGHTING, (fDecalFlags & FDECALSYSTEM_LIGHTING) ? 1 : 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, (fDecalFlags & FDECALSYSTEM_ZWRITE) ? 1 : 0, 0);
        const bool blending = fDecalFlags & FDECALSYSTEM_BLENDING;
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, blending ? 1 : 0, 0);
        if (blending)
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    }
    // A negative first entry of the vertex map is taken as vertex 0.
    const int first = fVertexMap[0] > 0 ? fVertexMap[0] : 0;
    // Decals are flat and seen from either side: a floor's decals face away
    // from a camera above them in the world's back-face culling, and would
    // never show.
    bdPushRenderState(BDRENDERSTATE_CULL, 0, 0);
    // The high-water vertex is itself drawn, hence the + 1: from 4 to 19 makes 16 vertices.
    bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, fVertexBuffer, first, fHighWaterVertex - first + 1);
    bdPopRenderState(BDRENDERSTATE_CULL);
    // Put back to 0 so that the bias does not carry over to whatever is drawn next.
    bdSetZBias(0.0f);
}

void CFWorldNodeDecalSystem::MarkDecalAsChanged(int, int) {}

void CFWorldNodeDecalSystem::UpdateLastFrameChangesIfNeeded() {}
