// The mesh overlay.
#include "frRuntime/CFWorldNodeMeshOverlay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "bActor/bActorTypes.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimTreeActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

namespace {

// The camera and both actor kinds pass these values on unchanged. The two actor values differ in a
// single bit, 0x10000000, which only actors with animation slots carry.
constexpr unsigned int FMESHOVERLAY_CAMERA_FLAGS = 0xE0000000;
constexpr int FMESHOVERLAY_STATIC_FLAGS = 0x2C240020;
constexpr int FMESHOVERLAY_ANIMATED_FLAGS = 0x3C240020;
constexpr int FMESHOVERLAY_TOKEN_SIZE = 256;
constexpr float FPI = 3.14159265358979f;

}   // namespace

// The camera is made with the node, so every overlay, a replicated one included, has its own and
// fRenderActor can use it without a test. The actor comes later, from ParseNode or
// fReplicateNodeData, and may stay null.
CFWorldNodeMeshOverlay::CFWorldNodeMeshOverlay()
    : CFWorldNodeOverlay(FWORLDNODETYPE_OVERLAY, FWORLDNODESUBTYPE_MESHOVERLAY),
      fCamera(new ("File", 0, FALLOC_RUNTIME) CFCamera("CFCamera", FMESHOVERLAY_CAMERA_FLAGS)), fActor(nullptr),
      fActorDeploy(0), fCameraPlacedByOwner(0), fCameraDistance(0), fFov(0)
{
}

CFWorldNodeMeshOverlay::~CFWorldNodeMeshOverlay()
{
    // Only the overlay's own reference is dropped. A registered actor is left to
    // UnregisterResourceClients, which releases it and clears fActor.
    if (fCamera)
        fCamera->Release();
    // A client never registered is the overlay's alone.
    if (fActor && !fActor->fIsRegistered())
        delete fActor;
}

void CFWorldNodeMeshOverlay::ParseNode(CFMode_World* world)
{
    // The record is a plain sequence of tokens, so the reads below must keep their order and
    // number. The field of view and the distance follow the actor's part and are read even when
    // there is no actor.
    CFWorldNodeOverlay::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    if (parser.fGetNextInt()) {
        const int slots = parser.fGetNextInt();
        uint32_t defaultAnim = 0;
        // Zero animation slots means a static actor, and the record then holds neither the tree
        // flag nor the default animation. Reading them anyway would shift every later field.
        if (slots == 0) {
            fActor = new ("File", 0, FALLOC_RUNTIME) CFActorResource(0, 0u, 0, FMESHOVERLAY_STATIC_FLAGS);
        } else {
            const int tree = parser.fGetNextInt();
            defaultAnim = parser.fGetNextHex8(0);
            if (tree)
                fActor = new ("File", 0, FALLOC_RUNTIME) CFAnimTreeActorResource(0, 0u, slots, FMESHOVERLAY_ANIMATED_FLAGS);
            else
                fActor = new ("File", 0, FALLOC_RUNTIME) CFAnimatingActorResource(0, 0u, slots, FMESHOVERLAY_ANIMATED_FLAGS);
        }
        const int levels = parser.fGetNextInt();
        fActorDeploy = parser.fGetNextInt();
        // Both tokens of a level are consumed before it is judged, so a "<nomesh>" level or one
        // past FACTOR_MAX_LEVELS is dropped without upsetting the next read.
        for (int l = 0; l < levels; ++l) {
            char mesh[FMESHOVERLAY_TOKEN_SIZE];
            parser.fGetNextToken(mesh, sizeof mesh);
            const float distance = parser.fGetNextFloat();
            if (std::string_view(mesh) != "<nomesh>" && fActor->fLevelCount < FACTOR_MAX_LEVELS)
                fActor->AddLevelOfDetail(mesh, distance);
        }
        // The cast holds only for a nonzero slot count, where one of the two animated kinds was
        // made above.
        if (slots)
            static_cast<CFBaseAnimActorResource*>(fActor)->SetDefaultAnim(defaultAnim, 0);
    }
    fFov = parser.fGetNextFloat();
    fCameraDistance = parser.fGetNextFloat();
}

