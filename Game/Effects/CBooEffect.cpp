/*
 * Emits, moves and draws the discs of a scare cone, with an optional rippled mesh around them and
 * a volume that damages props. PostLoadFixup turns the class settings into timings and sizes the
 * disc ring that the later steps share; PrepareToStart then fixes the pose and rewinds the
 * emission clock. Update emits into the ring and ages it before handing the oldest disc's travel
 * to CBoo, which looks for bodies and remembers those it has hit. Drawing reads the ring without
 * changing it: the youngest disc places the mesh, which InitCone writes and PrepCone fades. All of
 * this leans on the ring staying in order of age.
 */
#include "Effects/CBooEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/CLoopArray.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CBooEffect() { return new ("File", 0, BALLOC_GAME) CBooEffect; }

// A fade-in of a tenth of a second, and a spin of one and a half turns a second for a disc at the
// apex.
CBooEffect::SGlobalSettings CBooEffect::ms_globalSettings = {0.1f, 9.424778f};
TBRenderStateBlock CBooEffect::ms_renderStateBlock_disc;
TBRenderStateBlock CBooEffect::ms_renderStateBlock_cone;

namespace {

constexpr float kBooTwoPi = 6.2831855f;
constexpr int kBooConeStrips = 8;
constexpr int kBooConeVertexLimit = 335;   // a cone of this many vertices or more is not built
constexpr uint8_t kBooConeAlpha = 60;

// The disc's size along the cone: the start ratio at the apex, 1 at the end.
float BooDiscSize(float ratio, float t) { return ratio * (1.0f - t) + t; }

float BooSquaredDistance(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

}   // namespace

// ---------------------------------------------------------------------------
// The damage volume

CBoo::CBoo() : CFTransform(0x40000000u)
{
    // The cause, amount and direction (straight up Y) are set once here; Update refreshes only the
    // position. RefreshMatrices comes last because the two matrices have no initialisers of their
    // own.
    m_damage.m_cause = DAMAGEDBY_SCRIPT;
    m_damage.m_amount = SDamage::GetDamage(DAMAGEDBY_SCRIPT);
    m_damage.m_position[3] = 1.0f;
    m_damage.m_direction[1] = 1.0f;
    m_damage.m_direction[3] = 1.0f;
    m_hit.reserve(16);
    RefreshMatrices();
}

// Both matrices leave out the scale, so IsPointWithinBoo works in world units against m_length and
// the radii. Call this after every change to the transform, or the test goes on using the old
// pose.
void CBoo::RefreshMatrices()
{
    GetMatrixNoScale(m_matrix);
    GetInverseMatrixNoScale(m_inverse);
}

// The binary search holds only while m_hit stays sorted by address, which the insertion in Update
// sees to.
bool CBoo::WasHit(const CFWorldNode* node) const { return std::binary_search(m_hit.begin(), m_hit.end(), node); }

void CBoo::Update()
{
    // A reversed volume runs down -Z. The negative length puts the bound on that side, and the
    // squares below lose the sign.
    const float length = m_reversed ? -m_length : m_length;
    const float* const x = m_matrix[0];
    const float* const y = m_matrix[1];
    const float* const z = m_matrix[2];
    const float* const at = fPosition;
    // The bounding sphere sits three quarters of the way along and starts out just reaching the
    // apex. At length 1000 the centre is at 750 with radius 750, and the far rim enlarges the
    // sphere only once the end radius passes about 707.
    const float reach = 0.75f * length;
    for (int axis = 0; axis < 3; axis++)
        m_boundCentre[axis] = at[axis] + z[axis] * reach;
    m_boundCentre[3] = 1.0f;
    m_boundRadiusSquared = reach * reach;
    // The rims at the far end and at the apex, along the wider of the two radii.
    const float endWide = std::max(m_endRadius[0], m_endRadius[1]);
    const float startWide = std::max(m_startRadius[0], m_startRadius[1]);
    const bool alongX = m_endRadius[0] >= m_endRadius[1];
    float rim[4] = {};
    for (int axis = 0; axis < 3; axis++)
        rim[axis] = at[axis] + z[axis] * length + (alongX ? x : y)[axis] * endWide;
    m_boundRadiusSquared = std::max(m_boundRadiusSquared, BooSquaredDistance(rim, m_boundCentre));
    const bool startAlongX = m_startRadius[0] >= m_startRadius[1];
    for (int axis = 0; axis < 3; axis++)
        rim[axis] = at[axis] + (startAlongX ? x : y)[axis] * startWide;
    m_boundRadiusSquared = std::max(m_boundRadiusSquared, BooSquaredDistance(rim, m_boundCentre));
    for (int axis = 0; axis < 3; axis++)
        m_damage.m_position[axis] = at[axis];
    m_damage.m_position[3] = 1.0f;

    CMode_Game* const game = CMode_Game::Get();
    CGameMode_World* const level = game ? game->m_pLevelWorld : nullptr;
    // With no length there is nothing to search, but the bound and the damage position have
    // already been brought up to date.
    if (length == 0.0f || !level)
        return;
    for (int s = 0; s < level->fSectorCount; s++) {
        CFWorldSector* const sector = level->fSectors[s];
        if (!sector || !sector->IsLoaded())
            continue;
        sector->fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [&](CFWorldNode* node) {
            if (!(node->fFlags & FWORLDNODE_ENABLED) || WasHit(node))
                return;
            auto* const prop = dynamic_cast<CPropObjectBase*>(node);
            _TBBody* const body = prop ? prop->GetMainBody() : nullptr;
            // A prop that is itself the source of the damage is spared, and so is a node that is
            // no prop or has no main body.
            if (!body || prop == m_damage.m_pSource)
                return;
            // A body without geometry is tested as a bare point.
            const float radius = body->geometry ? body->geometry->radius : 0.0f;
            if (!IsPointWithinBoo(body->position, radius))
                return;
            // Inserting at the lower bound keeps the address order that WasHit needs. The node is
            // recorded before Damage runs, so it counts as hit whatever Damage does.
            m_hit.insert(std::lower_bound(m_hit.begin(), m_hit.end(), node), node);
            prop->Damage(&m_damage);
        });
    }
}

