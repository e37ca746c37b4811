// Portals: their record, plane and corners, the distance fade, line tests
// and the fill quad.
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"

namespace {

// The (U, V) plane coordinates of a local point by the portal's axis.
void fPlaneCoordinates(int axis, const float* local, float* u, float* v)
{
    // The three cases must stay paired with fLocalPoint and with the normals in UpdateNormal: axis
    // 0 is the local XZ plane with normal +Y, axis 1 is XY with normal -Z, axis 2 is ZY with
    // normal +X. For axis 2 the local point (0, 4, 7) gives U = 7 and V = 4. An unknown axis gives
    // (0, 0).
    switch (axis) {
    case 0: *u = local[0], *v = local[2]; break;
    case 1: *u = local[0], *v = local[1]; break;
    case 2: *u = local[2], *v = local[1]; break;
    default: *u = *v = 0.0f; break;
    }
}

// The local point of the plane coordinates (the third coordinate 0).
void fLocalPoint(int axis, float u, float v, TBVector out)
{
    // The fourth component is 1 so that a full matrix adds its translation to the point. An
    // unknown axis leaves the local origin, so all four corners then fall on one spot.
    bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    switch (axis) {
    case 0: out[0] = u, out[2] = v; break;
    case 1: out[0] = u, out[1] = v; break;
    case 2: out[2] = u, out[1] = v; break;
    default: break;
    }
}

// A node with this flag draws with the render states in force.
constexpr uint32_t FWORLDNODE_KEEPRENDERSTATES = 0x00000020;

// Update passes this as the mask when it picks a pass for the fill, so choosing one pass also
// drops the one chosen before.
constexpr uint32_t FNODEPOLL_RENDERPASSES = FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND |
                                            FNODEPOLL_EXTRA;

}   // namespace

CFWorldNodePortal::CFWorldNodePortal() : CFWorldNodeAdvanced(FWORLDNODETYPE_PORTAL, FWORLDNODESUBTYPE_DEFAULT)
{
    // Identity is the warp of a portal without a link: it leaves points where they are until
    // PostLoadFixup finds a linked portal.
    std::memcpy(fWarpMatrix, bIdentityMatrix, sizeof fWarpMatrix);
    std::memcpy(fWarpInverse, bIdentityMatrix, sizeof fWarpInverse);
    fClipFrustum.Setup(nullptr);
}

CFWorldNodePortal::~CFWorldNodePortal() { bkHeapFree(fFillVertices); }