void CFWorldNodeMeshOverlay::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                     unsigned int sectorPackageCrc)
{
    // The registration's result replaces fActor and need not be the client passed in, so a pointer
    // to the actor taken earlier must not be used afterwards.
    CFWorldNode::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // Without an actor there is nothing to register.
    if (fActor)
        fActor = static_cast<CFActorResource*>(fRegisterResourceClientEx(
            fActor, world, globalPackageCrc, sectorPackageCrc, EFDeployLocation(fActorDeploy), 0));
}

void CFWorldNodeMeshOverlay::UnregisterResourceClients()
{
    // Clearing the pointer keeps the destructor and fRenderActor off the released client. An actor
    // that was not registered stays, and the destructor deletes it.
    if (fActor && fActor->fIsRegistered()) {
        fActor->Release();
        fActor = nullptr;
    }
    CFWorldNode::UnregisterResourceClients();
}

void CFWorldNodeMeshOverlay::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeOverlay::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeMeshOverlay*>(copy);
    to->fActorDeploy = fActorDeploy;
    to->fFov = fFov;
    to->fCameraDistance = fCameraDistance;
    // A shared client gains a reference and serves both overlays, which works because fRenderActor
    // sets the actor's place, turn and scale anew before each draw. Another client is replicated
    // for the copy's world. The camera and fCameraPlacedByOwner are not handed over.
    if (fActor && (fActor->fFlags & FRESOURCECLIENT_SHARED)) {
        fActor->AddRef();
        to->fActor = fActor;
    } else if (fActor) {
        to->fActor = static_cast<CFActorResource*>(fActor->ReplicateResourceClient(nullptr, copy->fGetWorld()));
    }
}

void CFWorldNodeMeshOverlay::fViewport(int viewport[4], float exact[4]) const
{
    const float w = float(feSystem->fDisplayWidth), h = float(feSystem->fDisplayHeight);
    // The node's position counts in pixels from the centre of the display, while size and pivot
    // are in overlay screen units. On a display 1280 wide, an overlay half of
    // FOVERLAY_SCREEN_WIDTH wide with pivot 0.5 at position 0 gets x = 640 - 320 = 320 and width
    // 640.
    exact[0] = w / 2 + fObjectMatrix[3][0] - fWidth * fPivotX * w / FOVERLAY_SCREEN_WIDTH;
    // The node's y grows upwards and the viewport's downwards, hence the minus.
    exact[1] = h / 2 - fObjectMatrix[3][1] - fHeight * fPivotY * h / FOVERLAY_SCREEN_HEIGHT;
    exact[2] = w * fWidth / FOVERLAY_SCREEN_WIDTH;
    exact[3] = h * fHeight / FOVERLAY_SCREEN_HEIGHT;
    // The cast cuts towards zero, so 320.75 becomes 320; fRenderActor makes up for the lost 0.75
    // from exact.
    for (int k = 0; k < 4; ++k)
        viewport[k] = int(int64_t(exact[k]));
    // Only width and height are raised to 1. The corner may be negative when the overlay hangs
    // over the left or top edge.
    for (int k = 2; k < 4; ++k)
        viewport[k] = viewport[k] <= 1 ? 1 : viewport[k];
}

void CFWorldNodeMeshOverlay::Render()
{
    fRenderActor(fProperties[FOVERLAYPROP_ROTX].value, fProperties[FOVERLAYPROP_ROTY].value,
                 fProperties[FOVERLAYPROP_ROTZ].value);
}

