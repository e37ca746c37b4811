// The spectral particle body: its tables, load, life, layout along the
// creature's bones and its two-pass drawing.
#include "Enemies/CSpectralEffect.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Effects/EffectView.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frLightingRig.h"

// Sizes here are what SpecProjectedSize returns for one world unit. With a view scale of 1 the
// body vanishes beyond a distance of 5000, and the fade range on top of the minimum makes it full
// from 2500 inwards.
float SPECTRALEFFECT_MIN_UNIT_SIZE_ON_SCREEN = 0.0002f;
float SPECTRALEFFECT_FADE_UNIT_SIZE_RANGE = 0.0002f;
// Limits for the size of a whole section: below the first none of its particles are laid out, from
// the second up all are, and between them a share.
float SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN = 0.008f;
float SPECTRALEFFECT_SECTION_MAX_SIZE_ON_SCREEN = 0.04f;

namespace {

// Body node indices, in the creature's node-name order.
enum : uint32_t {
    // The values index both the creature's node positions and g_spectralEffectNodeSizes, so a
    // change of order has to be made in all three.
    kSpecRoot, kSpecTail1, kSpecTail2, kSpecSpine1, kSpecHead, kSpecLShoulder, kSpecLElbow, kSpecLWrist,
    kSpecLThumb1, kSpecLPinky1, kSpecLPinky2, kSpecLIndex1, kSpecLIndex2, kSpecLMiddle1, kSpecLMiddle2,
    kSpecRShoulder, kSpecRElbow, kSpecRWrist, kSpecRPinky1, kSpecRPinky2, kSpecRMiddle1, kSpecRMiddle2,
    kSpecRIndex1, kSpecRIndex2, kSpecRThumb1,
};

constexpr unsigned kSpecAttachFlags = 0xE0000000u;
constexpr float kSpecParticleLife = 2.0f;
constexpr float kSpecGrownScale = 1.2f;
constexpr float kSpecCalmBlueScale = 0.8f;
constexpr int kSpecSecondAlpha = 70;
constexpr unsigned kSpecAlphaTestMode = 5;
constexpr int kSpecAlphaTest = 40;   // the reference is half of it
constexpr uint32_t kSpecNormalDepthTest = 3;
constexpr char kSpecColoursNode[] = "SpectralCreatureColours";
constexpr char kSpecTexturePackage[] = "s1_world";
constexpr char kSpecAddTexture[] = "t_spectraleffect_texture_64";


// c = a x b on the first three components.
void SpecCross(float* c, const float* a, const float* b)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

}   // namespace

const float g_spectralEffectNodeSizes[SPECTRALEFFECT_NODE_COUNT] = {
    40.0f, 25.0f, 1.0f, 40.0f, 45.0f,                   // root, tail1, tail2, spine1, head
    15.0f, 8.0f, 10.0f, 15.0f,                          // lshoulder, lelbow, lwrist, lthumb1
    7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f,                 // the left fingers
    15.0f, 8.0f, 10.0f,                                 // rshoulder, relbow, rwrist
    7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f, 7.5f,           // the right fingers and thumb
};

// Each row holds start node, end node, particle count and length. Particles are taken from
// fParticles in row order, and the counts add up to 65, so a changed count must still agree with
// SPECTRALEFFECT_PARTICLE_COUNT. The length is a fixed figure used for the level of detail; the
// placing uses the real node positions.
const TSpectralEffectSectionData g_spectralEffectSectionDataArray[SPECTRALEFFECT_SECTION_COUNT] = {
    {kSpecSpine1, kSpecTail1, 2, 64.3145f},
    {kSpecTail1, kSpecTail2, 3, 26.440008f},
    {kSpecHead, kSpecSpine1, 2, 63.129475f},
    {kSpecLShoulder, kSpecSpine1, 2, 45.66624f},
    {kSpecLElbow, kSpecLShoulder, 4, 31.146534f},
    {kSpecLWrist, kSpecLElbow, 4, 25.73574f},
    {kSpecLThumb1, kSpecLWrist, 3, 23.85157f},
    {kSpecLPinky1, kSpecLWrist, 3, 25.115177f},
    {kSpecLPinky2, kSpecLPinky1, 3, 17.382885f},
    {kSpecLIndex1, kSpecLWrist, 2, 26.3149f},
    {kSpecLIndex2, kSpecLIndex1, 2, 16.424139f},
    {kSpecLMiddle1, kSpecLWrist, 3, 22.815859f},
    {kSpecLMiddle2, kSpecLMiddle1, 3, 16.947062f},
    {kSpecSpine1, kSpecRShoulder, 2, 45.665886f},
    {kSpecRShoulder, kSpecRElbow, 4, 31.14677f},
    {kSpecRElbow, kSpecRWrist, 4, 25.73596f},
    {kSpecRThumb1, kSpecRWrist, 3, 20.21246f},
    {kSpecRPinky1, kSpecRWrist, 3, 26.53811f},
    {kSpecRPinky2, kSpecRPinky1, 3, 16.825039f},
    {kSpecRIndex1, kSpecRWrist, 2, 24.984304f},
    {kSpecRIndex2, kSpecRIndex1, 2, 17.26151f},
    {kSpecRMiddle1, kSpecRWrist, 3, 22.565767f},
    {kSpecRMiddle2, kSpecRMiddle1, 3, 17.261292f},
};