void CFWorldNodePortal::ParseNode(CFMode_World* world)
{
    // The base record comes first in the stream. It has to be read before UpdateNormal and
    // UpdateWorldCorners below, which place the portal by fTransform when there is one.
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // The record is positional: every read takes the next value, so the reads cannot change order.
    // The linked portal's CRC and the fill colour are read only when a value before them asks for
    // it. Each rectangle is minimum U, minimum V, maximum U, maximum V, and CollideLine finds
    // nothing inside one whose minimum exceeds its maximum.
    for (auto& rectangle : fArea)
        for (float& value : rectangle)
            value = parser.fGetNextFloat();
    fAxis = parser.fGetNextInt();
    for (uint32_t bit : {FPORTAL_FRONTLOOK, FPORTAL_BACKLOOK, FPORTAL_FRONTPASS, FPORTAL_BACKPASS})
        if (parser.fGetNextInt())
            fPortalFlags |= bit;
    fBackRoomCRC = parser.fGetNextHex8(0);
    // The two chain values are stored inverted: a 0 in the record sets the flag, anything else
    // leaves it clear.
    if (parser.fGetNextInt() == 0)
        fPortalFlags |= FPORTAL_BACKCHAIN;
    fFrontRoomCRC = parser.fGetNextHex8(0);
    if (parser.fGetNextInt() == 0)
        fPortalFlags |= FPORTAL_FRONTCHAIN;
    world->fWorldFlags |= FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS;
    if (parser.fGetNextInt()) {
        fPortalFlags |= FPORTAL_LINKED;
        fLinkedPortalCRC = parser.fGetNextHex8(0);
    }
    if (parser.fGetNextInt())
        fPortalFlags |= FPORTAL_ENDCHAIN;
    UpdateNormal();
    fCloseDistance = parser.fGetNextFloat();
    if (fCloseDistance > 0.0f)
        fPortalFlags |= FPORTAL_CLOSEDISTANCE;
    fFadeDistance = parser.fGetNextFloat();
    if (fFadeDistance > 0.0f)
        fPortalFlags |= FPORTAL_FILL;
    UpdateWorldCorners();
    if (fPortalFlags & FPORTAL_FILL) {
        for (uint8_t& channel : fFillColour)
            channel = uint8_t(parser.fGetNextInt());
        // A fill without a closing distance closes at its fade distance. Update then has no range
        // between the two: at a fade distance of 10 the portal is open up to 10 and closed with an
        // opaque fill beyond it.
        if (!(fPortalFlags & FPORTAL_CLOSEDISTANCE)) {
            fPortalFlags |= FPORTAL_CLOSEDISTANCE;
            fCloseDistance = fFadeDistance;
        }
        // The quad copies fCorners, so UpdateWorldCorners has to run before this, and the colour
        // has to be read already.
        fMakeFill();
    }
    // Only a portal with a closing distance depends on where the camera is, so only that kind asks
    // for updates.
    if (fPortalFlags & FPORTAL_CLOSEDISTANCE)
        SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

void CFWorldNodePortal::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    // The lookups run in a single pass, the one numbered fFirstFixupPassNumber, and only with a
    // world to search.
    if (pass != fFirstFixupPassNumber || !world)
        return;
    // A CRC of 0 means no room. The cast also turns a node of another type into null, so the room
    // pointers either lead to a room or are null.
    auto findRoom = [world](uint32_t crc) {
        return dynamic_cast<CFWorldNodeRoom*>(crc ? world->FindNodeByCrc(crc, nullptr, 1) : nullptr);
    };
    fBackRoom = findRoom(fBackRoomCRC);
    fFrontRoom = findRoom(fFrontRoomCRC);
    if (!(fPortalFlags & FPORTAL_LINKED))
        return;
    fLinkedPortal = dynamic_cast<CFWorldNodePortal*>(
        fLinkedPortalCRC ? world->FindNodeByCrc(fLinkedPortalCRC, nullptr, 1) : nullptr);
    if (!fLinkedPortal || !fTransform || !fLinkedPortal->fTransform) {
        // A link to nothing warps nowhere: the portal behaves as a plain one.
        fLinkedPortal = nullptr;
        fPortalFlags &= ~FPORTAL_LINKED;
        return;
    }
    // The warp first takes a world point into this portal's local space, then places it by the
    // linked portal's transform. A point at this portal's position therefore lands on the linked
    // portal's position. Both matrices are computed here once and do not follow a portal that
    // moves later.
    TBMatrix inverse, linked;
    fTransform->GetInverseMatrix(inverse);
    fLinkedPortal->fTransform->GetMatrix(linked);
    bmMatMultiply(fWarpMatrix, linked, inverse);
    // If the warp has no inverse, the way back becomes the identity instead of holding an
    // unfinished result.
    if (!bmMatInverse(fWarpInverse, fWarpMatrix))
        std::memcpy(fWarpInverse, bIdentityMatrix, sizeof fWarpInverse);
}

void CFWorldNodePortal::Update()
{
    CFWorldNodeAdvanced::Update();
    // Without a closing distance nothing here changes from frame to frame, so the portal takes
    // itself off the update poll.
    if (!(fPortalFlags & FPORTAL_CLOSEDISTANCE)) {
        SetPollingFlags(0, FNODEPOLL_UPDATE);
        return;
    }
    CFMode_World* const world = fGetWorld();
    CFCamera* const camera = world ? world->GetCurrentCamera() : nullptr;
    CFTransform* const view = camera ? camera->GetTransform() : nullptr;
    if (!view || !fTransform)
        return;
    // The distance runs from the camera to the portal's position, not to the nearest point of its
    // area. It stays squared, so the comparisons need no root.
    const float s = bmVectorSquaredDistance(view->fPosition, fTransform->fPosition);
    const float far = fCloseDistance * fCloseDistance;
    int alpha = 0;
    if (!(fPortalFlags & FPORTAL_FILL)) {
        // Without a fill there is no fade: the portal is closed beyond the closing distance and
        // open up to and including it.
        fPortalFlags = s > far ? fPortalFlags | FPORTAL_CLOSED : fPortalFlags & ~FPORTAL_CLOSED;
    } else if (s <= fFadeDistance * fFadeDistance) {
        fPortalFlags &= ~FPORTAL_CLOSED;
    } else if (s >= far) {
        fPortalFlags |= FPORTAL_CLOSED;
        alpha = FPORTAL_FILLALPHA_OPAQUE;
    } else {
        fPortalFlags &= ~FPORTAL_CLOSED;
        // This branch is reached only when s lies strictly between the squared fade and closing
        // distances, so the divisor is positive. With a fade distance of 10, a closing distance of
        // 20 and the camera 15 away, share is about 0.5 and alpha about 63. The portal stays open,
        // so the view behind it shows through the fill.
        const float share = (bmSqrtApprox(s) - fFadeDistance) / (fCloseDistance - fFadeDistance);
        alpha = int(int64_t(share * 127.0f));
    }
    if (alpha == fFillAlpha)
        return;
    // An opaque fill goes to the midground pass and a partly transparent one to the foreground
    // pass. Render_Midground and Render_Foreground rely on this choice when they tell fDrawFill
    // which states to use.
    if (alpha == 0)
        SetPollingFlags(0, FNODEPOLL_RENDERPASSES);
    else if (alpha == FPORTAL_FILLALPHA_OPAQUE)
        SetPollingFlags(FNODEPOLL_MIDGROUND, FNODEPOLL_RENDERPASSES);
    else
        SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_RENDERPASSES);
    if (alpha != 0) {
        if (fFillVertices)
            for (int i = 0; i < 4; i++)
                fFillVertices[i].colour[3] = uint8_t(alpha);
        fFillAlpha = uint8_t(alpha);
    }
}