bool CBoo::IsPointWithinBoo(const float* point, float r) const
{
    if (BooSquaredDistance(point, m_boundCentre) > m_boundRadiusSquared)
        return false;
    float local[4] = {point[0], point[1], point[2], 1.0f};
    bmMatMultiplyVector(m_inverse, local);
    // Mirroring Z lets one forward cone serve both directions.
    if (m_reversed)
        local[2] = -local[2];
    if (local[2] < -r || local[2] > m_length + r)
        return false;
    // The clamp gives bodies in the padding beyond either end the radii of that end. A volume of
    // no length uses its start radii.
    const float t = m_length > 0.0f ? std::clamp(local[2] / m_length, 0.0f, 1.0f) : 0.0f;
    const float d = std::sqrt(local[0] * local[0] + local[1] * local[1]);
    // The body's radius is taken off the distance from the axis rather than added to the ellipse.
    // At local (30, 40) with r 10, d is 50 and padded 40, so the point tested below is (24, 32). A
    // body that reaches the axis is inside at once, which also avoids dividing by a d of 0.
    const float padded = std::max(d - r, 0.0f);
    if (d == 0.0f || padded == 0.0f)
        return true;
    const float x = local[0] * padded / d, y = local[1] * padded / d;
    const float a = m_startRadius[0] * (1.0f - t) + m_endRadius[0] * t;
    const float b = m_startRadius[1] * (1.0f - t) + m_endRadius[1] * t;
    return x * x / (a * a) + y * y / (b * b) <= 1.0f;
}

// ---------------------------------------------------------------------------
// The effect

