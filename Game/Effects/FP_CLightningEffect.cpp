/*
 * Simulates a jagged bolt as a short chain of points and turns it into a triangle strip. Update
 * counts down to the next strike: until then the points follow the moving ends and drift, and at
 * zero Reshape scatters them afresh along the line. SetupVerts then converts the points to view
 * space and widens them into vertex pairs, which Render_Foreground draws under an identity view.
 * The constant u, v and colour are written by InitVerts, and SetNoofPoints must keep the end cap's
 * u in step whenever the count changes. Nothing is shaped or drawn without the lightning class
 * settings.
 */
#include "Effects/FP_CLightningEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_FP_CLightningEffect() { return new ("File", 0, BALLOC_GAME) FP_CLightningEffect; }

float FP_CLightningEffect::s_zBias = 10.0f;

namespace {

constexpr float kBoltPi = 3.14159265f;
// The lit ambient the ribbon is drawn under, and how it is put.
constexpr int kBoltAmbient = 127;
constexpr float kBoltAmbientTime = 60.0f;

// A draw in [-1, 1].
float BoltSignedDraw() { return float(bmRand()) * 6.103702e-05f - 1.0f; }

// Three draws in [-1, 1], one statement each.
void BoltSignedDraws(float* out)
{
    out[0] = BoltSignedDraw();
    out[1] = BoltSignedDraw();
    out[2] = BoltSignedDraw();
}

// The weight of point i of n: t sin(pi t), 0 at both ends.
float BoltPointWeight(int i, int n, float* t)
{
    *t = n > 1 ? float(i) / float(n - 1) : 0.0f;
    // The weight leans towards the end: it is 0.5 at t = 0.5 and peaks near 0.58 at about t =
    // 0.65.
    return *t * std::sin(kBoltPi * *t);
}

// The 2D vector made as long as the length; left as it is when it has none.
void BoltScaleXY(float* v, float length)
{
    // A vector with no length has no direction to scale and would divide by zero. Otherwise (3, 4)
    // scaled to 10 becomes (6, 8), and a length of 0 collapses it.
    const float current = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (current < FLT_MIN)
        return;
    v[0] *= length / current;
    v[1] *= length / current;
}

void SetBoltVertex(_TBPrimVertex& vertex, float x, float y, float z)
{
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
}

}   // namespace

FP_CLightningEffect::FP_CLightningEffect()
{
    fPollingFlags |= FNODEPOLL_FOREGROUND;
    for (float(&point)[4] : m_points)
        point[3] = 1.0f;
}

FP_CLightningEffect::~FP_CLightningEffect() = default;

// Null when the node has no class or one of another kind, so callers test the result before
// reading it.
CECLightningEffect* FP_CLightningEffect::Settings() const { return dynamic_cast<CECLightningEffect*>(fCurrentClass); }

// A kept pointer is read at each update and must stay valid while bound; four floats are read from
// it. A copied start overwrites the node's own transform position, and so moves the node; without
// a transform the call changes nothing.
void FP_CLightningEffect::SetStartPosition(const float* position, bool keep)
{
    if (keep) {
        m_pStart = position;
        return;
    }
    if (!fTransform)
        return;
    std::memcpy(fTransform->fPosition, position, 4 * sizeof(float));
    m_pStart = fTransform->fPosition;
}

void FP_CLightningEffect::SetEndPosition(const float* position, bool keep)
{
    if (keep) {
        m_pEnd = position;
        return;
    }
    std::memcpy(m_ownEnd, position, sizeof m_ownEnd);
    m_pEnd = m_ownEnd;
}

void FP_CLightningEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    const CECLightningEffect* const settings = Settings();
    // An owner that made or bound the bolt before its fix-up keeps its ends.
    if (!m_pStart) {
        CFWorldNode* start = settings ? settings->fStartNode.node : nullptr;
        // Binding the address and not the value makes the bolt follow the start node as it moves.
        if (start && start->fTransform)
            m_pStart = start->fTransform->fPosition;
        else if (fTransform)
            m_pStart = fTransform->fPosition;
    }
    if (!m_pEnd) {
        CFWorldNode* end = settings ? settings->fEndNode.node : nullptr;
        // With no end node the bolt runs to its own end vector, which is the origin until
        // SetEndPosition copies something there.
        m_pEnd = end && end->fTransform ? end->fTransform->fPosition : m_ownEnd;
    }
    InitVerts();
}