void CFWorldNodePortal::PreShutdown(int pass)
{
    // Entries are set to null and not removed, so code that walks a room's fPortals has to expect
    // null entries. The search covers every room node, not just the front and back rooms.
    if (pass == 0)
        // The rooms that list the portal no longer look or pass through it.
        frForEachNodeOfType(fGetWorld(), FWORLDNODETYPE_ROOM, [this](CFWorldNode* node) {
            if (auto* room = dynamic_cast<CFWorldNodeRoom*>(node))
                for (CFWorldNodePortal*& portal : room->fPortals)
                    if (portal == this)
                        portal = nullptr;
        });
    CFWorldNodeAdvanced::PreShutdown(pass);
}

void CFWorldNodePortal::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // A copy that is not a portal keeps only what the base class gave it.
    auto* portal = dynamic_cast<CFWorldNodePortal*>(copy);
    if (!portal)
        return;
    std::memcpy(portal->fArea, fArea, sizeof fArea);
    portal->fAxis = fAxis;
    portal->fPortalFlags = fPortalFlags;
    portal->fFrontRoom = fFrontRoom;
    portal->fBackRoom = fBackRoom;
    // The names too, which the copy's fix-up resolves again.
    portal->fFrontRoomCRC = fFrontRoomCRC;
    portal->fBackRoomCRC = fBackRoomCRC;
    portal->fLinkedPortalCRC = fLinkedPortalCRC;
    // The distances and the fill go with the flags that name them: without
    // them a copy with a closing distance would be closed wherever the camera is.
    portal->fCloseDistance = fCloseDistance;
    portal->fFadeDistance = fFadeDistance;
    std::memcpy(portal->fFillColour, fFillColour, sizeof fFillColour);
    // The plane and corners are worked out again, not copied, because they depend on the copy's
    // own transform. The corners must be ready before fMakeFill reads them.
    portal->UpdateNormal();
    portal->UpdateWorldCorners();
    // Each portal frees its own vertices in its destructor, so the copy needs a quad of its own
    // and never shares this pointer.
    if (fFillVertices && !portal->fFillVertices)
        portal->fMakeFill();
}

void CFWorldNodePortal::fMakeFill()
{
    fFillVertices =
        static_cast<_TBPrimVertex*>(bkHeapCalloc(4 * sizeof(_TBPrimVertex), 0, "File", 0, FALLOC_RUNTIME_HEAP));
    // A failed allocation leaves the portal without a quad; Update and fDrawFill both test the
    // pointer before using it.
    if (!fFillVertices)
        return;
    // The corners run around the rectangle, while a triangle strip needs the last two swapped. The
    // order 0, 1, 3, 2 gives the triangles 0-1-3 and 1-3-2, which together cover the quad; 0, 1,
    // 2, 3 would leave a gap and an overlap.
    static constexpr int stripOrder[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; i++) {
        std::memcpy(fFillVertices[i].position, fCorners[stripOrder[i]], 3 * sizeof(float));
        // Only the three colour bytes come from the record. The fourth is alpha, which Update
        // writes as the camera distance changes.
        std::memcpy(fFillVertices[i].colour, fFillColour, 3);
    }
    fFillAlpha = 0;
}