CBooEffect::CBooEffect()
{
    fPollingFlags |= 0x08000000u;
    fEffectFlags |= FEFFECT_IDLE | FEFFECT_LINGER;
    std::memcpy(m_effectMatrix, bIdentityMatrix, sizeof m_effectMatrix);
    std::memcpy(m_inverseMatrix, bIdentityMatrix, sizeof m_inverseMatrix);
}

CBooEffect::~CBooEffect()
{
    if (m_pConeBuffer)
        bdVertexBufferDestroy(m_pConeBuffer);
    delete m_pDiscs;
    delete m_pBoo;
}

const CECBooEffect* CBooEffect::Settings() const { return dynamic_cast<CECBooEffect*>(fCurrentClass); }

void CBooEffect::InitRenderStateBlocks(int discAlpha)
{
    bdInitRenderStateBlock(&ms_renderStateBlock_disc);
    bdSetRenderStateBlockState(&ms_renderStateBlock_disc, BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_disc, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_disc, BDRENDERSTATE_ZWRITE, 0, 0);
    // Texels at or below half the disc opacity are dropped: an opacity of 128 gives a reference of
    // 64. The block is shared by the class, so DrawDiscs sets the reference again for its own boo.
    bdSetRenderStateBlockState(&ms_renderStateBlock_disc, BDRENDERSTATE_ALPHATEST, BDCMP_GREATER,
                               unsigned(std::max(0, discAlpha / 2)));
    bdInitRenderStateBlock(&ms_renderStateBlock_cone);
    bdSetRenderStateBlockState(&ms_renderStateBlock_cone, BDRENDERSTATE_ALPHABLEND, 1, 0);
    // Additive blending without depth writes gives the same picture whichever order the cone's
    // faces are drawn in.
    bdSetRenderStateBlockState(&ms_renderStateBlock_cone, BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_cone, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_cone, BDRENDERSTATE_ZWRITE, 0, 0);
}

void CBooEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    const CECBooEffect* const settings = Settings();
    const bool first = pass == fFirstFixupPassNumber;
    // Both of the node's transforms: a boo that follows what wears it commits the next transform into the
    // current one every frame, and would lose the cone's size with it.
    CFTransform* const transforms[2] = {fTransform, fNextTransform};
    if (first && settings && fTransform)
        for (CFTransform* transform : transforms)
            if (transform)
                transform->SetScale(settings->fWideRadius, settings->fWideRadius, settings->fLength);
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (!first || !settings || !fTransform)
        return;
    for (CFTransform* transform : transforms)
        if (transform)
            transform->SetFlags(0xC0000000u, 0xC0000000u);
    InitRenderStateBlocks(settings->fOpacity);
    // Narrow radius over wide, as used by BooDiscSize: 50 over 200 gives 0.25, and a disc halfway
    // along then has size 0.625.
    m_startRatio = settings->fWideRadius != 0.0f ? settings->fNarrowRadius / settings->fWideRadius : 0.0f;
    // A rate, a speed, a length or an end radius of 0 or less emits no disc.
    const bool emits = settings->fDiscRate > 0.0f && settings->fDiscSpeed > 0.0f && settings->fLength > 0.0f &&
                       settings->fWideRadius > 0.0f;
    // At rate 2, speed 500 and length 1000 a disc leaves every 0.5 seconds, travels for 2 seconds
    // and keeps 250 units from the next. Update relies on the zeros otherwise set here: an
    // interval of 0 stops emission, so no disc is ever divided by a travel time of 0.
    m_interval = emits ? 1.0f / settings->fDiscRate : 0.0f;
    m_travelTime = emits ? settings->fLength / settings->fDiscSpeed : 0.0f;
    m_spacing = settings->fDiscRate > 0.0f ? settings->fDiscSpeed / settings->fDiscRate : 0.0f;
    // Without a timeout the ring is sized for the discs under way at once; with one, for those
    // emitted over the whole duration. In the example above that is 2 x 2 = 4, or 6 for a duration
    // of 3 seconds, and one spare slot is added after rounding down.
    float discs = m_travelTime * settings->fDiscRate;
    if (!(fEffectFlags & FEFFECT_NOTIMEOUT) && m_travelTime > 0.0f)
        discs *= fDuration / m_travelTime;
    const int capacity = int(int64_t(std::floor(std::clamp(discs, 0.0f, 65535.0f)))) + 1;
    delete m_pDiscs;
    m_pDiscs = new ("File", 0, BALLOC_GAME) CLoopArray(uint8_t(sizeof(SBooDisc)), capacity, "CBooEffect \"%s\" discs", fName);
    // A boo kept in an auxiliary world (the static world's, worn by the
    // characters, and their copies made at each level start) leaves the
    // program's random sequence where it was: it would otherwise move every
    // level's draws.
    const uint32_t held = bHoldRand;
    // Gives each slot a random starting angle, a draw of 16384 being about half a turn. Emission
    // in Update writes only age and t. If the ring got no block the loop does nothing.
    for (int i = 0; m_pDiscs->m_pBlock && i < m_pDiscs->m_capacity; i++)
        reinterpret_cast<SBooDisc*>(m_pDiscs->m_pBlock + i * m_pDiscs->m_elementSize)->spin =
            float(bmRand()) * 3.051851e-5f * kBooTwoPi;
    if (world && world->fIsAuxiliary())
        bHoldRand = held;
    // Brings the opacity to the scale where the discs' vertex alpha starts at 127: 255 becomes 127
    // and 128 becomes 63.
    m_endAlpha = settings->fOpacity * 127 / 255;

    // The old volume goes first, so a repeated first pass neither leaks it nor keeps it when the
    // class no longer does damage.
    delete m_pBoo;
    m_pBoo = nullptr;
    if (settings->fDamaging) {
        m_pBoo = new ("File", 0, BALLOC_GAME) CBoo;
        // The scale holds the wide radius, so the ratio brings it back to the narrow one: 200 x
        // 0.25 = 50.
        m_pBoo->m_startRadius[0] = fTransform->fScale[0] * m_startRatio;
        m_pBoo->m_startRadius[1] = fTransform->fScale[1] * m_startRatio;
        m_pBoo->SetFlags(0x80000000u, 0x80000000u);
    }
    for (CFTransform* transform : transforms)
        if (transform)
            transform->SetFlags(0x80000000u, 0x80000000u);

    if (m_pConeBuffer)
        bdVertexBufferDestroy(m_pConeBuffer);
    m_pConeBuffer = nullptr;
    m_coneBuildPending = 0;
    if (settings->fSides) {
        m_coneRingCount = capacity * 4;
        // Eight strips of two vertices for each of the capacity x 4 rings, plus two for each of
        // the seven joins. Five slots make 334 vertices and still get a cone; six make 398 and
        // leave the discs to draw alone. InitCone must write exactly this many.
        m_coneVertexCount = capacity * 64 + 14;
        if (m_coneVertexCount < kBooConeVertexLimit &&
            !bdVertexBufferCreate(&m_pConeBuffer, m_coneVertexCount, BVERTTYPE_SINGLE, 1, 1))
            m_pConeBuffer = nullptr;
        m_coneBuildPending = m_pConeBuffer ? 1 : 0;
    }
}

void CBooEffect::InitAttachment()
{
    if (!fTransform)
        return;
    fTransform->GetMatrix(m_effectMatrix);
    for (int axis = 0; axis < 3; axis++) {
        // The matrix's Z row carries the scale and so spans the whole cone; half of it reaches the
        // midpoint. The copy in m_axis is brought to unit length below.
        m_axisMidpoint[axis] = fTransform->fPosition[axis] + 0.5f * m_effectMatrix[2][axis];
        m_axis[axis] = m_effectMatrix[2][axis];
    }
    m_axis[3] = 0.0f;
    const float length = bmVectorLen(m_axis);
    if (length > 0.0f)
        bmVectorCMul(m_axis, 1.0f / length);
    // If the inversion fails, the identity keeps DrawDiscs working with defined values.
    if (!bmMatInverse(m_inverseMatrix, m_effectMatrix))
        std::memcpy(m_inverseMatrix, bIdentityMatrix, sizeof m_inverseMatrix);
}