void FP_CLightningEffect::InitVerts()
{
    const CECLightningEffect* const settings = Settings();
    if (!settings)
        return;
    // Pair 0 is the start cap, pairs 1 to n belong to the points and pair n + 1 is the end cap. In
    // a banded texture u alternates between 0 on even pairs and fTextureU on odd ones.
    for (int i = 0; i < LIGHTNING_MAX_VERTS; i++) {
        _TBPrimVertex& vertex = m_verts[i];
        const int pair = i / 2;
        vertex.v = float(i % 2);
        vertex.u = settings->fTextureMode ? settings->fTextureU * float(pair % 2) : settings->fTextureU;
        std::memcpy(vertex.colour, settings->fColour, sizeof vertex.colour);
    }
    // With 15 points this is 32, so the end cap takes vertices 32 and 33, the last two of the
    // array.
    const int last = 2 * m_pointCount + 2;
    m_verts[0].u = m_verts[1].u = 1.0f;
    m_verts[last].u = m_verts[last + 1].u = 1.0f;
}

void FP_CLightningEffect::SetNoofPoints(int count)
{
    if (count == m_pointCount)
        return;
    const CECLightningEffect* const settings = Settings();
    const bool banded = settings && settings->fTextureMode;
    const float bodyU = settings ? settings->fTextureU : 0.5f;
    // The old end cap pair must get its body u back before the count changes, or a bolt that grows
    // later would carry a cap's u in its middle. Going from 15 points to 7 restores vertices 32
    // and 33 and makes 16 and 17 the cap.
    int last = 2 * m_pointCount + 2;
    // The last pair of an odd banded count is an even pair, whose u is 0.
    m_verts[last].u = m_verts[last + 1].u = banded ? 0.0f : bodyU;
    // A banded count is made odd: 8 becomes 9 and 9 stays 9. Both limits are odd as well, so
    // clamping cannot make it even.
    m_pointCount = std::clamp(banded ? count / 2 * 2 + 1 : count, LIGHTNING_MIN_POINTS, LIGHTNING_MAX_POINTS);
    last = 2 * m_pointCount + 2;
    m_verts[last].u = m_verts[last + 1].u = 1.0f;
}

void FP_CLightningEffect::DriftPoints(const CECLightningEffect* settings, float dt)
{
    const int n = m_pointCount;
    for (int i = 0; i < n; i++) {
        float t = 0.0f;
        // The weight is 0 at the first point and practically 0 at the last, which keeps the bolt
        // attached to its ends. Only the drift scales with dt; the jitter is added in full on each
        // call, however long the frame.
        const float w = BoltPointWeight(i, n, &t);
        float jitter[3];
        BoltSignedDraws(jitter);
        for (int axis = 0; axis < 3; axis++)
            m_points[i][axis] += m_driftDirection[axis] * (dt * w) + jitter[axis] * settings->fJitter * w;
    }
}

void FP_CLightningEffect::Reshape(const CECLightningEffect* settings, float d)
{
    // An interval of 20 with a spread of 5 gives 15 to 25 sixtieths until the next strike.
    m_countdown = BoltSignedDraw() * settings->fStrikeSpread + settings->fStrikeInterval;
    float draw[3];
    BoltSignedDraws(draw);
    // The drift is made from a random vector plus the owner's bias, set against the line between
    // the ends. Scaling it by d makes a longer bolt bow in proportion.
    TBVector drift = {draw[0] + m_driftBias[0], draw[1] + m_driftBias[1], draw[2] + m_driftBias[2], 1.0f};
    TBVector line = {m_pEnd[0] - m_pStart[0], m_pEnd[1] - m_pStart[1], m_pEnd[2] - m_pStart[2], 1.0f};
    VectorPerpendicular(m_driftDirection, drift, line);
    bmVectorScaleToLength(m_driftDirection, settings->fBow * d);
    // Clamped while still a float: no length or a huge one gives the most points.
    const float segment = settings->fSegmentLength;
    // A distance of 100 with segments of 12 gives 8.33, hence 8 points, or 9 when banded.
    const float quotient = segment > 0.0f ? std::min(d / segment, float(LIGHTNING_MAX_POINTS))
                                          : float(LIGHTNING_MAX_POINTS);
    SetNoofPoints(int(std::max(quotient, 0.0f)));
    const int n = m_pointCount;
    // The scatter also grows with the distance, so short and long bolts look equally jagged.
    const float scatter = settings->fStrikeDisplacement * d;
    for (int i = 0; i < n; i++) {
        float t = 0.0f;
        const float w = BoltPointWeight(i, n, &t);
        float offset[3];
        BoltSignedDraws(offset);
        for (int axis = 0; axis < 3; axis++)
            m_points[i][axis] = m_pStart[axis] + (m_pEnd[axis] - m_pStart[axis]) * t + offset[axis] * scatter * w;
        m_points[i][3] = 1.0f;
    }
}

