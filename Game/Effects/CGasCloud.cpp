/*
 * Fills the trigger boxes under a node with drifting gas particles that hurt characters. Loading
 * turns the child trigger boxes into world-space zones, shares one particle array out among them
 * in neighbouring runs, then fills each zone to its target; the steps must keep that order,
 * because each reads what the one before wrote. An update moves the particles and recounts the
 * zones, and those counts decide whether an emitter's particle is accepted. Damage and drawing
 * read the same records, where a life of 0 or less means dead.
 */
#include "Effects/CGasCloud.h"

#include <cmath>
#include <cstring>

#include "Effects/GasDamage.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CGasCloud() { return new ("File", 0, BALLOC_GAME) CGasCloud; }

// Shared by all clouds, so each constructor sets it up again and each draw writes its own class's
// blend mode first.
TBRenderStateBlock CGasCloud::ms_RenderStateBlock_Cloud;

namespace {

constexpr float kGasFloatMax = 3.4028235e38f;
constexpr float kGasFaceBand = 50.0f;
constexpr float kGasBounce = 0.01f;
constexpr float kGasBandBrake = 0.025f;

// The particle's acceleration: the class's gravity, scaled so that bigger
// particles fall faster; a class whose size sum is 0 drops the size term.
void GasAccelerate(const CECGasCloud* settings, SGasParticle& particle, float size)
{
    // The sum is the top of the size range SpawnParticle draws from. With fValue12 at 10, fValue13
    // at 30 and a size of 20, the size term is 20 / 40 * 0.5 = 0.25, and a draw of 0.5 gives a
    // scale of 0.625 on all three axes.
    const float sum = settings->fValue12 + settings->fValue13;
    const float sizeTerm = sum != 0.0f ? size / sum * 0.5f : 0.0f;
    const float u = bmRandf();
    const float scale = sizeTerm + 0.25f + u * 0.25f;
    for (int axis = 0; axis < 3; axis++)
        particle.acceleration[axis] = settings->fAcceleration[axis] * scale;
}

}   // namespace

CGasCloud::CGasCloud()
    : m_pSettings(nullptr), m_pParticles(nullptr), m_particleCount(0), m_pZones(nullptr), m_zoneCount(0),
      m_damageCountdown(0.0f)
{
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x88800000u;
    for (int axis = 0; axis < 3; axis++) {
        m_boundsMin[axis] = kGasFloatMax;
        m_boundsMax[axis] = -kGasFloatMax;
    }
    bdInitRenderStateBlock(&ms_RenderStateBlock_Cloud);
    // Without depth writes, overlapping translucent sprites do not cut holes in one another.
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Cloud, BDRENDERSTATE_ZWRITE, 0, 0);
}

CGasCloud::~CGasCloud() { FreeRecords(); }

// Clearing the pointers and counts makes a repeated call harmless, since delete[] of null does
// nothing.
void CGasCloud::FreeRecords()
{
    delete[] m_pParticles;
    delete[] m_pZones;
    m_pParticles = nullptr;
    m_pZones = nullptr;
    m_particleCount = m_zoneCount = 0;
}

void CGasCloud::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    m_pSettings = dynamic_cast<CECGasCloud*>(fCurrentClass);
    if (!m_pSettings)
        return;
    FreeRecords();
    const float u = bmRandf();
    // Starting at a random part of the interval keeps clouds loaded together from all testing for
    // damage on the same frame.
    m_damageCountdown = u * m_pSettings->fDamageInterval;
    for (int axis = 0; axis < 3; axis++) {
        m_boundsMin[axis] = kGasFloatMax;
        m_boundsMax[axis] = -kGasFloatMax;
    }
    // A cloud without a trigger box has nowhere to hold gas: no records at all.
    if (!BuildZones())
        return;
    ShareParticles();
    SpawnInitialParticles();
}