void CBooEffect::PrepareToStart()
{
    InitAttachment();
    // Collapses the volume onto the apex in the node's present pose. The matrices must be
    // refreshed after the copy, since they are derived from the transform.
    if (m_pBoo) {
        m_pBoo->m_length = 0.0f;
        m_pBoo->m_endRadius[0] = m_pBoo->m_startRadius[0];
        m_pBoo->m_endRadius[1] = m_pBoo->m_startRadius[1];
        if (fTransform)
            m_pBoo->CopyValuesFrom(fTransform);
        m_pBoo->RefreshMatrices();
        m_pBoo->Restart();
    }
    // At zero the next step with any time in it takes the countdown below zero, which emits the
    // first disc.
    m_countdown = 0.0f;
}

void CBooEffect::Reset()
{
    PrepareToStart();
    CFWorldNodeEffect::Reset();
}

void CBooEffect::Update()
{
    const CECBooEffect* const settings = Settings();
    // An idle effect neither emits nor runs the volume's search, so it hurts nobody.
    if ((fEffectFlags & FEFFECT_IDLE) || !settings || !m_pDiscs) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const bool stopping = (fEffectFlags & FEFFECT_STOPPING) != 0;
    if (!stopping) {
        // The pose is re-read only while attached and not stopping; once stopping, the remaining
        // discs travel out along the cone's last pose.
        if (m_attached)
            InitAttachment();
        if (m_interval > 0.0f) {
            m_countdown -= dt;
            // Makes up every disc a long step owes, each aged by how late it is. With interval
            // 0.5, countdown 0.1 and a step of 0.7, discs start at ages 0.6 and 0.1 and the
            // countdown ends at 0.4. The older is added first, which keeps the ring in order. The
            // countdown advances even if GetNew yields nothing, so the loop ends.
            while (m_countdown < 0.0f) {
                if (auto* disc = static_cast<SBooDisc*>(m_pDiscs->GetNew(1))) {
                    disc->age = -m_countdown;
                    disc->t = 0.0f;
                }
                m_countdown += m_interval;
            }
        }
    }
    // Runs from youngest to oldest, so the first disc past its time marks the end of the live
    // ones. With 6 discs and i at 4, the oldest 2 go.
    for (int i = 0; i < m_pDiscs->m_count; i++) {
        auto* const disc = static_cast<SBooDisc*>(m_pDiscs->GetYoungest(i));
        disc->age += dt;
        if (disc->age > m_travelTime) {
            // This disc and every older one have travelled out.
            m_pDiscs->DiscardOldest(m_pDiscs->m_count - i);
            break;
        }
        disc->t = disc->age / m_travelTime;
        const float left = 1.0f - disc->t;
        // The spin dies away with the square of the remaining travel: halfway along it runs at a
        // quarter speed, about 2.36 radians a second.
        disc->spin += left * left * ms_globalSettings.discSpinSpeed * dt;
    }
    // Tested after the travel loop, so the effect goes idle in the same step in which its last
    // disc leaves.
    if (stopping && m_pDiscs->m_count == 0)
        fEffectFlags |= FEFFECT_IDLE;

    if (m_pBoo) {
        if (m_attached) {
            m_pBoo->SetMatrix(m_effectMatrix);
            m_pBoo->RefreshMatrices();
        }
        if (m_pDiscs->m_count > 0) {
            // The volume reaches as far as the oldest disc and is as wide as it. At t 0.5 with
            // radii 50 and 200 and length 1000 it is 500 long with an end radius of 125. When that
            // disc is dropped, the volume draws back to the next oldest.
            const float t = static_cast<SBooDisc*>(m_pDiscs->GetOldest(0))->t;
            m_pBoo->m_length = t * settings->fLength;
            const float f = BooDiscSize(m_startRatio, t);
            m_pBoo->m_endRadius[0] = m_pBoo->m_endRadius[1] = f * settings->fWideRadius;
        } else {
            m_pBoo->m_length = 0.0f;
            m_pBoo->m_endRadius[0] = m_pBoo->m_startRadius[0];
            m_pBoo->m_endRadius[1] = m_pBoo->m_startRadius[1];
        }
        m_pBoo->Update();
    }
    CFWorldNodeEffect::Update();
}