// Shared by all bodies. The two world pointers record where the colours were found and which world
// the texture was made for, so that WorldGone drops just what belongs to the world that goes.
CFWorldNode* CSpectralEffect::s_pColours = nullptr;
CFTextureResource* CSpectralEffect::s_pAddTexture = nullptr;
CBaseWorld* CSpectralEffect::s_pColoursWorld = nullptr;
CBaseWorld* CSpectralEffect::s_pAddTextureWorld = nullptr;

CSpectralEffect::CSpectralEffect()
    : m_pParent(nullptr), m_projectedSize(0.0f), m_updated(0), m_baseColours{}, m_currentColours{},
      m_depthTest(kSpecNormalDepthTest)
{
    // -1 marks a particle that has never been laid out, and BuildQuads ends its walk there; 0
    // means drawn, and a positive number is how many to jump.
    for (int32_t& skip : m_skip)
        skip = -1;
}

CSpectralEffect::~CSpectralEffect()
{
    if (fAttachedTo)
        BreakAttachment();
}

void CSpectralEffect::GlobalInitAtLevelStart(CBaseWorld* world)
{
    CFWorldNode* const node = world ? world->FindNode(kSpecColoursNode, nullptr, 0) : nullptr;
    // The static world stays while levels come and go: its colours are
    // converted once, when the node is first met, not at every level start.
    auto* const colours = node ? dynamic_cast<CECSpectralCreatureColours*>(node->fEntityClass) : nullptr;
    // The conversion overwrites the class's own bytes, so running it twice would shift the colours
    // twice; the remembered node is the sign that it has been done.
    if (colours && node != s_pColours) {
        for (uint8_t* additive : {colours->fAdditive1, colours->fAdditive2, colours->fAdditive3, colours->fAdditive4}) {
            TFColour colour = {additive[0], additive[1], additive[2], additive[3]};
            UtilDeWysiwygAdditiveColour(&colour);
            additive[0] = colour.red, additive[1] = colour.green, additive[2] = colour.blue, additive[3] = colour.alpha;
        }
    }
    s_pColours = node;
    s_pColoursWorld = node ? world : nullptr;
    // One texture while the world lasts, made again for another world; the
    // client is the body's own (registered for no mode) until it lets it go.
    if (s_pAddTexture && s_pAddTextureWorld == world)
        return;
    ReleaseGameClient(s_pAddTexture);
    s_pAddTexture = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kSpecTexturePackage, 0), kSpecAddTexture), nullptr);
    s_pAddTextureWorld = world;
}

void CSpectralEffect::WorldGone(CBaseWorld* world)
{
    // The null test is needed because the stored worlds are null when nothing is held, and a null
    // argument would match them.
    if (world && world == s_pColoursWorld)
        s_pColours = nullptr, s_pColoursWorld = nullptr;
    if (world && world == s_pAddTextureWorld) {
        // A client still registered after the resource handler has gone can only be forgotten.
        if (s_pAddTexture && (feResourceHandler || !s_pAddTexture->fIsRegistered()))
            ReleaseGameClient(s_pAddTexture);
        s_pAddTexture = nullptr;
        s_pAddTextureWorld = nullptr;
    }
}

void CSpectralEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    // The rotation speeds go into a class of this node's own: its preset is
    // shared with every other body made from it.
    if (pass == fFirstFixupPassNumber) {
        auto* const own = dynamic_cast<CECDefaultParticleSystem*>(fOwnCurrentClass());
        if (own) {
            own->fSpin = 0.0f;
            own->fSpinRange = 0.6f;
            own->fMinSpin = 0.5f;
        }
    }
    CFWorldNodeParticleSystem::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    // The section table shares out a fixed number of particles, so a preset with another count
    // cannot be laid out and is fatal.
    if (fParticleCount != SPECTRALEFFECT_PARTICLE_COUNT)
        FatalError("CSpectralEffect::PostLoadFixup: Node \"%s\" must use preset 'FX_SpectralHunter_Particles'.",
                   fName);
    // Parking draws nothing from the program's random sequence: the layout
    // places and sizes every particle before it is drawn, and a body loaded
    // with the static world would otherwise move every level's draws.
    const uint32_t held = bHoldRand;
    for (int i = 0; i < fParticleCount; i++) {
        AddParticle(1);
        // -1 marks a particle without a size. LayOutParticles gives it the plain node size the
        // first time and the scaled one from then on.
        fParticles[i].size = -1.0f;
    }
    bHoldRand = held;
    for (int i = 0; i < fParticleCount; i++)
        fParticles[i].lifeLeft = 0.0f;
    for (int32_t& skip : m_skip)
        skip = -1;
    // Fixed bounds that do not follow the particles; SetParent copies them to the creature as
    // well.
    bmVectorSet(fBounds.min, -SPECTRALEFFECT_BOUNDS, -SPECTRALEFFECT_BOUNDS, -SPECTRALEFFECT_BOUNDS, 1.0f);
    bmVectorSet(fBounds.max, SPECTRALEFFECT_BOUNDS, SPECTRALEFFECT_BOUNDS, SPECTRALEFFECT_BOUNDS, 1.0f);
    fBoundingRadius = SPECTRALEFFECT_RADIUS;
    // With a size of 0 each section counts as too small, so nothing is laid out until
    // TestVisibility or Render_Foreground has measured one.
    m_projectedSize = 0.0f;
}

void CSpectralEffect::PreShutdown(int pass)
{
    CFWorldNodeParticleSystem::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber) {
        // The texture is shared, so the first body to reach its last shutdown pass gives it up for
        // all of them. Clearing its world makes the next level start create a new one.
        ReleaseGameClient(s_pAddTexture);
        s_pAddTextureWorld = nullptr;
    }
}

CFWorldNodeAdvanced* CSpectralEffect::ParentNode()
{
    // A creature that is deleted breaks the attachment first: the body then
    // lets go of it rather than reach into freed memory.
    if (m_pParent && !fAttachedTo)
        m_pParent = nullptr;
    // m_pParent may be used only after this has returned a node in the same call. The node comes
    // from the attachment, not from m_pParent, because the attachment is what a deleted creature
    // breaks.
    return m_pParent ? fAttachedTo : nullptr;
}

void CSpectralEffect::Update()
{
    if (!ParentNode())
        return;
    // Tells the next layout that game time has passed, so that the particles turn once per update
    // however often the body is drawn.
    m_updated = 1;
    // Goes straight to the effect's update, past any of the particle system's own: the layout at
    // draw time moves these particles.
    CFWorldNodeEffect::Update();
}

void CSpectralEffect::Reset()
{
    for (int i = 0; i < fParticleCount; i++)
        bmVectorSet(fParticles[i].position, 0.0f, 0.0f, 0.0f, 1.0f);
    // The emitter is moved before the base's reset and the new particle, so that both find it at
    // the body's present place.
    if (const CFTransform* transform = GetSafeTransform())
        bmVectorCopy(fEmitterPosition, transform->fPosition);
    CFWorldNodeParticleSystem::Reset();
    AddParticle(1);
}

void CSpectralEffect::SetParent(CSpectralHunter* creature)
{
    // The old creature is let go before the new one is looked at, so passing null simply detaches
    // the body.
    if (fAttachedTo)
        BreakAttachment();
    auto* const node = dynamic_cast<CFWorldNodeAdvanced*>(creature);
    m_pParent = node ? creature : nullptr;
    if (!node)
        return;
    // A copy of a preset placed nowhere has no transform: it gets one of its
    // own to follow the creature with, or it could be neither placed nor seen.
    if (!GetSafeTransform())
        InitNode();
    MakeAttachment(node, bkStringCRC("root", 0), kSpecAttachFlags);
    // UpdateParticles repeats this call whenever the creature's sector or room differs from the
    // body's.
    ReattachNode(node, nullptr);
    // Render_Foreground goes by the creature's visible flag, so the creature takes the bounds of
    // the body drawn around it.
    node->fBounds = fBounds;
    node->fBoundingRadius = fBoundingRadius;
}

