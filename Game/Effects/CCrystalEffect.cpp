/*
 * Draws a spinning eight-faced crystal that refracts and reflects panorama textures, computed per
 * vertex on the CPU. GlobalInit builds the corners, faces and refraction tables that the instances
 * share. TestVisibility stores the screen size from which Render_Foreground takes the strength and
 * chooses between a flat fill and full refraction, with the reflection laid on top of either. The
 * eye is moved into the crystal's own space, so the fixed corners and normals serve at any spin.
 * The render data and vertex arrays are static scratch space, refilled for each crystal drawn.
 */
#include "Effects/CCrystalEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CCrystalEffect() { return new ("File", 0, BALLOC_GAME) CCrystalEffect; }

float CCrystalEffect::ms_points[CRYSTAL_CORNERS][4];
SCrystalFace CCrystalEffect::ms_faces[CRYSTAL_FACES];
// The template holds the plain triangles of the current draw; each pass copies it to ms_drawVerts
// and changes the copy, so no pass sees another's colours.
_TBPrimVertex CCrystalEffect::ms_templateVerts[CRYSTAL_VERTICES];
_TBPrimVertex CCrystalEffect::ms_drawVerts[CRYSTAL_VERTICES];
_TBVertexBuffer* CCrystalEffect::ms_boundsCoverVB = nullptr;
SCrystalEffectRefraction CCrystalEffect::ms_nearSideRefractionTable[CRYSTAL_NEAR_ENTRIES];
SCrystalEffectRefraction CCrystalEffect::ms_farSideRefractionTable[CRYSTAL_FAR_ENTRIES];
SCrystalEffectRenderData CCrystalEffect::ms_renderData;

namespace {

constexpr float kSpinSpeed = 1.2f;   // radians a second
// The height of the four middle corners as a share of the crystal's: at a height of 2 they lie at
// 0.3, with the tips at 1 and -1, so the lower half is the longer one.
constexpr float kGirdle = 0.14999998f;
constexpr float kCoverScale = 85.0f;
constexpr float kSentinel = 3.4028235e38f;
// Corner 0 is the top, 1 to 4 the girdle and 5 the bottom. The order within a face matters:
// GlobalInit's cross product points outwards only with this winding, and swapping two corners
// would turn the front test round.
constexpr int kFaceCorners[CRYSTAL_FACES][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                                 {2, 1, 5}, {3, 2, 5}, {4, 3, 5}, {1, 4, 5}};
// The bounds cover's vertex type and its colour: alpha only matters.
constexpr unsigned kCoverVertexType = 16;
constexpr uint8_t kCoverColour[4] = {0xFF, 0x00, 0xFF, 0x01};
// The display layer's numbered modes the passes use.
constexpr unsigned kWriteAll = 1, kWriteColour = 14, kWriteAlpha = 16;
constexpr unsigned kBlendRefraction = 5, kBlendReflection = 1;

// The refractive index the tables were last built for.
float gTablesIndex = 0.0f;

// Takes three components, so the w of a point or direction plays no part.
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector of zero length is left as it is rather than divided by zero.
void Normalise(float* v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            v[axis] /= length;
}

// The refracted direction b (d + a n) of the unit ray d at the normal n.
void Refract(float* out, const float* d, const float* n, const SCrystalEffectRefraction& entry)
{
    // Adding a along the normal and scaling by b shrinks or stretches the sideways part of the ray
    // and sets its part along n to the refracted cosine, so the result is about unit length
    // without a square root per ray.
    for (int axis = 0; axis < 3; axis++)
        out[axis] = entry.b * (d[axis] + entry.a * n[axis]);
    out[3] = 0.0f;
}

// The panorama's coordinates of a direction: u round the vertical axis, kept
// within half a turn of the triangle's first u, plus the spin; v from height.
void PanoramaUV(_TBPrimVertex& vertex, const float* direction, float firstU, bool first, float uOffset)
{
    // The angle maps to 0..1: a direction along +z gives 0.5 and one along +x gives 0.75.
    float u = std::atan2(direction[0], direction[2]) / BM_TWOPI + 0.5f;
    // Without this a triangle across the seam would squeeze in nearly the whole panorama
    // backwards. With a first u of 0.95, a u of 0.05 becomes 1.05.
    if (!first) {
        if (u - firstU > 0.5f)
            u -= 1.0f;
        else if (firstU - u > 0.5f)
            u += 1.0f;
    }
    vertex.u = u + uOffset;
    // Straight up gives 0, level 0.5 and straight down 1.
    vertex.v = 0.5f - 0.5f * direction[1];
}

// Whether the corner is one of the face's.
bool OnFace(const SCrystalFace& face, int corner)
{
    return face.corners[0] == corner || face.corners[1] == corner || face.corners[2] == corner;
}

void SetAlpha(_TBPrimVertex* vertices, int count, uint8_t alpha)
{
    for (int i = 0; i < count; i++)
        vertices[i].colour[3] = alpha;
}

}   // namespace