namespace {

// Draws the fill quad with the render states of the pass.
void fDrawFill(CFWorldNodePortal* portal, bool translucent)
{
    if (!portal->fFillVertices)
        return;
    // A render state block attached to the node takes precedence over both the node's flag and the
    // default states below.
    CFEntityClass* const states = portal->fRenderStateClass;
    if (states && states->HasClass(FENTITYCLASSID_BASERENDERSTATEBLOCK)) {
        frSetRenderStateBlock(static_cast<CECBaseRenderStateBlock*>(states));
    } else if (!(portal->fFlags & FWORLDNODE_KEEPRENDERSTATES)) {
        // Every state the fill relies on, whatever the draw before left: an
        // actor's alpha pass (a mesh overlay drawn last in the frame before)
        // leaves its texture's blend mode, additive or subtractive, and a
        // translucent draw leaves depth writes off, under an opaque fill.
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, translucent ? 1 : 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, translucent ? 0 : 1, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    }
    // The vertices are already in world space, so the portal's transform must not be applied a
    // second time.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, nullptr);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, portal->fFillVertices, 4, 0);
}

}   // namespace

void CFWorldNodePortal::Render_Midground(TFRoomViewInfo*) { fDrawFill(this, false); }

void CFWorldNodePortal::Render_Foreground(TFRoomViewInfo*) { fDrawFill(this, true); }

void CFWorldNodePortal::MakePassable(int on)
{
    // Both directions change together. A portal that the record made passable from one side only
    // is passable from both after a call with 0 and then 1.
    fPortalFlags = on ? fPortalFlags | FPORTAL_FRONTPASS | FPORTAL_BACKPASS
                      : fPortalFlags & ~(FPORTAL_FRONTPASS | FPORTAL_BACKPASS);
}

void CFWorldNodePortal::MakeTransparent(int on)
{
    // This governs looking through the portal and leaves passing, the closed flag and the fill as
    // they are.
    fPortalFlags = on ? fPortalFlags | FPORTAL_FRONTLOOK | FPORTAL_BACKLOOK
                      : fPortalFlags & ~(FPORTAL_FRONTLOOK | FPORTAL_BACKLOOK);
}

void CFWorldNodePortal::UpdateNormal()
{
    // With an unknown axis the normal stays zero, so TestPoint returns 0 everywhere and
    // CollideLine never reports a crossing.
    TBVector normal = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (fAxis) {
    case 0: normal[1] = 1.0f; break;
    case 1: normal[2] = -1.0f; break;
    case 2: normal[0] = 1.0f; break;
    default: break;
    }
    if (fTransform) {
        bmQuatRotateVector(fTransform->fOrientation, normal);
        // The plane is kept as normal and offset, with the offset subtracted in TestPoint. An
        // unrotated axis 1 portal at (0, 0, 5) has the normal (0, 0, -1) and the offset -5, so the
        // point (0, 0, 3) gives -3 + 5 = 2, in front.
        fPlane[3] = normal[0] * fTransform->fPosition[0] + normal[1] * fTransform->fPosition[1] +
                    normal[2] * fTransform->fPosition[2];
    } else {
        fPlane[3] = 0.0f;
    }
    fPlane[0] = normal[0], fPlane[1] = normal[1], fPlane[2] = normal[2];
    // UpdateStatus recomputes the plane only while this flag is clear, so a moved portal needs the
    // flag cleared or this method called again.
    fPortalFlags |= FPORTAL_PLANEVALID;
}

void CFWorldNodePortal::UpdateWorldCorners()
{
    const float* r = fArea[FPORTALAREA_VIEW];
    // The corners go around the rectangle in order. fMakeFill and the two windings given to
    // fClipFrustum in UpdateStatus depend on that order.
    const float uv[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}};
    TBMatrix matrix;
    if (fTransform)
        fTransform->GetMatrix(matrix);
    else
        std::memcpy(matrix, bIdentityMatrix, sizeof matrix);
    for (int i = 0; i < 4; i++) {
        TBVector local;
        fLocalPoint(fAxis, uv[i][0], uv[i][1], local);
        bmMatMultiplyVector2(fCorners[i], matrix, local);
    }
}

float CFWorldNodePortal::TestPoint(const float* point) const
{
    return fPlane[0] * point[0] + fPlane[1] * point[1] + fPlane[2] * point[2] - fPlane[3];
}