// The on-screen size of one world unit at the effect: 1 / (view scale x distance).
static float SpecProjectedSize(const CFTransform* transform)
{
    if (!transform)
        return 0.0f;
    // An inverse tangent of 2 gives a scale of 0.5, and at a distance of 1000 one unit then
    // measures 1 / 500 = 0.002. An unset view counts as scale 1.
    const float scale = bViewInfo.invTanHalfFovY > 0.0f ? 1.0f / bViewInfo.invTanHalfFovY : 1.0f;
    const float span = scale * bmVectorDistanceApprox(bViewInfo.position, transform->fPosition);
    // At the eye itself the span is 0; the largest float stands for "as big as can be" and avoids
    // the division.
    return span > 0.0f ? 1.0f / span : FLT_MAX;
}

int CSpectralEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    // Stored before the tests, since the fade and the level of detail in the layout read it later.
    m_projectedSize = SpecProjectedSize(GetSafeTransform());
    fVisibilityResult = 0;
    if (m_projectedSize < SPECTRALEFFECT_MIN_UNIT_SIZE_ON_SCREEN || !fTransform)
        return 0;
    fVisibilityResult = int8_t(bdTestSphereVisibility(fTransform->fPosition, SPECTRALEFFECT_RADIUS));
    return fVisibilityResult;
}

void CSpectralEffect::UpdateParticles()
{
    CFWorldNodeAdvanced* const node = ParentNode();
    if (!node || !CanLayOut())
        return;
    if (fSector != node->fSector || fRoom != node->fRoom)
        ReattachNode(node, nullptr);
    // The body follows the creature even while its alpha is 0, so it is in the right place when
    // the colours come back.
    UpdateAttachment();
    if (m_currentColours[3] == 0)
        return;
    const CFTransform* const next = node->fNextTransform;
    // The scale is read only when the transform is flagged as scaled; otherwise the sizes stay as
    // in the table.
    const float yScale = next && (next->fFlags & FTRANSFORM_SCALED) ? next->fScale[1] : 1.0f;
    LayOutParticles(m_pParent->m_nodePositions, yScale, m_pParent->m_chompable && !m_pParent->m_angry);
}

void CSpectralEffect::LayOutParticles(const TBVector* nodePositions, float yScale, bool calmBlue)
{
    if (!CanLayOut())
        return;
    const float range = SPECTRALEFFECT_SECTION_MAX_SIZE_ON_SCREEN - SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN;
    const float grown = calmBlue ? kSpecCalmBlueScale : kSpecGrownScale;
    // Zero when no update has come since the last draw, which leaves the angles unchanged.
    const float spin = m_updated ? CFSystem::deltaTSeconds : 0.0f;
    int p = 0;
    // The particle whose skip may still be extended; -1 after a section laid out in full, as a run
    // of hidden particles cannot reach across visible ones.
    int holder = -1;
    for (const TSpectralEffectSectionData& section : g_spectralEffectSectionDataArray) {
        const int n = int(section.particleCount);
        // At a projected size of 0.001 a section 64.3 long gives 0.056, above the range of 0.032,
        // and is full. One 17.4 long gives 0.009 and is thinned, and below a length of 8 it would
        // be hidden.
        const float onScreen = section.length * m_projectedSize - SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN;
        if (onScreen < 0.0f) {
            // Hidden: the holder that ends where this section starts skips it
            // too; otherwise its first particle holds the skip.
            if (holder >= 0 && holder + m_skip[holder] == p) {
                // Two hidden sections of 3 and 2 particles starting at 10 first set the skip at 10
                // to 3; as 10 + 3 is where the second starts, the skip becomes 5.
                m_skip[holder] += n;
            } else {
                holder = p;
                m_skip[p] = n;
            }
            p += n;
            continue;
        }
        int used = n;
        int hidden = 0;
        if (onScreen < range) {
            // For 4 particles over a length of 31.15 at a projected size of 0.001, 0.0231 / 0.032
            // x 4 is 2.9, cut to 2. The particle at p + 2 then holds a skip of 2. A visible
            // section keeps at least one particle.
            used = int(int64_t(onScreen / range * float(n)));
            if (used < 1)
                used = 1;
            hidden = n - used;
            holder = p + used;
            m_skip[holder] = hidden;
        }
        const float* const a = nodePositions[section.startNode];
        const float* const b = nodePositions[section.endNode];
        const float startSize = g_spectralEffectNodeSizes[section.startNode];
        const float endSize = g_spectralEffectNodeSizes[section.endNode];
        TBVector step;
        // Divided by the number used, so the last particle stops one step short of the end node:
        // two particles lie at the start and halfway.
        for (int axis = 0; axis < 3; axis++)
            step[axis] = (b[axis] - a[axis]) / float(used);
        // The size runs towards the end node in the same steps: from head 45 to spine 40 with two
        // particles it is 45, then 42.5.
        const float sizeStep = used > 1 ? yScale * (endSize - startSize) / float(used) : 0.0f;
        TBVector at = {a[0], a[1], a[2], 1.0f};
        float size = yScale * startSize;
        for (int i = 0; i < used && p < fParticleCount; i++, p++) {
            TFParticle& particle = fParticles[p];
            m_skip[p] = 0;
            bmVectorCopy(particle.position, at);
            // The scale is applied to the size worked out for this layout, not to the particle's
            // old one, so it does not grow from frame to frame.
            particle.size = particle.size == -1.0f ? size : size * grown;
            // Renewed at each layout, so a particle in use keeps its full life.
            particle.lifeLeft = kSpecParticleLife;
            particle.angle += spin * particle.spinRate;
            for (int axis = 0; axis < 3; axis++)
                at[axis] += step[axis];
            size += sizeStep;
        }
        // Passes over the hidden rest, so that the next section starts at its own particles
        // whatever this one's detail.
        p += hidden;
        if (!hidden)
            holder = -1;
    }
}