bool CGasCloud::BuildZones()
{
    // The dynamic_cast confirms what the type tags claim, which is what makes the static_cast in
    // the second pass valid.
    auto isZone = [](const CFWorldNode* child) {
        return child->fType == FWORLDNODETYPE_TRIGGER && child->fSubType == FWORLDNODESUBTYPE_TRIGGERBOX &&
               dynamic_cast<const CFWorldNodeTriggerBox*>(child);
    };
    // The children form a ring from the first.
    auto next = [this](const CFWorldNode* child) {
        return child->fNextSibling == fFirstChild ? nullptr : child->fNextSibling;
    };
    int count = 0;
    for (CFWorldNode* child = fFirstChild; child; child = next(child))
        count += isZone(child) ? 1 : 0;
    if (count == 0)
        return false;
    m_pZones = new ("File", 0, BALLOC_GAME) SGasZone[count]();
    m_zoneCount = count;
    int z = 0;
    for (CFWorldNode* child = fFirstChild; child; child = next(child)) {
        if (!isZone(child))
            continue;
        auto* box = static_cast<CFWorldNodeTriggerBox*>(child);
        SGasZone& zone = m_pZones[z++];
        zone.box = box;
        TBMatrix matrix;
        std::memcpy(matrix, bIdentityMatrix, sizeof matrix);
        if (box->fTransform)
            box->fTransform->GetMatrix(matrix);
        for (int axis = 0; axis < 3; axis++) {
            zone.boxMin[axis] = kGasFloatMax;
            zone.boxMax[axis] = -kGasFloatMax;
        }
        // Each bit of the corner number picks the low or high side of one axis: corner 5 is high
        // x, low y, high z. All eight are needed because the box may be turned: a square 100
        // across turned by 45 degrees needs about 141.
        for (int corner = 0; corner < 8; corner++) {
            TBVector point = {(corner & 1) ? box->boxMax[0] : box->boxMin[0],
                              (corner & 2) ? box->boxMax[1] : box->boxMin[1],
                              (corner & 4) ? box->boxMax[2] : box->boxMin[2], 1.0f};
            bmMatMultiplyVector(matrix, point);
            for (int axis = 0; axis < 3; axis++) {
                zone.boxMin[axis] = std::fmin(zone.boxMin[axis], point[axis]);
                zone.boxMax[axis] = std::fmax(zone.boxMax[axis], point[axis]);
            }
        }
        zone.boxMin[3] = zone.boxMax[3] = 1.0f;
        for (int axis = 0; axis < 3; axis++) {
            m_boundsMin[axis] = std::fmin(m_boundsMin[axis], zone.boxMin[axis]);
            m_boundsMax[axis] = std::fmax(m_boundsMax[axis], zone.boxMax[axis]);
        }
        std::memcpy(zone.gasMin, zone.boxMin, sizeof zone.gasMin);
        std::memcpy(zone.gasMax, zone.boxMax, sizeof zone.gasMax);
        zone.freeIndex = -1;
    }
    return true;
}

namespace {

// The whole part of a count worked out in floats, taken no further than most: 0 for none, a negative or a value
// that is not a number (a box or density far out of range must not ask for an integer it cannot be).
int WholeCount(float value, int most)
{
    if (!(value > 0.0f))
        return 0;
    return value >= float(most) ? most : int(value);
}

}   // namespace

// Cuts the array into runs from first up to but not including end. With 80 records and zones
// measuring 1000 and 600, the first gets 80 * 1000 / 1600 = 50 and the last the other 30, with
// whatever rounding down left over.
void CGasCloud::ShareParticles()
{
    float total = 0.0f;
    for (int z = 0; z < m_zoneCount; z++) {
        SGasZone& zone = m_pZones[z];
        zone.measure = std::fabs(zone.boxMax[0] - zone.boxMin[0]) + std::fabs(zone.boxMax[1] - zone.boxMin[1]) +
                       std::fabs(zone.boxMax[2] - zone.boxMin[2]);
        total += zone.measure;
    }
    int count = WholeCount(total * 0.01f * float(m_pSettings->fDensity), m_pSettings->fParticlesMax);
    if (count > m_pSettings->fParticlesMax)
        count = m_pSettings->fParticlesMax;
    // The minimum is applied last, so it wins if the class sets it above the maximum.
    if (count < m_pSettings->fParticlesMin)
        count = m_pSettings->fParticlesMin;
    if (count > 0) {
        m_pParticles = new ("File", 0, BALLOC_GAME) SGasParticle[count]();
        m_particleCount = count;
    }
    int first = 0;
    for (int z = 0; z < m_zoneCount; z++) {
        SGasZone& zone = m_pZones[z];
        zone.first = first;
        // Zones of no measure at all share nothing by measure: the last takes the rest.
        const float share = total > 0.0f ? float(m_particleCount) * zone.measure / total : 0.0f;
        int end = first + WholeCount(share, m_particleCount);
        if (z == m_zoneCount - 1 || end > m_particleCount)
            end = m_particleCount;
        zone.end = end;
        zone.shareCount = end - first;
        // Records past the target stay dead as spares for emitters: a share of 50 with fValue4 at
        // 0.5 fills 25 and leaves 25.
        zone.targetCount = int(int64_t(float(zone.shareCount) * m_pSettings->fValue4));
        zone.freeIndex = -1;
        // UpdateParticles indexes the zones by this number unchecked, so each record needs it even
        // while dead.
        for (int i = first; i < end; i++)
            m_pParticles[i].zone = z;
        first = end;
    }
}