void CBooEffect::InitCone()
{
    // Cleared before anything can fail, so the build is tried once per fixup rather than at each
    // draw.
    m_coneBuildPending = 0;
    const CECBooEffect* const settings = Settings();
    const int capacity = m_pDiscs ? m_pDiscs->m_capacity : 0;
    const int rings = m_coneRingCount;
    // One slot, a start radius of 0 or a single ring leaves no cone to build.
    if (!settings || !m_pConeBuffer || capacity < 2 || rings < 2 || !(settings->fNarrowRadius > 0.0f) ||
        !(settings->fWideRadius > 0.0f) || !(settings->fLength > 0.0f)) {
        // Giving up the buffer makes Render_Foreground skip the cone, including its division by
        // the narrow radius.
        if (m_pConeBuffer)
            bdVertexBufferDestroy(m_pConeBuffer);
        m_pConeBuffer = nullptr;
        return;
    }
    auto* const vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pConeBuffer, 0));
    if (!vertices)
        return;
    const float S = m_spacing, C = float(capacity), N = float(rings);
    const float R0 = settings->fNarrowRadius, R1 = settings->fWideRadius, Ln = settings->fLength;
    // Carries the cone's slope back behind the apex for the first ring. With 5 slots and radii 50
    // and 200, g is 1.125 and w is 31.25. dr then spreads the widening over the length of all the
    // slots evenly across the rings.
    const float g = 0.5f / (C - 1.0f) + 1.0f;
    const float w = R1 * (1.0f - g) + R0 * g;
    const float dr = (((R1 - R0) / Ln * S * C + w) / R1 - w / R1) / (N - 1.0f);
    // Strip j, ring k: two vertices, at the strip's two edge angles.
    const auto vertex = [&](int j, int k, int edge) {
        // The cosine completes one wave every four rings, which is one disc spacing, and takes off
        // 0.2, 0.1, 0 and 0.1 in turn. The 0.8 keeps the mesh inside the discs' own slope.
        const float radius =
            (w / R1 + float(k) * dr) * 0.8f - (std::cos(2.0f * BM_PI * C * float(k) / N) + 1.0f) * 0.1f;
        const float angle = float(j + edge) * BM_PI / 4.0f;
        _TBPrimVertex out{};
        out.position[0] = std::cos(angle) * radius;
        out.position[1] = std::sin(angle) * radius;
        // Ring 0 lies half a disc spacing behind the origin and rings are a quarter spacing apart,
        // so rings 2, 6, 10 and so on, the widest of each wave, fall on the discs once the mesh is
        // moved to the youngest one.
        out.position[2] = -(S * 0.5f) / Ln + float(k) * (S * C / Ln) / N;
        out.colour[0] = out.colour[1] = out.colour[2] = 127;
        out.colour[3] = kBooConeAlpha;
        // Eight strips take u from 0 to 3, a whole number of repeats, so the texture meets itself
        // at the seam; v repeats once per disc spacing.
        out.u = float(j + edge) * 0.125f * 3.0f;
        out.v = float(k) * 0.25f;
        return out;
    };
    _TBPrimVertex* out = vertices;
    for (int j = 0; j < kBooConeStrips; j++) {
        // Strips are joined by repeating the last vertex of one and the first of the next.
        if (j > 0) {
            *out = out[-1];
            out++;
            *out++ = vertex(j, 0, 0);
        }
        for (int k = 0; k < rings; k++) {
            *out++ = vertex(j, k, 0);
            *out++ = vertex(j, k, 1);
        }
    }
    bdVertexBufferUnlock(m_pConeBuffer);
}