void CFWorldNodeMeshOverlay::fRenderActor(float rotateX, float rotateY, float rotateZ)
{
    // No actor, or a rectangle of no size: nothing to draw.
    if (!fActor || !(fWidth > 0.0f) || !(fHeight > 0.0f))
        return;
    int viewport[4];
    float exact[4];
    fViewport(viewport, exact);
    // A viewport resets the clip rectangle; a clipping overlay drawn before
    // this one (a scroll list) must still cut the actor, so its rectangle is
    // put back, cut to the actor's viewport, and again after the restore.
    // Wholly outside it the actor is not drawn at all.
    int clip[4] = {0, 0, 0, 0};
    const _TBRenderTarget* target = bDisplayInfo.currentRenderTarget;
    if (target) {
        std::copy(target->clip, target->clip + 4, clip);
        // Rectangles that merely touch count as apart: with a clip from 0 to 100, a viewport
        // starting at 100 is skipped. Leaving here is harmless because no display state has been
        // changed yet.
        if (viewport[0] >= clip[0] + clip[2] || viewport[0] + viewport[2] <= clip[0] ||
            viewport[1] >= clip[1] + clip[3] || viewport[1] + viewport[3] <= clip[1])
            return;
    }
    bdSetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (target)
        bdSetClipRectangle(clip[0], clip[1], clip[2], clip[3]);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    // Without a state block the depth states are set here, unless FWORLDNODE_PROPUSER asks for the
    // current ones to be kept.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_PROPUSER)) {
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    }
    // Without a loaded instance only the drawing is skipped; the restoring below still has to run,
    // since the viewport is already changed.
    _TBActorInstance* instance = fActor->fInstance;
    if (instance && instance->actor) {
        CFTransform* eye = fCamera->GetTransform();
        if (!fCameraPlacedByOwner) {
            // With no distance in the record, a radius of 10 puts the eye 14.14 units back along
            // negative z.
            const float d = fCameraDistance != 0.0f ? fCameraDistance : 1.414f * instance->actor->radius;
            eye->SetPosition(0.0f, 0.0f, -d);
        }
        // The vertical angle follows the rectangle's shape: 60 degrees across an overlay of 200 by
        // 100 gives 30.
        fCamera->SetFov(fFov, fFov * fHeight / fWidth, FCHANGE_ATONCE, 1.0f);
        fCamera->SetupView(nullptr);
        // The fraction of a pixel the viewport lost, as a shift of the actor.
        const float ax = fCamera->fFov[0] * FPI / 180.0f;
        const float ay = fCamera->fFov[1] != 0.0f ? fCamera->fFov[1] * FPI / 180.0f : 0.75f * ax;
        const float z = eye->fPosition[2];
        const float dx = std::fmod(exact[0], 1.0f) * (z * std::sqrt(2.0f) * 0.5f) / (std::cos(ax / 2) * exact[2]);
        const float dy = std::fmod(exact[1], 1.0f) * (z * std::sqrt(2.0f) * 0.5f) / (std::cos(ay / 2) * exact[3]);
        float centre[3];
        // Subtracting the middle of the bounding box brings it to the origin the eye looks at. A
        // box from -1 to 3 has its centre at 1 and is moved by -1.
        for (int k = 0; k < 3; ++k)
            centre[k] = (instance->boundsMin[k] + instance->boundsMax[k]) / 2;
        if (!fActor->fTransform) {
            auto* own = new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED);
            fActor->SetTransform(own);
            // The actor holds the transform from here on; this drops the reference of its
            // creation.
            own->Release();
        }
        CFTransform* place = fActor->fTransform;
        place->SetPosition(dx - centre[0], dy - centre[1], -centre[2]);
        place->SetOrientation_ZYX(rotateX * FPI / 180.0f, rotateY * FPI / 180.0f, rotateZ * FPI / 180.0f);
        place->SetScale(fProperties[FOVERLAYPROP_SCALEX].value, fProperties[FOVERLAYPROP_SCALEY].value,
                        fProperties[FOVERLAYPROP_SCALEX].value);
        place->fFlags |= FTRANSFORM_SCALED;
        instance->userData = this;
        fActor->Update(CFSystem::deltaT60ths);
        instance->visibility = 1;
        // The alpha pass comes last so that translucent parts blend over the solid ones.
        fActor->RenderSolidPass();
        fActor->RenderCKeyPass();
        fActor->RenderAlphaPass();
    }
    int restore[4];
    frModeViewport(fGetWorld(), restore);
    bdSetViewport(restore[0], restore[1], restore[2], restore[3]);
    if (target)
        bdSetClipRectangle(clip[0], clip[1], clip[2], clip[3]);
    CFMode_World* world = fGetWorld();
    // The overlay's camera replaced the current view, so the world's camera has to set its own up
    // again for what is drawn next.
    if (CFCamera* current = world ? world->GetCurrentCamera() : nullptr)
        current->SetupView(world->fCameraContext);
    // Drawing the actor may have changed the bound texture, so the next overlay must not take the
    // remembered one as still set.
    CFWorldNodeOverlaySet::lastTexture = nullptr;
}