void CSpectralEffect::PassAlphas(float projectedSize, int a, int* first, int* second)
{
    // Halfway through the fade, at about 0.0003, an alpha of 128 gives roughly 64 for the first
    // pass and 35 for the second. In full view the second pass has its fixed alpha, whatever the
    // first one's is.
    const float fade = projectedSize - SPECTRALEFFECT_MIN_UNIT_SIZE_ON_SCREEN;
    if (fade >= SPECTRALEFFECT_FADE_UNIT_SIZE_RANGE) {
        *first = a;
        *second = kSpecSecondAlpha;
        return;
    }
    // Below the minimum (drawn inside a portal, untested) nothing shows.
    const float f = fade > 0.0f ? fade / SPECTRALEFFECT_FADE_UNIT_SIZE_RANGE : 0.0f;
    *first = int(int64_t(float(a) * f));
    *second = int(int64_t(float((a * kSpecSecondAlpha) >> 7) * f));
}

int CSpectralEffect::BuildQuads(_TBPrimVertex* out, const float* right, const float* up, const float* forward,
                                const uint8_t colour[4]) const
{
    // Counts vertices, four to a particle. The loop stops before a quad that would not fit into
    // the caller's array.
    int written = 0;
    for (int i = 0; i < fParticleCount && written + 4 <= SPECTRALEFFECT_VERTEX_COUNT;) {
        // A skip holder jumps its run; a particle never laid out ends the walk.
        if (m_skip[i] != 0) {
            if (m_skip[i] < 0)
                break;
            i += m_skip[i];
            continue;
        }
        const TFParticle& particle = fParticles[i++];
        const float z = particle.size;
        const float s = std::sin(particle.angle);
        const float c = std::cos(particle.angle);
        // The size is half the side of the quad. At angle 0 and size 10, c2 is 10 along right and
        // -10 along up, about 14.1 from the centre, and it turns with the angle. c1 is c2 with its
        // right part negated, so it turns the other way.
        const float x = z * (s + c);
        const float y = z * (s - c);
        float c1[3], c2[3], d1[3], d2[3];
        for (int axis = 0; axis < 3; axis++) {
            c1[axis] = -x * right[axis] + y * up[axis];
            c2[axis] = x * right[axis] + y * up[axis];
        }
        // The cross product with the view direction is a quarter turn in the screen plane, which
        // gives the neighbouring corner; the other two are these negated.
        SpecCross(d1, c1, forward);
        SpecCross(d2, c2, forward);
        // The order is c2, d2, -d2, -c2, so the first and last vertices are opposite corners.
        // MirrorQuads finds the centre from that, and the texture coordinates below follow the
        // same order.
        const float* const corners[4] = {c2, d2, d2, c2};
        const float signs[4] = {1.0f, 1.0f, -1.0f, -1.0f};
        const float* const mirrored[4] = {c1, d1, d1, c1};
        const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        for (int k = 0; k < 4; k++) {
            _TBPrimVertex& vertex = out[written++];
            for (int axis = 0; axis < 3; axis++) {
                vertex.position[axis] = particle.position[axis] + signs[k] * corners[k][axis];
                // The normal does not hold a surface normal: it carries the corner's offset in the
                // mirrored rotation for MirrorQuads. Lighting is off while these quads are drawn.
                vertex.normal[axis] = signs[k] * mirrored[k][axis];
            }
            std::memcpy(vertex.colour, colour, sizeof vertex.colour);
            vertex.u = uv[k][0];
            vertex.v = uv[k][1];
        }
    }
    return written;
}