CCrystalEffect::CCrystalEffect()
{
    fPollingFlags &= ~FNODEPOLL_MIDGROUND;
    fPollingFlags |= FNODEPOLL_FOREGROUND;
    // SetSpin writes rows 0 and 2 only, so the rest of the matrix must be valid beforehand.
    std::memcpy(m_matrix, bIdentityMatrix, sizeof m_matrix);
}

CCrystalEffect::~CCrystalEffect() = default;

CECCrystalEffect* CCrystalEffect::Settings() const { return dynamic_cast<CECCrystalEffect*>(fCurrentClass); }

// Fills the table by the cosine c between ray and normal, running evenly from -1 to 1; count must
// be at least 2. The ratio is the index on the ray's side over the one beyond. With a ratio of
// 0.75 and c of 0.6, s is 0.8, the refracted sine 0.6 and its cosine 0.8, so a is about 0.467 and
// b 0.75. Refract then yields 0.75 * (0.6 + 0.467) = 0.8 along the normal, as it should.
void CCrystalEffect::InitRefractionTable(SCrystalEffectRefraction* table, int count, float ratio)
{
    for (int i = 0; i < count; i++) {
        const float c = 2.0f * float(i) / float(count - 1) - 1.0f;
        if (c == 1.0f) {
            // Leaves a ray along the normal unchanged.
            table[i] = {0.0f, 1.0f};
        } else if (c == -1.0f) {
            table[i] = {kSentinel, kSentinel};
        } else {
            const float s = std::sqrt(1.0f - c * c);
            // Past the critical angle the sine would exceed 1, and the root below would be of a
            // negative number. Held at 1, the ray leaves along the surface: a ratio of 1.5 with s
            // of 0.8 gives 1.2, so 1, and a cosine of 0.
            const float refracted = std::clamp(s * ratio, 0.0f, 1.0f);
            const float cosine = std::sqrt(1.0f - refracted * refracted);
            // A ray along the normal (s of 0) goes straight through.
            const float k = refracted > 0.0f ? s / refracted : 1.0f;
            table[i] = {cosine * k - c, 1.0f / k};
        }
    }
}

// The near table takes rays from air into the crystal, the far one back out, hence the inverse
// ratios. Recording the index lets Render_Foreground notice a change and rebuild both.
void CCrystalEffect::ProcessRefractiveIndex()
{
    InitRefractionTable(ms_nearSideRefractionTable, CRYSTAL_NEAR_ENTRIES, CRYSTAL_AIR_INDEX / CRYSTAL_REFRACTIVE_INDEX);
    InitRefractionTable(ms_farSideRefractionTable, CRYSTAL_FAR_ENTRIES, CRYSTAL_REFRACTIVE_INDEX / CRYSTAL_AIR_INDEX);
    gTablesIndex = CRYSTAL_REFRACTIVE_INDEX;
}