int CFWorldNodePortal::CollideLine(const float* p0, const float* p1, int oneWay, EFPortalAreaType area)
{
    const float d0 = TestPoint(p0), d1 = TestPoint(p1);
    // A point on the plane counts as in front. One way, the line must go from behind to in front;
    // otherwise either direction will do. Two points on the same side end the test here, so d1 -
    // d0 below cannot be 0.
    if (oneWay ? !(d0 < 0.0f && d1 >= 0.0f) : ((d0 < 0.0f) == (d1 < 0.0f)))
        return 0;
    TBMatrix inverse;
    if (fTransform)
        fTransform->GetInverseMatrix(inverse);
    else
        std::memcpy(inverse, bIdentityMatrix, sizeof inverse);
    TBVector a = {p0[0], p0[1], p0[2], 1.0f}, b = {p1[0], p1[1], p1[2], 1.0f};
    bmMatMultiplyVector(inverse, a);
    bmMatMultiplyVector(inverse, b);
    // t is the weight of the first point, not the distance along the line. With d0 = -1 and d1 = 3
    // it is 0.75, and 0.75 * -1 + 0.25 * 3 = 0, a point on the plane.
    const float t = d1 / (d1 - d0);
    TBVector crossing;
    for (int i = 0; i < 3; i++)
        crossing[i] = a[i] * t + b[i] * (1.0f - t);
    float u, v;
    fPlaneCoordinates(fAxis, crossing, &u, &v);
    // Every area type other than FPORTALAREA_CROSSING is tested against rectangle 0. The edges
    // belong to the area.
    const float* r = fArea[area == FPORTALAREA_CROSSING ? 1 : 0];
    return r[0] <= u && u <= r[2] && r[1] <= v && v <= r[3];
}

CFWorldNodeRoom* CFWorldNodePortal::TestLine(const float* from, const float* to, CFWorldNodeRoom* room)
{
    // A room that is not the front room is taken to be the back room. Leaving the front room is
    // the same one-way test with the ends swapped. The pass and closed flags are not consulted
    // here.
    if (room != fFrontRoom)
        return CollideLine(from, to, 1, FPORTALAREA_CROSSING) ? fFrontRoom : nullptr;
    return CollideLine(to, from, 1, FPORTALAREA_CROSSING) ? fBackRoom : nullptr;
}

CFWorldNodeRoom* CFWorldNodePortal::OtherRoom(const CFWorldNodeRoom* room) const
{
    // Any room other than the front room, null included, gives the front room.
    return room == fFrontRoom ? fBackRoom : fFrontRoom;
}