void FP_CLightningEffect::Update()
{
    const CECLightningEffect* const settings = Settings();
    if (settings && m_pStart && m_pEnd) {
        const float dt = CFSystem::deltaT60ths;
        const float d = bmVectorDistance(m_pStart, m_pEnd);
        // The countdown begins at 0, so unless an owner has raised it the first update reshapes,
        // and the still empty last positions are not used as a reference.
        m_countdown -= dt;
        if (m_countdown > 0.0f) {
            bool moved = false;
            for (int axis = 0; axis < 3; axis++)
                moved |= m_pStart[axis] != m_lastStart[axis] || m_pEnd[axis] != m_lastEnd[axis];
            const int n = m_pointCount;
            for (int i = 0; moved && i < n; i++) {
                float t = 0.0f;
                BoltPointWeight(i, n, &t);
                // Each point takes part of both ends' movement, the nearer end counting more. The
                // middle point takes a quarter of each: when both ends move 8 units it moves 4, so
                // the body trails behind until the next strike.
                const float a = (1.0f - t) * (1.0f - t), b = t * t;
                for (int axis = 0; axis < 3; axis++)
                    m_points[i][axis] += a * (m_pStart[axis] - m_lastStart[axis]) + b * (m_pEnd[axis] - m_lastEnd[axis]);
            }
            DriftPoints(settings, dt);
        } else {
            Reshape(settings, d);
        }
        if (m_sphere) {
            // The sphere is centred on the origin of the points' space, with the first point's
            // distance as its radius. The last point is rescaled too. The second drift follows the
            // rescaling, so the inner points still flicker slightly off the surface.
            const float radius = bmVectorLen(m_points[0]);
            for (int i = 1; i < m_pointCount; i++)
                bmVectorScaleToLength(m_points[i], radius);
            DriftPoints(settings, dt);
        }
        SetupVerts();
        // Saved after the shape is built, so the next update can measure how far each end has
        // moved since.
        std::memcpy(m_lastStart, m_pStart, sizeof m_lastStart);
        std::memcpy(m_lastEnd, m_pEnd, sizeof m_lastEnd);
    }
    CFWorldNodeEffect::Update();
}

void FP_CLightningEffect::SetupVerts()
{
    const CECLightningEffect* const settings = Settings();
    if (!settings)
        return;
    // The half-width flickers between half of fWidth and all of it: a width of 10 gives 5 to 10 on
    // each side of the line.
    const float half = settings->fWidth * (0.5f + 0.5f * float(bmRand()) * 3.051851e-5f);
    if (half < 1.0f) {
        m_vertexCount = 0;
        return;
    }
    // Caps reach this fraction of the half-width beyond the ends, matching the u left between the
    // body's fTextureU and the cap's 1.
    const float cap = 1.0f - settings->fTextureU;
    const bool tapered = settings->fTaper != 0;
    const int n = m_pointCount;
    // The points in view space and one more past the last, going on in x and y.
    float p[LIGHTNING_MAX_POINTS + 1][4];
    // With an attached matrix the points are local and must go to world space before the view
    // transform; otherwise they are already in world space and go through in one call.
    if (m_pAttachedMatrix) {
        for (int k = 0; k < n; k++) {
            TBVector world;
            bmMatMultiplyVector2(world, m_pAttachedMatrix, m_points[k]);
            world[3] = 1.0f;
            bdXFormWorldToView(p[k], world, 1);
        }
    } else {
        bdXFormWorldToView(p[0], m_points[0], n);
    }
    // The extra point repeats the last segment, so the last joint lies square to it: x values 4
    // and 6 give 8. Reading p[n - 2] relies on the minimum of three points.
    p[n][0] = 2.0f * p[n - 1][0] - p[n - 2][0];
    p[n][1] = 2.0f * p[n - 1][1] - p[n - 2][1];
    p[n][2] = p[n - 1][2];

    const float endHalf = tapered ? 0.0f : half;
    // Start cap: past the first point against the first segment.
    float s[2] = {p[1][0] - p[0][0], p[1][1] - p[0][1]};
    float perp[2] = {s[1], -s[0]};
    // Copied before the scaling below, because the first joint needs the segment's unscaled
    // perpendicular.
    float previous[2] = {perp[0], perp[1]};
    BoltScaleXY(perp, endHalf);
    BoltScaleXY(s, endHalf);
    const float z0 = p[0][2] - s_zBias;
    SetBoltVertex(m_verts[0], p[0][0] + perp[0] - cap * s[0], p[0][1] + perp[1] - cap * s[1], z0);
    SetBoltVertex(m_verts[1], p[0][0] - perp[0] - cap * s[0], p[0][1] - perp[1] - cap * s[1], z0);
    // Body: each point pushed out along the sum of its two segments' perpendiculars.
    const float middle = float(n + 1) / 2.0f;
    for (int k = 0; k < n; k++) {
        const float segment[2] = {p[k + 1][0] - p[k][0], p[k + 1][1] - p[k][1]};
        const float here[2] = {segment[1], -segment[0]};
        // The perpendiculars are summed at full length, so the longer segment has more say in the
        // joint's direction. Scaling the sum to h then keeps bends as wide as straight parts. Two
        // equal segments folding straight back cancel out, and the pair collapses onto the point.
        float joint[2] = {previous[0] + here[0], previous[1] + here[1]};
        // With 5 points the middle is 3, so a tapered bolt gets 1/3, 2/3, 1, 2/3 and 1/3 of the
        // half-width.
        const float h = tapered ? half * (1.0f - std::fabs(float(k + 1) - middle) / middle) : half;
        BoltScaleXY(joint, h);
        const float z = p[k][2] - s_zBias;
        SetBoltVertex(m_verts[2 * k + 2], p[k][0] + joint[0], p[k][1] + joint[1], z);
        SetBoltVertex(m_verts[2 * k + 3], p[k][0] - joint[0], p[k][1] - joint[1], z);
        previous[0] = here[0];
        previous[1] = here[1];
    }
    // End cap: past the last point along the last segment.
    float e[2] = {p[n - 1][0] - p[n - 2][0], p[n - 1][1] - p[n - 2][1]};
    float endPerp[2] = {e[1], -e[0]};
    BoltScaleXY(endPerp, endHalf);
    BoltScaleXY(e, endHalf);
    const float zn = p[n - 1][2] - s_zBias;
    const int last = 2 * n + 2;
    SetBoltVertex(m_verts[last], p[n - 1][0] + endPerp[0] + cap * e[0], p[n - 1][1] + endPerp[1] + cap * e[1], zn);
    SetBoltVertex(m_verts[last + 1], p[n - 1][0] - endPerp[0] + cap * e[0], p[n - 1][1] - endPerp[1] + cap * e[1], zn);
    // At most 2 * 15 + 4 = 34, the size of the vertex array.
    m_vertexCount = 2 * n + 4;
}