void CCrystalEffect::GlobalInit()
{
    ProcessRefractiveIndex();
    ms_boundsCoverVB = UtilInitBoundsCover(kCoverVertexType);
    // The cover is optional: without a buffer, drawing leaves that step out.
    if (ms_boundsCoverVB) {
        auto* vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(ms_boundsCoverVB, 0));
        for (int i = 0; i < 12; i++)
            std::memcpy(vertices[i].colour, kCoverColour, sizeof kCoverColour);
        bdVertexBufferUnlock(ms_boundsCoverVB);
    }
    // The guide cylinder is the class's, set by its initialiser.
    CECCrystalEffect guide;
    // Has to run before the radius and height are read here.
    guide.InitEntityClass();
    const float r = CECCrystalEffect::m_guideCylinderRadius, h = CECCrystalEffect::m_guideCylinderHeight;
    const float points[CRYSTAL_CORNERS][4] = {{0.0f, h * 0.5f, 0.0f, 1.0f},     {-r, kGirdle * h, 0.0f, 1.0f},
                                              {0.0f, kGirdle * h, r, 1.0f},     {r, kGirdle * h, 0.0f, 1.0f},
                                              {0.0f, kGirdle * h, -r, 1.0f},    {0.0f, -h * 0.5f, 0.0f, 1.0f}};
    std::memcpy(ms_points, points, sizeof ms_points);
    for (int k = 0; k < CRYSTAL_FACES; k++) {
        SCrystalFace& face = ms_faces[k];
        std::memcpy(face.corners, kFaceCorners[k], sizeof face.corners);
        // Faces are stored in reverse: face 7 starts at vertex 0 and face 0 at 21, so a triangle
        // list draws the lower faces before the upper ones.
        face.firstVertex = 3 * (CRYSTAL_FACES - 1 - k);
        const float* c0 = ms_points[face.corners[0]];
        const float* c1 = ms_points[face.corners[1]];
        const float* c2 = ms_points[face.corners[2]];
        float e1[3], e2[3];
        for (int axis = 0; axis < 3; axis++) {
            face.centroid[axis] = (c0[axis] + c1[axis] + c2[axis]) / 3.0f;
            e1[axis] = c0[axis] - c1[axis];
            e2[axis] = c0[axis] - c2[axis];
        }
        face.centroid[3] = 1.0f;
        // For face 0 this gives a negative x and positive y and z, pointing away from the axis on
        // the side where the face lies.
        face.normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
        face.normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
        face.normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
        face.normal[3] = 0.0f;
        Normalise(face.normal);
        for (int axis = 0; axis < 4; axis++)
            face.inward[axis] = -face.normal[axis];
    }
}

void CCrystalEffect::GlobalShutdown()
{
    if (ms_boundsCoverVB)
        bdVertexBufferDestroy(ms_boundsCoverVB);
    // Nulled so that a second shutdown does nothing and the cover is no longer drawn.
    ms_boundsCoverVB = nullptr;
}

// Rewrites only the two rows that a turn about the vertical axis changes; the position in row 3 is
// kept up by Update and Reset.
void CCrystalEffect::SetSpin()
{
    const float c = std::cos(m_spin), s = std::sin(m_spin);
    m_matrix[0][0] = c, m_matrix[0][1] = 0.0f, m_matrix[0][2] = -s;
    m_matrix[2][0] = s, m_matrix[2][1] = 0.0f, m_matrix[2][2] = c;
}

void CCrystalEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    // A random start angle, so crystals standing together don't turn in step.
    m_spin = float(bmRand()) * 3.051851e-5f * BM_TWOPI;
    bmMatYRotation(m_matrix, m_spin);
    const float r = CECCrystalEffect::m_guideCylinderRadius, h = CECCrystalEffect::m_guideCylinderHeight;
    // The girdle corners lie at distance r from the axis, so this box holds the crystal at any
    // spin angle.
    const float low[3] = {-r, -h * 0.5f, -r}, high[3] = {r, h * 0.5f, r};
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = low[axis];
        fBounds.max[axis] = high[axis];
    }
    fBoundingRadius = h * 0.5f;
    fFlags |= FWORLDNODE_PAUSEHIDDEN;
}

void CCrystalEffect::Update()
{
    m_spin += CFSystem::deltaTSeconds * kSpinSpeed;
    // One subtraction is enough while a step is shorter than a full turn, which takes over 5
    // seconds. The wrap keeps the panorama offset from growing.
    if (m_spin > BM_TWOPI)
        m_spin -= BM_TWOPI;
    SetSpin();
    CFWorldNodeEffect::Update();
    // Copied after the base Update, and skipped if the node is marked deleted by then, so the
    // matrix takes up the position as that call leaves it.
    if (!deleted && fTransform)
        std::memcpy(m_matrix[3], fTransform->fPosition, 3 * sizeof(float));
}

void CCrystalEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    // Holds until the next TestVisibility measures it.
    m_screenSize = 0.0f;
    if (fTransform)
        std::memcpy(m_matrix[3], fTransform->fPosition, 3 * sizeof(float));
}

// Beyond its answer this leaves m_screenSize for Render_Foreground: a bounding radius of 2 at a
// depth of 40 gives 0.05. Sizes under the cull limit are rejected, which also keeps the blend
// worked out from it from going negative.
int CCrystalEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (!fTransform)
        return 0;
    m_screenSize = fBoundingRadius / EffectViewDepth(fTransform->fPosition);
    if (m_screenSize < CRYSTAL_CULL_SIZE)
        return 0;
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

// Unit rays from the eye to the corners, in the crystal's space, so data->eye must be set first.
// DrawRefraction calls it for itself, and DrawReflection just in the translucent case, where no
// refraction came before.
void CCrystalEffect::CornerDirections(SCrystalEffectRenderData* data)
{
    for (int p = 0; p < CRYSTAL_CORNERS; p++) {
        float* direction = data->corners[p].direction;
        for (int axis = 0; axis < 3; axis++)
            direction[axis] = ms_points[p][axis] - data->eye[axis];
        direction[3] = 0.0f;
        Normalise(direction);
    }
}

void CCrystalEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECCrystalEffect* const settings = Settings();
    if (!settings || !fTransform)
        return;
    SCrystalEffectRenderData* const data = &ms_renderData;
    bSetGlobalAlpha(127);
    bGlobalActorAlphaScale = 127;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);

    // Last frame's refraction needs the crystal's screen area in destination alpha.
    if (!m_translucent && ms_boundsCoverVB) {
        // m_translucent still holds the previous draw's choice here, as it is set again further
        // down. The write mask keeps the cover's colour off the screen and stores its alpha of 1,
        // the same value DrawRefraction uses to clear a face.
        UtilTransformBoundsCover(fTransform->fPosition, kCoverScale);
        bdSetTexture(0, nullptr);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 1, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, kWriteAlpha, 0);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, ms_boundsCoverVB, 0, 12);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    }
    if (gTablesIndex != CRYSTAL_REFRACTIVE_INDEX)
        ProcessRefractiveIndex();

    // Strength from 0 at the cull size to 256 at the full size; halfway between them it is 128.
    data->blend = m_screenSize >= CRYSTAL_FULL_SIZE
                      ? 256
                      : int((m_screenSize - CRYSTAL_CULL_SIZE) / (CRYSTAL_FULL_SIZE - CRYSTAL_CULL_SIZE) * 256.0f);
    const float dx = bViewInfo.position[0] - fTransform->fPosition[0];
    const float dy = bViewInfo.position[1] - fTransform->fPosition[1];
    const float dz = bViewInfo.position[2] - fTransform->fPosition[2];
    // Undoes the spin by multiplying with the transposed rotation: row 2 is written in terms of
    // row 0, whose entries are the cosine and the negated sine. Height isn't affected by the spin.
    data->eye[0] = m_matrix[0][0] * dx + m_matrix[0][2] * dz;
    data->eye[1] = dy;
    data->eye[2] = m_matrix[0][0] * dz - m_matrix[0][2] * dx;
    data->eye[3] = 1.0f;
    for (int k = CRYSTAL_FACES - 1; k >= 0; k--) {
        const SCrystalFace& face = ms_faces[k];
        for (int i = 0; i < 3; i++) {
            _TBPrimVertex& vertex = ms_templateVerts[face.firstVertex + i];
            // Corners go in reversed, so vertex i is corner 2 - i of the face. The later passes
            // index corners in the same way and must change together with this.
            std::memcpy(vertex.position, ms_points[face.corners[2 - i]], sizeof vertex.position);
            vertex.colour[3] = 127;
        }
        float* direction = data->faces[k].direction;
        for (int axis = 0; axis < 3; axis++)
            direction[axis] = face.centroid[axis] - data->eye[axis];
        direction[3] = 0.0f;
        Normalise(direction);
        // The ray from the eye runs against the outward normal of a face turned towards the
        // viewer, so its dot product is negative; a face seen exactly edge-on doesn't count as
        // front.
        data->faces[k].front = Dot(direction, face.normal) < 0.0f;
    }
    // Directions are worked out in the turning space of the crystal. Adding the spin as a share of
    // a turn brings them back to world directions, so the panorama stays put while the crystal
    // rotates.
    data->uOffset = m_spin / BM_TWOPI;
    TBMatrix object;
    // Scales a copy, since scaling m_matrix itself would build up from draw to draw.
    std::memcpy(object, m_matrix, sizeof object);
    if (m_scaled)
        bmMatCombineScale(object, m_scale[0], m_scale[1], m_scale[2]);
    bdSetObjectMatrix(object);

    m_translucent = m_screenSize < CRYSTAL_FLAT_SIZE;
    if (m_translucent)
        DrawTranslucency(data);
    else
        DrawRefraction(data);
    // Comes last because it reuses ms_drawVerts and, after a refraction, the corner directions
    // left in the render data.
    DrawReflection(data);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
}

void CCrystalEffect::DrawTranslucency(SCrystalEffectRenderData* data)
{
    const CECCrystalEffect* const settings = Settings();
    // 85 % of the grazing colour and 15 % of the head-on one, faded by the blend.
    uint8_t fill[4];
    // The weights add up to 65536 and the shift rounds down: 200 in fColour2 with 100 in fColour1
    // gives 184.
    for (int channel = 0; channel < 3; channel++)
        fill[channel] = uint8_t((settings->fColour2[channel] * 55705 + settings->fColour1[channel] * 9831) >> 16);
    // Full strength of 256 gives an alpha of 115, and 128 gives 57.
    fill[3] = uint8_t(std::clamp(data->blend * 230 >> 9, 0, 255));
    std::memcpy(ms_drawVerts, ms_templateVerts, sizeof ms_drawVerts);
    for (int k = 0; k < CRYSTAL_FACES; k++)
        for (int i = 0; i < 3; i++) {
            _TBPrimVertex& vertex = ms_drawVerts[ms_faces[k].firstVertex + i];
            // Back faces stay in the list with an alpha of 0, so the vertex count is the same from
            // any angle.
            if (data->faces[k].front)
                std::memcpy(vertex.colour, fill, sizeof fill);
            else
                vertex.colour[3] = 0;
        }
    bdSetTexture(0, nullptr);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kWriteColour, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, ms_drawVerts, CRYSTAL_VERTICES);
}