int CFWorldNodePortal::UpdateStatus(float* rectMin, float* rectMax, TFRoomViewInfo* view, CFFrustum* cameraFrustum)
{
    // A return of 1 means that nothing can be seen through the portal, 0 that it can. The
    // rectangle is narrowed in place and may already have changed when a later test returns 1.
    if (fPortalFlags & FPORTAL_CLOSED)
        return 1;
    const bool warped = view->viewFlags & FROOMVIEW_WARPED;
    if (!warped) {
        // The facing result is reused only for the unwarped view. A warped view has another eye
        // and direction, so it always works the result out again.
        if ((fPortalFlags & FPORTAL_STATUSDONE) && (fPortalFlags & FPORTAL_FACINGAWAY))
            return 1;
        fPortalFlags |= FPORTAL_STATUSDONE;
    }
    if (!(fPortalFlags & FPORTAL_PLANEVALID))
        UpdateNormal();
    TBVector eye, direction;
    bmVectorCopy(eye, bViewInfo.position);
    eye[3] = 1.0f;
    // The view's rotation takes world directions into the camera's axes; its
    // third column is the camera's forward axis in the world.
    bmVectorSet(direction, bViewInfo.rotation[0][2], bViewInfo.rotation[1][2], bViewInfo.rotation[2][2], 0.0f);
    if (warped) {
        bmMatMultiplyVector(view->cameraMatrix, eye);
        bmMatMultiply33Vector(view->cameraMatrix, direction);
    }
    float s = TestPoint(eye);
    const float k = direction[0] * fPlane[0] + direction[1] * fPlane[1] + direction[2] * fPlane[2];
    // With the eye exactly on the plane, the view direction decides the side: looking along the
    // normal counts as in front.
    if (s == 0.0f)
        s = k;
    fPortalFlags = s > 0.0f ? fPortalFlags | FPORTAL_EYEFRONT : fPortalFlags & ~FPORTAL_EYEFRONT;
    float a = (bViewInfo.fovX > bViewInfo.fovY ? bViewInfo.fovX : bViewInfo.fovY) * 0.70710677f;
    // The sine falls again beyond a quarter turn, so a wider angle would give a smaller limit and
    // reject portals still in view.
    if (a > 1.5707964f)
        a = 1.5707964f;
    const float q = bmSinApprox(a);
    fPortalFlags &= ~FPORTAL_FACINGAWAY;
    // The portal is rejected when the view points away from its plane more steeply than the field
    // of view reaches. With fields of 1.2 and 0.9, a is about 0.85 and q about 0.75, so an eye in
    // front is turned away once k exceeds 0.75.
    if ((s > 0.0f && k > 0.0f && k > q) || (s <= 0.0f && -k > 0.0f && -k > q)) {
        fPortalFlags |= FPORTAL_FACINGAWAY;
        return 1;
    }
    if (!warped) {
        if (cameraFrustum && !cameraFrustum->TestQuad(fCorners[0], fCorners[1], fCorners[2], fCorners[3]))
            return 1;
        if (view->viaPortal && view->mergeCount == 1 &&
            !view->viaPortal->fClipFrustum.TestQuad(fCorners[0], fCorners[1], fCorners[2], fCorners[3]))
            return 1;
    }
    if (!bViewInfo.objectToScreenValid) {
        bUpdateObjectToScreen();
        bViewInfo.objectToScreenValid = 1;
    }
    const float(*toScreen)[4] = bViewInfo.objectToScreen;
    const float centreX = bViewInfo.viewportCentreX, centreY = bViewInfo.viewportCentreY;
    TBVector low = {}, high = {};
    for (int i = 0; i < 4; i++) {
        TBVector corner;
        bmVectorCopy(corner, fCorners[i]);
        corner[3] = 1.0f;
        // The eye was taken to the portal's side by cameraMatrix; the corners go the opposite way,
        // into the space that the screen matrix expects.
        if (warped)
            bmMatMultiplyVector(view->inverseMatrix, corner);
        TBVector p;
        bmMatMultiplyVector2(p, toScreen, corner);
        const float w = p[3];
        float x, y;
        // Screen positions are measured from the viewport centre, with Y up. For a corner behind
        // the eye the division flips both signs, so they are flipped back to keep it on its proper
        // side. A w of 0 skips the division.
        if (w > 0.0f) {
            const float z = 1.0f / w;
            x = p[0] * z - centreX;
            y = centreY - p[1] * z;
        } else if (w < 0.0f) {
            const float z = 1.0f / w;
            x = centreX - p[0] * z;
            y = p[1] * z - centreY;
        } else {
            x = p[0] - centreX;
            y = centreY - p[1];
        }
        const float values[3] = {x, y, w};
        for (int c = 0; c < 3; c++) {
            // Depth goes into slot 3, beside X and Y in slots 0 and 1, matching the layout of
            // rectMin.
            const int slot = c == 2 ? 3 : c;
            if (i == 0 || values[c] < low[slot])
                low[slot] = values[c];
            if (i == 0 || values[c] > high[slot])
                high[slot] = values[c];
        }
    }
    if (low[3] >= bViewInfo.farZ || high[3] < rectMin[3])
        return 1;
    if (low[3] > rectMin[3])
        rectMin[3] = low[3];
    // When the portal reaches behind the eye its projected bounds are not exact, so they are only
    // tested against the whole viewport and the rectangle is left as wide as it was.
    if (low[3] <= 0.0f) {
        if (high[3] < 0.0f)
            return 1;
        const float halfWidth = bViewInfo.viewportHalfWidth, halfHeight = bViewInfo.viewportHalfHeight;
        if (low[0] >= halfWidth || high[0] <= -halfWidth || low[1] >= halfHeight || high[1] <= -halfHeight)
            return 1;
    } else {
        for (int c = 0; c < 2; c++) {
            if (low[c] > rectMin[c])
                rectMin[c] = low[c];
            if (high[c] < rectMax[c])
                rectMax[c] = high[c];
        }
        if (rectMin[0] >= rectMax[0] || rectMin[1] >= rectMax[1])
            return 1;
    }
    // The corners are passed in reverse when the eye is behind, so that they wind the same way as
    // seen from the eye.
    if (fPortalFlags & FPORTAL_EYEFRONT)
        fClipFrustum.Setup(eye, fCorners[0], fCorners[1], fCorners[2], fCorners[3], bViewInfo.farZ);
    else
        fClipFrustum.Setup(eye, fCorners[3], fCorners[2], fCorners[1], fCorners[0], bViewInfo.farZ);
    return 0;
}