void FP_CLightningEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECLightningEffect* const settings = Settings();
    if (m_vertexCount <= 0 || !settings)
        return;
    // The vertices are already in view space, so the view and object matrices must be identity or
    // they would be transformed twice.
    bdSetViewIdentity();
    bdSetupView();
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    CMode_Game* const game = CMode_Game::Get();
    CGameMode_World* const level = game ? game->m_pLevelWorld : nullptr;
    CFLightingContext* const lighting = level ? level->fLightingContext : nullptr;
    float ambient[3] = {};
    if (lighting) {
        // The ambient belongs to the whole level, so it is saved here and put back right after the
        // draw.
        std::memcpy(ambient, lighting->fAmbient, sizeof ambient);
        lighting->SetAmbientColour(kBoltAmbient, kBoltAmbient, kBoltAmbient, FCHANGE_ATONCE, kBoltAmbientTime);
        lighting->fActivate();
    }
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_verts, m_vertexCount);
    if (lighting) {
        lighting->SetAmbientColour(int(ambient[0]), int(ambient[1]), int(ambient[2]), FCHANGE_ATONCE, kBoltAmbientTime);
        lighting->fActivate();
    }
    // Brings back the level camera's view, which the identity view above replaced.
    if (level && level->fCameraContext)
        level->fCameraContext->SetupView();
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
}

int FP_CLightningEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    if (!m_pStart || !m_pEnd)
        return 0;
    // The ends are copied first, so the matrix below does not alter the owner's vectors.
    TBVector start = {m_pStart[0], m_pStart[1], m_pStart[2], 1.0f};
    TBVector end = {m_pEnd[0], m_pEnd[1], m_pEnd[2], 1.0f};
    if (m_pAttachedMatrix) {
        bmMatMultiplyVector(m_pAttachedMatrix, start);
        bmMatMultiplyVector(m_pAttachedMatrix, end);
    }
    TBVector middle = {(start[0] + end[0]) * 0.5f, (start[1] + end[1]) * 0.5f, (start[2] + end[2]) * 0.5f, 1.0f};
    fVisibilityResult = int8_t(bdTestSphereVisibility(middle, 0.5f * bmVectorDistanceApprox(start, end)));
    return fVisibilityResult;
}

void FP_CLightningEffect::Reset()
{
    m_vertexCount = 0;
    m_countdown = 0.0f;
    CFWorldNodeEffect::Reset();
}