// Handles the front faces one at a time: bends the corner rays at the face, marks its area in
// destination alpha, then draws the other faces as seen through it. The mask must be drawn before
// the colour pass of the same face, and the previous face's mark be cleared, or the images would
// spill into each other's areas.
void CCrystalEffect::DrawRefraction(SCrystalEffectRenderData* data)
{
    const CECCrystalEffect* const settings = Settings();
    CornerDirections(data);
    const SCrystalFace* previous = nullptr;
    for (int f = CRYSTAL_FACES - 1; f >= 0; f--) {
        if (!data->faces[f].front)
            continue;
        const SCrystalFace& face = ms_faces[f];
        const float* n = face.normal;
        // Into the glass at this face: each corner's ray and its image on the face's plane.
        const int weight = std::min(256, int(Dot(data->faces[f].direction, face.inward) * 256.0f));
        for (int p = 0; p < CRYSTAL_CORNERS; p++) {
            SCrystalEffectRenderData::Corner& corner = data->corners[p];
            // The cosine becomes a whole number from -127 to 127, and half of it plus 64 the table
            // index: -127 gives 1, 0 gives 64 and 127 gives 127.
            const int c = int(Dot(corner.direction, face.inward) * 127.0f);
            Refract(corner.refracted, corner.direction, face.inward, ms_nearSideRefractionTable[c / 2 + 64]);
            std::memcpy(corner.image, ms_points[p], sizeof corner.image);
            const float along = Dot(corner.refracted, n);
            // Corners of the face itself are their own image, and a ray parallel to the plane has
            // no crossing to compute.
            if (!OnFace(face, p) && along != 0.0f) {
                float toPlane[3];
                for (int axis = 0; axis < 3; axis++)
                    toPlane[axis] = ms_points[face.corners[0]][axis] - ms_points[p][axis];
                // Usually negative, as it leads from the corner back up the ray: a corner 2 behind
                // the plane with along at -0.8 gives -2.5, and moving that far along the ray ends
                // on the plane.
                const float t = Dot(toPlane, n) / along;
                for (int axis = 0; axis < 3; axis++)
                    corner.image[axis] += corner.refracted[axis] * t;
            }
            corner.weight = weight;
        }

        // The mask: this face's alpha, the previous face's cleared to 1.
        _TBPrimVertex mask[6];
        int count = 0;
        if (previous) {
            std::memcpy(&mask[0], &ms_templateVerts[previous->firstVertex], 3 * sizeof(_TBPrimVertex));
            SetAlpha(&mask[0], 3, 1);
            count = 3;
        }
        // Follows the cleared triangle, so where the two touch, the current face's value is the
        // one that stays.
        std::memcpy(&mask[count], &ms_templateVerts[face.firstVertex], 3 * sizeof(_TBPrimVertex));
        SetAlpha(&mask[count], 3, uint8_t(std::clamp(data->blend / 2, 0, 255)));
        count += 3;
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, kWriteAlpha, 0);
        bdSetTexture(0, nullptr);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, mask, count);

        // The far faces seen through it, out of the glass into the panorama.
        std::memcpy(ms_drawVerts, ms_templateVerts, sizeof ms_drawVerts);
        for (int g = 0; g < CRYSTAL_FACES; g++) {
            const SCrystalFace& far = ms_faces[g];
            _TBPrimVertex* triangle = &ms_drawVerts[far.firstVertex];
            // A face isn't seen through itself, so its own triangle gets alpha 0 and keeps its
            // place in the list.
            if (g == f) {
                SetAlpha(triangle, 3, 0);
                continue;
            }
            for (int i = 0; i < 3; i++) {
                const SCrystalEffectRenderData::Corner& corner = data->corners[far.corners[2 - i]];
                _TBPrimVertex& vertex = triangle[i];
                // Puts the far face's corner at its image on the front face's plane, not at its
                // true place.
                std::memcpy(vertex.position, corner.image, sizeof vertex.position);
                // Table steps can leave the refracted ray slightly longer than 1; without the cap
                // its cosine could index past 511, the entry for 1. A cosine of 0.5 gives 255 / 2
                // + 256 = 383.
                const float e = std::min(1.0f, Dot(corner.refracted, far.normal));
                float exit[4];
                Refract(exit, corner.refracted, far.normal, ms_farSideRefractionTable[int(e * 511.0f) / 2 + 256]);
                PanoramaUV(vertex, exit, triangle[0].u - data->uOffset, i == 0, data->uOffset);
                // Reaches its cap just above a cosine of 0.75. A negative cosine gives a negative
                // weight, and the clamp on the final colour catches what that overshoots.
                const int w1 = std::min(256, int(e * 1.33333f * 256.0f));
                const int t = 256 - corner.weight;
                // Rises quickly as the front face turns to the viewer: a weight of 0 gives 0, so
                // pure rim colour, 128 gives 192, and 256 gives 256, so none of it.
                const int k = 256 - (t * t >> 8);
                for (int channel = 0; channel < 3; channel++) {
                    const int grazing = settings->fColour2[channel], headOn = settings->fColour1[channel];
                    const int rim = settings->fColour3[channel];
                    const int base = grazing + (headOn - grazing) * w1 / 256;
                    // With grazing 100, head-on 200 and w1 at 128 the base is 150; a rim of 50 and
                    // k of 192 make 125, halved to 62.
                    vertex.colour[channel] = uint8_t(std::clamp((rim + (base - rim) * k / 256) / 2, 0, 255));
                }
                vertex.colour[3] = 127;
            }
        }
        bdSetTexture(0, frEffectTexture(settings->fTexture1));
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, kWriteColour, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, kBlendRefraction, 0);
        bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, ms_drawVerts, CRYSTAL_VERTICES);
        previous = &face;
    }
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    // Opens the mask again, since the loop leaves it at colour alone and the reflection comes
    // next.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kWriteAll, 0);
}