void CBooEffect::PrepCone()
{
    const CECBooEffect* const settings = Settings();
    if (!m_pConeBuffer || !settings || !m_pDiscs || m_pDiscs->m_count == 0 || !(settings->fLength > 0.0f))
        return;
    auto* const vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pConeBuffer, 0));
    if (!vertices)
        return;
    const float t = static_cast<SBooDisc*>(m_pDiscs->GetYoungest(0))->t;
    const float step = m_spacing / settings->fLength;
    // The mesh shows up to half a spacing past the oldest disc, but not beyond the cone's end.
    // With step 0.25, three discs and t 0.1, the oldest is at 0.6 and the limit is 0.725.
    const float limit = std::min(1.0f, float(m_pDiscs->m_count) * step + t - 0.5f * step);
    for (int i = 0; i < m_coneVertexCount; i++) {
        const float along = vertices[i].position[2] + t;
        int alpha = 0;
        if (along >= 0.0f && along <= limit) {
            // Fades in over the first quarter of the cone and out over the last: 0.125 along gives
            // a ramp of 0.5 and alpha 30. The 60 matches kBooConeAlpha, so change the two
            // together.
            float ramp = 1.0f;
            if (along < 0.25f)
                ramp = 4.0f * along;
            else if (1.0f - along < 0.25f)
                ramp = 4.0f * (1.0f - along);
            alpha = int(int64_t(60.0f * ramp));
        }
        vertices[i].colour[3] = uint8_t(alpha);
    }
    bdVertexBufferUnlock(m_pConeBuffer);
}