void CGasCloud::SpawnInitialParticles()
{
    for (int z = 0; z < m_zoneCount; z++) {
        const SGasZone& zone = m_pZones[z];
        // The second test matters when fValue4 is above 1: the target then exceeds the share, and
        // spawning would run into the next zone's records.
        for (int k = 0; k < zone.targetCount && zone.first + k < zone.end; k++)
            SpawnParticle(zone.first + k);
    }
}

void CGasCloud::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        FreeRecords();
}

// The particles move before the damage test, so it sees this frame's positions. The countdown
// restarts from the full interval, so a long frame brings one test and not several.
void CGasCloud::Update()
{
    UpdateParticles();
    if (m_pSettings) {
        m_damageCountdown -= CFSystem::deltaTSeconds;
        if (m_damageCountdown <= 0.0f) {
            CheckForDamagingEntities();
            m_damageCountdown = m_pSettings->fDamageInterval;
        }
    }
    CFWorldNodeEffect::Update();
}

// Recounts live records and free slots from nothing on each call; SpawnParticle(TFParticle*)
// relies on those figures until the next one.
void CGasCloud::UpdateParticles()
{
    if (!m_pSettings || !m_zoneCount)
        return;
    const CECGasCloud* const s = m_pSettings;
    const float dt = CFSystem::deltaTSeconds;
    const float k = 1.0f - s->fDamping * dt;
    for (int z = 0; z < m_zoneCount; z++) {
        m_pZones[z].liveCount = 0;
        m_pZones[z].freeIndex = -1;
    }
    for (int i = 0; i < m_particleCount; i++) {
        SGasParticle& p = m_pParticles[i];
        SGasZone& zone = m_pZones[p.zone];
        if (p.life <= 0.0f) {
            // Each dead record overwrites the one before, so the last dead one in the zone is
            // offered to emitters.
            zone.freeIndex = i;
            continue;
        }
        // Counted before ageing, so a particle that dies in this step still counts as live until
        // the next update.
        zone.liveCount++;
        for (int axis = 0; axis < 3; axis++) {
            if (s->fAccelerating)
                p.velocity[axis] += p.acceleration[axis] * dt;
            p.velocity[axis] *= k;
            p.position[axis] += p.velocity[axis] * dt;
            float& at = p.position[axis];
            float& v = p.velocity[axis];
            // The upper face is tested first: in a box thinner than two bands the upper band wins.
            if (at > zone.boxMax[axis] - kGasFaceBand) {
                // With boxMax at 500, a particle at 510 moving at 200 is put back on 500 and
                // leaves at -2; one at 470 is inside the band and slows to 195. One moving away
                // from the face is left alone.
                if (at > zone.boxMax[axis]) {
                    at = zone.boxMax[axis];
                    if (v > 0.0f)
                        v = -v * kGasBounce;
                } else if (v > 0.0f) {
                    v = v - v * kGasBandBrake;
                }
            } else if (at < zone.boxMin[axis] + kGasFaceBand) {
                if (at < zone.boxMin[axis]) {
                    at = zone.boxMin[axis];
                    if (v < 0.0f)
                        v = -v * kGasBounce;
                } else if (v < 0.0f) {
                    v = v - v * kGasBandBrake;
                }
            }
            zone.gasMin[axis] = std::fmin(zone.gasMin[axis], at - p.size);
            zone.gasMax[axis] = std::fmax(zone.gasMax[axis], at + p.size);
        }
        p.spinAngle += p.spinRate * dt;
        p.life -= dt;
        p.size += p.growth * dt;
    }
    for (int z = 0; z < m_zoneCount; z++) {
        SGasZone& zone = m_pZones[z];
        for (int axis = 0; axis < 3; axis++) {
            // A particle near a face reaches past it by its size; clamping keeps later spawn
            // points inside the box.
            zone.gasMin[axis] = std::fmin(std::fmax(zone.gasMin[axis], zone.boxMin[axis]), zone.boxMax[axis]);
            zone.gasMax[axis] = std::fmin(std::fmax(zone.gasMax[axis], zone.boxMin[axis]), zone.boxMax[axis]);
        }
    }
    // With fValue23 at 0 dead particles are not replaced here, and refilling is left to emitters.
    if (!s->fValue23)
        return;
    for (int z = 0; z < m_zoneCount; z++) {
        const SGasZone& zone = m_pZones[z];
        if (zone.liveCount >= zone.targetCount)
            continue;
        for (int i = zone.first; i < zone.end; i++)
            if (m_pParticles[i].life <= 0.0f) {
                SpawnParticle(i);
                break;
            }
    }
}