void CSpectralEffect::MirrorQuads(_TBPrimVertex* vertices, int count, const uint8_t colour[4])
{
    for (int q = 0; q + 4 <= count; q += 4) {
        // The particle sits midway between the quad's first and last corners.
        float centre[3];
        // Taken before the corners are moved, as both positions it reads are overwritten below.
        // Corners at 10 and 30 on an axis give 20.
        for (int axis = 0; axis < 3; axis++)
            centre[axis] = 0.5f * (vertices[q].position[axis] + vertices[q + 3].position[axis]);
        for (int k = q; k < q + 4; k++) {
            // Centre plus stored offset replaces the first pass's corner, so this may run only
            // once that pass has been drawn. The texture coordinates stay.
            for (int axis = 0; axis < 3; axis++)
                vertices[k].position[axis] = centre[axis] + vertices[k].normal[axis];
            std::memcpy(vertices[k].colour, colour, sizeof vertices[k].colour);
        }
    }
}

void CSpectralEffect::Render_Foreground(TFRoomViewInfo*)
{
    CFWorldNodeAdvanced* const node = ParentNode();
    // The creature's flags decide, not the body's own visibility result, so a hidden creature
    // hides its body too.
    if (!node || !CanLayOut() || !(node->fPollingFlags & FNODEPOLL_VISIBLE) || !(node->fFlags & FWORLDNODE_SHOWN) ||
        m_currentColours[3] == 0)
        return;
    // Inside a portal it is drawn without a visibility test.
    if (m_depthTest != int32_t(kSpecNormalDepthTest))
        m_projectedSize = SpecProjectedSize(GetSafeTransform());
    int firstAlpha = 0;
    int secondAlpha = 0;
    // The size has to be settled before this and the layout below, as both read it.
    PassAlphas(m_projectedSize, m_currentColours[3], &firstAlpha, &secondAlpha);
    // Laid out at draw time, from the creature's node positions as they are now; BuildQuads needs
    // the skips and sizes this leaves.
    UpdateParticles();

    bdPushRenderState(BDRENDERSTATE_FOG, 0, 0);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    // The overlapping quads test against the depth already drawn but write none, so they do not
    // cut each other off.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, uint32_t(m_depthTest), 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    const CECDefaultParticleSystem* const settings = fSettings();
    bdSetTexture(0, settings ? fClientTexture(settings->fTexture.client) : nullptr);

    // One array serves both passes: drawn once as built, then turned in place and drawn again.
    _TBPrimVertex vertices[SPECTRALEFFECT_VERTEX_COUNT];
    const uint8_t colour1[4] = {m_currentColours[0], m_currentColours[1], m_currentColours[2], uint8_t(firstAlpha)};
    const int count = BuildQuads(vertices, EffectCameraAxis(0), EffectCameraAxis(1), EffectCameraAxis(2), colour1);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, kSpecAlphaTestMode, uint32_t(kSpecAlphaTest / 2));
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    if (count)
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, vertices, count);
    // The additive pass: the mirrored rotation in colour 2.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetTexture(0, s_pAddTexture ? s_pAddTexture->fTexture : nullptr);
    const uint8_t colour2[4] = {m_currentColours[4], m_currentColours[5], m_currentColours[6], uint8_t(secondAlpha)};
    MirrorQuads(vertices, count, colour2);
    if (count)
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, vertices, count);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdPopRenderState(BDRENDERSTATE_FOG);
    // Sets the usual comparison again for whatever is drawn next, as m_depthTest may hold another
    // one.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, kSpecNormalDepthTest, 0);
    bdSetIdentityObjectMatrix();
    // Cleared after the layout has used it; a second draw before the next update shows the same
    // angles.
    m_updated = 0;
}

CFWorldNode* NodeFactory_CSpectralEffect() { return new ("File", 0, BALLOC_GAME) CSpectralEffect; }