void CBooEffect::DrawDiscs(const CECBooEffect& settings)
{
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const manager = game ? game->m_pEffectManager : nullptr;
    int free = 0;
    _TBPrimVertex* const first = manager ? manager->LockEffectsBuffer3D(&free) : nullptr;
    if (!first)
        return;
    // The camera in the cone's frame, turned about the axis: the discs face it.
    float camera[4] = {bViewInfo.position[0], bViewInfo.position[1], bViewInfo.position[2], 1.0f};
    // The inverse takes the scale out too, so the direction found here is in the unit cone where
    // the corners are built.
    bmMatMultiplyVector(m_inverseMatrix, camera);
    float c[2] = {camera[0], camera[1]};
    const float across = std::sqrt(c[0] * c[0] + c[1] * c[1]);
    if (across > 0.0f) {
        c[0] /= across;
        c[1] /= across;
    } else {
        // Looking straight down the axis: any turn will do.
        c[0] = 0.0f;
        c[1] = 1.0f;
    }
    const float p[2] = {c[1], -c[0]};
    const float e[2] = {p[0] + c[0], p[1] + c[1]};
    const float g[2] = {p[0] - c[0], p[1] - c[1]};
    // The first two corners lie on the side towards the camera and the last two on the far side.
    // For a camera direction of (0.6, 0.8) they start with (-0.2, 1.4) and (1.4, 0.2). The alpha
    // choice below depends on this order.
    const float corners[4][2] = {{-g[0], -g[1]}, {e[0], e[1]}, {-e[0], -e[1]}, {g[0], g[1]}};
    constexpr float k = 0.7071068f;
    _TBPrimVertex* cursor = first;
    int written = 0;
    // Only whole quads are written. If the buffer runs short, the youngest discs are the ones left
    // out.
    for (int i = 0; i < m_pDiscs->m_count && free - written > 3; i++) {
        const SBooDisc& disc = *static_cast<SBooDisc*>(m_pDiscs->GetOldest(i));
        const float f = BooDiscSize(m_startRatio, disc.t);
        const float left = 1.0f - disc.t;
        // Alpha moves from 127 to the end alpha, fastest at first. With an end alpha of 63 it is
        // 79 halfway along, and the far edge, halfway again towards the end alpha, gets 71.
        int alpha = int(int64_t(127.0f + (1.0f - left * left) * float(m_endAlpha - 127)));
        if (disc.age < ms_globalSettings.discFadeInTime)
            alpha = (alpha * int(int64_t(disc.age / ms_globalSettings.discFadeInTime * 256.0f))) >> 8;
        const int tail = m_endAlpha + (alpha - m_endAlpha) / 2;
        const float s = std::sin(disc.spin), co = std::cos(disc.spin);
        // Turns a unit square of texture about its middle, k being half its diagonal. At a spin of
        // an eighth of a turn the corners are exactly (0,0), (1,0), (0,1) and (1,1).
        const float uv[4][2] = {{0.5f - k * s, 0.5f - k * co},
                                {0.5f + k * co, 0.5f - k * s},
                                {0.5f - k * co, 0.5f + k * s},
                                {0.5f + k * s, 0.5f + k * co}};
        for (int corner = 0; corner < 4; corner++) {
            _TBPrimVertex& vertex = *cursor++;
            vertex = _TBPrimVertex{};
            vertex.position[0] = corners[corner][0] * f;
            vertex.position[1] = corners[corner][1] * f;
            vertex.position[2] = disc.t;
            vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = 127;
            vertex.colour[3] = uint8_t(std::clamp(corner < 2 ? alpha : tail, 0, 255));
            vertex.u = uv[corner][0];
            vertex.v = uv[corner][1];
        }
        written += 4;
    }
    bdSetObjectMatrix(m_effectMatrix);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlock(&ms_renderStateBlock_disc);
    // The class-wide block holds the last fixed-up boo's reference: each boo tests its own.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GREATER, unsigned(std::max(0, settings.fOpacity / 2)));
    bdSetTexture(0, frEffectTexture(settings.fDiscTexture));
    manager->UnlockAndDrawEffectsBuffer3D(written, BDPRIMTYPE_QUADLIST, 0);
    // Replaces this boo's alpha reference, so that it does not carry over into the cone's draw.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_NOTEQUAL, 0);
}

void CBooEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECBooEffect* const settings = Settings();
    // Past this point the ring has at least one disc, which the GetYoungest(0) below needs.
    if (!settings || !m_pDiscs || m_pDiscs->m_count == 0)
        return;
    // InitCone must run before PrepCone, which reads the ring positions back from the buffer. It
    // may also destroy the buffer, hence the fresh tests that follow.
    if (m_coneBuildPending)
        InitCone();
    if (m_pConeBuffer)
        PrepCone();
    DrawDiscs(*settings);
    if (m_pConeBuffer) {
        const float t = static_cast<SBooDisc*>(m_pDiscs->GetYoungest(0))->t;
        // The youngest disc's size relative to a disc at the apex: at t 0.2 with radii 50 and 200
        // it is 1.6. Widening by this and moving by t along the Z row lets one fixed mesh follow
        // the discs down the cone.
        const float widen = t * (settings->fWideRadius - settings->fNarrowRadius) / settings->fNarrowRadius + 1.0f;
        float cone[4][4];
        std::memcpy(cone, m_effectMatrix, sizeof cone);
        for (int axis = 0; axis < 3; axis++) {
            cone[0][axis] *= widen;
            cone[1][axis] *= widen;
            cone[3][axis] += t * m_effectMatrix[2][axis];
        }
        bdSetObjectMatrix(cone);
        bdSetRenderStateBlock(&ms_renderStateBlock_cone);
        bdSetTexture(0, frEffectTexture(settings->fSideTexture));
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pConeBuffer, 0, m_coneVertexCount);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