void CGasCloud::SpawnParticle(int index)
{
    if (!m_pSettings || index < 0 || index >= m_particleCount)
        return;
    const CECGasCloud* const s = m_pSettings;
    const SGasZone& zone = m_pZones[m_pParticles[index].zone];
    TBVector position;
    for (int axis = 0; axis < 3; axis++) {
        const float u = bmRandf();
        position[axis] = zone.gasMin[axis] + u * (zone.gasMax[axis] - zone.gasMin[axis]);
    }
    position[3] = 1.0f;
    const float angleX = bmRandf() * BM_TWOPI;
    const float angleY = bmRandf() * BM_TWOPI;
    // A vector of length 1, so after the turn the speed alone sets how fast the particle goes:
    // fValue20 at 50, fValue21 at 20 and a draw of 0.5 give 60.
    const TBVector forward = {0.0f, 0.0f, -1.0f, 1.0f};
    TBVector velocity;
    bmVectorRotateXY(velocity, forward, angleX, angleY);
    const float speed = s->fValue20 + bmRandf() * s->fValue21;
    for (int axis = 0; axis < 3; axis++)
        velocity[axis] *= speed;
    velocity[3] = 1.0f;
    const float size = s->fValue12 + bmRandf() * s->fValue13;
    const float lifetime = s->fValue18 + bmRandf() * s->fValue19;
    SpawnParticle(index, position, velocity, size, 0.0f, lifetime);
}

void CGasCloud::SpawnParticle(int index, const float* position, const float* velocity, float size, float sizeChange,
                              float lifetime)
{
    if (!m_pSettings || index < 0 || index >= m_particleCount)
        return;
    const CECGasCloud* const s = m_pSettings;
    SGasParticle& p = m_pParticles[index];
    for (int axis = 0; axis < 3; axis++) {
        p.position[axis] = position[axis];
        p.velocity[axis] = velocity[axis];
    }
    p.position[3] = p.velocity[3] = 1.0f;
    p.life = p.lifetime = lifetime;
    p.spinAngle = bmRandf() * BM_TWOPI;
    const float spread = bmRandf() - 0.5f;
    p.spinRate = s->fSpin + spread * s->fSpinSpread;
    if (bmRandf() > 0.5f)
        p.spinRate = -p.spinRate;
    p.size = size;
    // A particle born without life does not grow (and is dead at once).
    p.growth = lifetime > 0.0f ? sizeChange / lifetime : 0.0f;
    if (s->fAccelerating)
        GasAccelerate(s, p, size);
}

// CGasEmitter::Feed kills its own particle on a 1, so 1 must be returned just when a record was
// filled.
int CGasCloud::SpawnParticle(TFParticle* particle)
{
    if (!m_pSettings || !particle)
        return 0;
    const CECGasCloud* const s = m_pSettings;
    SGasZone* zone = nullptr;
    // The first zone holding the point is the one used; where zones overlap, a later one is not
    // tried even if this one is full.
    for (int z = 0; z < m_zoneCount && !zone; z++) {
        SGasZone& candidate = m_pZones[z];
        bool inside = true;
        for (int axis = 0; axis < 3; axis++)
            inside = inside && candidate.boxMin[axis] <= particle->position[axis] &&
                     particle->position[axis] <= candidate.boxMax[axis];
        if (inside)
            zone = &candidate;
    }
    if (!zone || zone->liveCount >= zone->shareCount)
        return 0;
    // Raised even when no record is free this time; with fValue23 set, UpdateParticles then
    // respawns up to the higher target.
    if (zone->targetCount < zone->shareCount)
        zone->targetCount++;
    if (zone->freeIndex < 0)
        return 0;
    SGasParticle& p = m_pParticles[zone->freeIndex];
    // Clearing it limits a zone to one fed particle between updates and stops a second one
    // overwriting the first.
    zone->freeIndex = -1;
    const float speed = std::sqrt(particle->velocity[0] * particle->velocity[0] +
                                  particle->velocity[1] * particle->velocity[1] +
                                  particle->velocity[2] * particle->velocity[2]);
    for (int axis = 0; axis < 3; axis++) {
        p.position[axis] = particle->position[axis];
        const float direction = speed > 0.0f ? particle->velocity[axis] / speed : 0.0f;
        const float u = bmRandf();
        // Each axis is pushed by up to half the speed either way: 100 along x with a draw of 0.75
        // gives 125.
        p.velocity[axis] = (direction + u - 0.5f) * speed;
    }
    p.position[3] = p.velocity[3] = 1.0f;
    const float lifetime = s->fValue18 + bmRandf() * s->fValue19;
    p.life = p.lifetime = lifetime;
    p.spinAngle = particle->angle;
    const float spread = bmRandf() - 0.5f;
    p.spinRate = s->fSpin + spread * s->fSpinSpread;
    p.size = particle->size;
    const float targetSize = s->fValue12 + bmRandf() * s->fValue13;
    // The particle keeps the emitter's size at first and grows into the cloud's: from 10 to 30
    // over 4 seconds is 5 a second.
    p.growth = lifetime > 0.0f ? (targetSize - p.size) / lifetime : 0.0f;
    if (s->fAccelerating)
        GasAccelerate(s, p, targetSize);
    return 1;
}