void CCrystalEffect::DrawReflection(SCrystalEffectRenderData* data)
{
    const CECCrystalEffect* const settings = Settings();
    if (m_translucent)
        CornerDirections(data);
    std::memcpy(ms_drawVerts, ms_templateVerts, sizeof ms_drawVerts);
    for (int f = 0; f < CRYSTAL_FACES; f++) {
        const SCrystalFace& face = ms_faces[f];
        _TBPrimVertex* triangle = &ms_drawVerts[face.firstVertex];
        if (!data->faces[f].front) {
            SetAlpha(triangle, 3, 0);
            continue;
        }
        for (int i = 0; i < 3; i++) {
            const float* d = data->corners[face.corners[2 - i]].direction;
            // Negative where the ray meets the face from outside; taking twice this part off the
            // ray mirrors it in the face.
            const float along = Dot(d, face.normal);
            float reflected[3];
            for (int axis = 0; axis < 3; axis++)
                reflected[axis] = d[axis] - 2.0f * along * face.normal[axis];
            PanoramaUV(triangle[i], reflected, triangle[0].u - data->uOffset, i == 0, data->uOffset);
            // Brighter towards grazing angles: at full blend a head-on ray gives 127 - 87 = 40 and
            // an edge-on one 127; at a blend of 128 these drop to 20 and 63.
            const int grey = std::clamp((int(along * 87.0f) + 127) * data->blend >> 8, 0, 255);
            triangle[i].colour[0] = triangle[i].colour[1] = triangle[i].colour[2] = uint8_t(grey);
            triangle[i].colour[3] = 127;
        }
    }
    bdSetTexture(0, frEffectTexture(settings->fTexture2));
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, kBlendReflection, 0);
    // The earlier passes ran with depth writes off; this last one turns them on, so the crystal
    // enters the depth buffer once its layers are drawn.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 2, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, ms_drawVerts, CRYSTAL_VERTICES);
}