void CGasCloud::CheckForDamagingEntities()
{
    if (!m_zoneCount)
        return;
    GasVisitCharacters(fRoom, m_boundsMin, m_boundsMax,
                       [this](CPropCharacter* character) { CheckForDamagingCharacter(character); });
}

void CGasCloud::CheckForDamagingCharacter(CPropCharacter* character)
{
    if (!character || !character->fTransform)
        return;
    const float* at = character->fTransform->fPosition;
    float low[3], high[3];
    GasCharacterBox(character, low, high);
    // A character standing across two zones with gas in both can be hurt twice in one test. The
    // zone's box is tested first to skip whole runs of particles.
    for (int z = 0; z < m_zoneCount; z++) {
        const SGasZone& zone = m_pZones[z];
        if (!GasBoxesMeet(low, high, zone.boxMin, zone.boxMax))
            continue;
        for (int i = zone.first; i < zone.end; i++) {
            const SGasParticle& p = m_pParticles[i];
            if (p.life <= 0.0f)
                continue;
            const float cubeMin[3] = {p.position[0] - p.size, p.position[1] - p.size, p.position[2] - p.size};
            const float cubeMax[3] = {p.position[0] + p.size, p.position[1] + p.size, p.position[2] + p.size};
            if (!GasBoxesMeet(cubeMin, cubeMax, low, high))
                continue;
            GasHurt(character, p.position, at, p.position);
            break;
        }
    }
}

// Once the lock succeeds each path has to reach UnlockAndDraw2DVertexBuffer, so the early returns
// come before that point and a cloud with nothing to show still draws 0 vertices.
void CGasCloud::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    if (!m_pSettings || !world || !m_particleCount)
        return;
    const CECGasCloud* const s = m_pSettings;
    _TBTexture* const texture = frEffectTexture(s->fTexture);
    bdSetIdentityObjectMatrix();
    int room = 0;
    auto* const out = static_cast<_TBPrimVertex2D*>(world->Lock2DVertexBuffer(&room, 0));
    if (!out)
        return;
    int written = 0;
    // Each sprite takes four vertices; when fewer are left the remaining particles are not drawn
    // this frame.
    for (int i = 0; i < m_particleCount && room - written >= 4; i++) {
        SGasParticle& p = m_pParticles[i];
        if (p.life <= 0.0f)
            continue;
        // 256 is full strength. With fValue15 at 2, a life of 0.5 gives 64, and a colour alpha of
        // 200 becomes 200 * 64 >> 8 = 50. The end of life is tested first, so it wins if the two
        // fades overlap. Neither divisor can be 0, because a live particle passes these tests just
        // when it is above 0.
        int f = 256;
        if (p.life < s->fValue15)
            f = int(int64_t(p.life * 256.0f / s->fValue15));
        else if (p.life + s->fValue14 > p.lifetime)
            f = int(int64_t((p.lifetime - p.life) * 256.0f / s->fValue14));
        const int alpha = (int(s->fColour[3]) * f) >> 8;
        if (bdDrawFlatSprite(p.position, p.size, p.size, p.spinAngle * BM_TWOPI, texture, 0, 0, s->fColour[0],
                             s->fColour[1], s->fColour[2], alpha, out + written, 0.0f))
            written += 4;
    }
    char tag[] = "2D Verts";
    if (written == 0) {
        world->UnlockAndDraw2DVertexBuffer(0, BDPRIMTYPE_QUADLIST, tag);
    } else {
        bdSetRenderStateBlockState(&ms_RenderStateBlock_Cloud, BDRENDERSTATE_BLENDMODE, s->fValue11, 0);
        bdSetRenderStateBlock(&ms_RenderStateBlock_Cloud);
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
        bdSetTexture(0, texture);
        world->UnlockAndDraw2DVertexBuffer(written, BDPRIMTYPE_QUADLIST, tag);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
