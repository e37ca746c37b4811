/*
 * Runs a ring-shaped wall that widens around the node, hurts the current character where it
 * passes, and opens at barrier nodes of its sector. Reset sets the starting size and has BuildArcs
 * cut the ring into arcs, sorted by angle, from one barrier to the next. Update then widens the
 * ring, tests for damage, places the hum and sets the height; with two or more arcs it also trims
 * them beside barriers and fits their feet to the ground. Render_Foreground locks the effects
 * buffer, and the arcs write their layers into it as one triangle strip through the static vertex
 * pointer and counters.
 */
#include "Effects/CBlastWallEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CBlastWallEffect() { return new ("File", 0, BALLOC_GAME) CBlastWallEffect; }

// Set while Render_Foreground holds the effects buffer and null again afterwards; an arc asked to
// draw outside that time returns at once.
_TBPrimVertex* CBlastWallEffect::ms_verts = nullptr;
int32_t CBlastWallEffect::ms_numVertsUsed = 0;
int32_t CBlastWallEffect::ms_numVertsLeft = 0;

namespace {

constexpr float kWallTwoPi = 6.2831855f;
// Slightly short of 2 pi, because WallAngle would fold a full turn to 0 and leave the ring without
// a span.
constexpr float kWallFullRing = 6.2821856f;   // the span of the ring without barriers
constexpr float kWallBaseHeight = 200.0f;
constexpr float kWallRayHeight = 400.0f;
constexpr float kWallFootDrop = 10.0f;
constexpr float kWallSoundNear = 50.0f;
constexpr float kWallLoopFar = 50000.0f;
constexpr float kWallStartFar = 5000.0f;
constexpr unsigned kWallLoopFlags = 0xC8000000u;
constexpr unsigned kWallStartFlags = 0xC0000000u;
constexpr float kWallWibbleFade = 30.0f;   // sixtieths
constexpr EFEntityClassId kWallBarrierClass = FENTITYCLASSID_BLASTWALLBARRIER;

// The angle limited and brought into [0, 2 pi).
float WallAngle(float angle)
{
    angle = bmAngularLimit(angle);
    if (angle < 0.0f)
        angle += kWallTwoPi;
    // The sum can round up to 2 pi itself: -1e-9 plus 6.2831855 is 6.2831855 in float, which has
    // to become 0 to stay inside the range.
    return angle >= kWallTwoPi ? angle - kWallTwoPi : angle;
}

// The direction of the angle: (0, 0, -1) turned about Y.
void WallDirection(float angle, float out[4])
{
    // Angle 0 points to -Z and pi/2 to -X. BuildArcs and CheckDamage take atan2 of centre minus
    // point, which gives back this same angle, so the signs here and there must change together.
    out[0] = -std::sin(angle);
    out[1] = 0.0f;
    out[2] = -std::cos(angle);
    out[3] = 0.0f;
}

// The fractional part, of the sign of the value.
float WallFraction(float value) { return value - std::trunc(value); }

// One step of a shrink: the rate's share of the frame, never past what remains
// (an endless rate takes all of it).
float WallShrinkStep(float rate, float remaining, float dt)
{
    const float step = rate * dt;
    // An endless rate with dt 0 gives NaN; the comparison then fails and the whole remainder is
    // taken, as with any other dt.
    return step < remaining ? step : remaining;
}

// Moves a fade towards 1 and holds it there. An endless rate ends at 1 at once, even with dt 0,
// and a rate of 0 leaves the fade where it is.
float WallFadeStep(float fade, float rate, float dt)
{
    const float next = fade + rate * dt;
    return next < 1.0f ? next : 1.0f;
}

// The radius of the arc's barrier, from its class.
float BarrierRadius(const CBlastWallEffectArc& arc)
{
    // The arc of a ring without barriers has no barrier node, and a node's class may be of another
    // type; both give radius 0.
    const auto* barrier = arc.m_pBarrier ? dynamic_cast<CECBlastWallBarrier*>(arc.m_pBarrier->fEntityClass) : nullptr;
    return barrier ? barrier->fRadius : 0.0f;
}

}   // namespace

// ---------------------------------------------------------------------------
// Arcs

void CBlastWallEffectArc::Init()
{
    // Folding the difference handles arcs that cross angle 0: from 6.0 to 0.5 the difference is
    // -5.5 and the span 0.783.
    m_span = WallAngle(m_endAngle - m_startAngle);
    // A barrier at no real place (a broken level file) gives no real angle: its arc has no span.
    if (!std::isfinite(m_span)) {
        m_span = 0.0f;
        if (!std::isfinite(m_startAngle))
            m_startAngle = 0.0f;
    }
    // At least one section, since the step here and in Render divides by the count.
    m_sectionCount = std::max(1, int(int64_t(m_span * g_BLAST_WALL_EFFECT_SECTIONS_PER_RADIAN)));
    // Two vertices for each section edge plus one join at either end: 3 sections have 4 edges, so
    // 8 + 2 = 10.
    m_vertexCount = 2 * m_sectionCount + 4;
    const float step = m_span / float(m_sectionCount);
    // WallDirection writes Y as 0, so this also discards the ground offsets FollowGround stored in
    // the directions.
    for (int k = 0; k <= m_sectionCount; k++)
        WallDirection(m_startAngle + float(k) * step, m_directions[k]);
}

// Plans a cut of the given angle off the arc's start, spread over the time in seconds; ShrinkArcs
// carries it out. An angle of 0.2 over 0.5 s gives 0.4 radians and a fade of 2 per second.
void CBlastWallEffectArc::StartShrinkLeft(float angle, float time)
{
    // A time of 0 or less, or an endless one, shrinks at the next step with fade 1.
    const bool atOnce = !(time > 0.0f) || std::isinf(time);
    m_shrinkLeft = angle;
    m_shrinkLeftRate = atOnce ? INFINITY : angle / time;
    // A side that has already been cut keeps the fade it has reached; the flag is cleared when
    // BuildArcs makes the arcs anew.
    m_fadeLeftRate = m_shrinkingLeft ? 0.0f : atOnce ? INFINITY : 1.0f / time;
}

void CBlastWallEffectArc::StartShrinkRight(float angle, float time)
{
    // Testing for not greater than 0 lets a NaN time count as at once too.
    const bool atOnce = !(time > 0.0f) || std::isinf(time);
    m_shrinkRight = angle;
    m_shrinkRightRate = atOnce ? INFINITY : angle / time;
    m_fadeRightRate = m_shrinkingRight ? 0.0f : atOnce ? INFINITY : 1.0f / time;
}

// Moves the start angle forward and lays the sections out again over the shorter span, so their
// number can fall as the arc shrinks.
void CBlastWallEffectArc::ShrinkLeft(float delta)
{
    // A cut as wide as the arc empties it. Render, FollowGround and CheckDamage all take a vertex
    // count of 0 as nothing there.
    if (delta >= m_span) {
        m_vertexCount = m_sectionCount = 0;
        return;
    }
    m_startAngle = WallAngle(m_startAngle + delta);
    Init();
    m_shrinkingLeft = 1;
}

// The mirror of ShrinkLeft: the end angle moves back and the start stays.
void CBlastWallEffectArc::ShrinkRight(float delta)
{
    if (delta >= m_span) {
        m_vertexCount = m_sectionCount = 0;
        return;
    }
    m_endAngle = WallAngle(m_endAngle - delta);
    Init();
    m_shrinkingRight = 1;
}

// Appends one layer of the arc to the locked buffer. The caller must have checked that
// m_vertexCount vertices still fit, as nothing is tested here.
void CBlastWallEffectArc::Render(const uint8_t colour[4], float radius, float height, float su, float sv,
                                 float noiseTime) const
{
    if (m_vertexCount == 0 || !CBlastWallEffect::ms_verts)
        return;
    CMode_Game* const game = CMode_Game::Get();
    // Leaves one slot free for the leading join, which is filled once the first real vertex is
    // known.
    _TBPrimVertex* const first = CBlastWallEffect::ms_verts + CBlastWallEffect::ms_numVertsUsed + 1;
    _TBPrimVertex* out = first;
    const float tiling = std::min(g_BLAST_WALL_EFFECT_TILING_VALUE * radius, 4.0f);
    const float step = m_span / float(m_sectionCount);
    // When su is not above 0 the edges are taken from last to first while the angle still counts
    // up from the start, so texture and height noise lie mirrored along the arc.
    const bool forwards = su > 0.0f;
    float angle = m_startAngle;
    for (int i = 0; i <= m_sectionCount; i++, angle += step) {
        const int k = forwards ? i : m_sectionCount - i;
        const float* const direction = m_directions[k];
        // The sides that shrink away from a barrier fade down to a quarter.
        float share = 1.0f;
        // Touches just the outermost edge of a cut side, in height and foot alpha: fade 0 gives 1,
        // fade 0.5 gives 0.625 and fade 1 gives 0.25.
        if (k == 0 && m_shrinkingLeft)
            share = 0.25f * m_fadeLeft + 1.0f - m_fadeLeft;
        else if (k == m_sectionCount && m_shrinkingRight)
            share = 0.25f * m_fadeRight + 1.0f - m_fadeRight;
        const float h = height * share;
        const float u = su + angle * tiling;
        const float noise = game ? game->m_noise.Noise(angle * g_BLAST_WALL_EFFECT_HEIGHT_NOISE_ANG_MUL +
                                                       noiseTime * g_BLAST_WALL_EFFECT_HEIGHT_NOISE_TIME_MUL)
                                 : 0.0f;
        // A foot vertex, then a top vertex. The top has alpha 0, so the wall thins out upwards.
        for (int top = 0; top < 2; top++) {
            _TBPrimVertex& vertex = *out++;
            vertex = _TBPrimVertex{};
            vertex.position[0] = direction[0] * radius;
            // The direction's Y is the foot's height relative to the node, so the top rises with
            // the ground below it.
            vertex.position[1] = direction[1] + (top ? h + noise * h * g_BLAST_WALL_EFFECT_RANDOM_HEIGHT_FACTOR : 0.0f);
            vertex.position[2] = direction[2] * radius;
            std::memcpy(vertex.colour, colour, 3);
            vertex.colour[3] = top ? 0 : uint8_t(std::clamp(int(int64_t(float(colour[3]) * share)), 0, 255));
            vertex.u = u;
            vertex.v = top ? sv + 1.0f : sv;
        }
    }
    // Degenerate joins to the layers before and after.
    first[-1] = first[0];
    *out = out[-1];
    // The count includes both joins, so the next piece starts right after the trailing one. It is
    // even for any number of sections, which keeps the strip's winding the same from piece to
    // piece.
    CBlastWallEffect::ms_numVertsUsed += m_vertexCount;
    CBlastWallEffect::ms_numVertsLeft -= m_vertexCount;
}

// ---------------------------------------------------------------------------
// The wall

CBlastWallEffect::CBlastWallEffect()
    : m_pSoundTransform(new ("File", 0, BALLOC_GAME) CFTransform(0x40000000u))
{
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x08800000u;
    // Starts idle: Update does no more than the base class's work while that flag is set.
    fEffectFlags |= FEFFECT_IDLE | FEFFECT_LINGER;
    FP_CWibbleCoordData& across = m_wibble.m_coords[0];
    across.m_frequency = 2.0f;
    across.m_phaseSpeed = 0.8f;
    across.m_amplitude = 2.0f;
    FP_CWibbleCoordData& down = m_wibble.m_coords[1];
    down.m_frequency = 3.0f;
    down.m_phaseSpeed = 1.0f;
    down.m_amplitude = 5.0f;
    m_wibble.m_strength[3] = 64.0f;
    m_wibble.m_edgeWidth = 0.0f;
}

CBlastWallEffect::~CBlastWallEffect()
{
    // The loop sound was created on m_pSoundTransform, so it is stopped before the transform is
    // released.
    if (m_pLoopSound)
        m_pLoopSound->Stop();
    if (m_pSoundTransform)
        m_pSoundTransform->Release();
}

const CECBlastWallEffect* CBlastWallEffect::Settings() const
{
    // Null when the current class is missing or of another type, so callers test the result before
    // use.
    return dynamic_cast<CECBlastWallEffect*>(fCurrentClass);
}

void CBlastWallEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECBlastWallEffect* const settings = Settings();
    // The layer count and the hum are set up in the first fixup pass alone.
    if (pass != fFirstFixupPassNumber || !settings)
        return;
    m_layers = settings->fLayers;
    // Created just once, on a transform of its own that Update moves around the ring.
    if (!m_pLoopSound)
        m_pLoopSound = m_sound.CreateSoundPositional(bkStringCRC("s_laser wall_loop.wav", 0), 0, m_pSoundTransform,
                                                     kWallSoundNear, kWallLoopFar, 255, kWallLoopFlags, unsigned(-1));
}

void CBlastWallEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (m_pLoopSound)
        m_pLoopSound->Stop();
    // Cleared so that the destructor does not stop the sound a second time.
    m_pLoopSound = nullptr;
}

void CBlastWallEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    const CECBlastWallEffect* const settings = Settings();
    m_timer = 0.0f;
    m_baseAlpha = 127.0f;
    m_radius = settings ? settings->fResetRadius : 0.0f;
    m_speed = settings ? settings->fSpeed : 0.0f;
    m_height = 0.0f;
    m_baseHeight = kWallBaseHeight;
    // Building from the barrier nodes again also restores arcs that an earlier run had cut down or
    // emptied.
    BuildArcs();
}

// Collects the barriers of the sector, sorts them by angle and gives each one the arc that runs to
// the next. Without any barrier a single arc spans the whole ring.
void CBlastWallEffect::BuildArcs()
{
    m_arcCount = 0;
    if (!fTransform)
        return;
    const float* const centre = fTransform->fPosition;
    bool full = false;
    for (int type = 0; fSector && type < FWORLDNODETYPE_COUNT && !full; type++) {
        fSector->fWalkType(type, [&](CFWorldNode* node) {
            // The walk goes on after the array is full, so the flag makes the remaining nodes
            // return here; it also ends the loop over the types.
            if (full || !node->fEntityClass || !node->fEntityClass->HasClass(kWallBarrierClass) || !node->fTransform)
                return;
            if (m_arcCount == BLASTWALL_MAX_ARCS) {
                DebugMessage("Blast Wall Effect has too many barriers");
                full = true;
                return;
            }
            CBlastWallEffectArc& arc = m_arcs[m_arcCount++];
            arc = CBlastWallEffectArc{};
            arc.m_pBarrier = node;
            const float* const at = node->fTransform->fPosition;
            // A barrier on the +X side gives atan2(-x, 0) = -pi/2, folded to 4.712, and
            // WallDirection turns that back into +X.
            arc.m_angle = WallAngle(std::atan2(centre[0] - at[0], centre[2] - at[2]));
        });
    }
    for (int i = 0; i < m_arcCount; i++)
        m_drawOrder[i] = i;
    if (m_arcCount == 0) {
        CBlastWallEffectArc& arc = m_arcs[m_arcCount++];
        arc = CBlastWallEffectArc{};
        arc.m_startAngle = 0.0f;
        arc.m_endAngle = kWallFullRing;
        arc.Init();
        m_drawOrder[0] = 0;
        return;
    }
    // Strictly by angle; equal angles keep the order the walk found them in.
    std::stable_sort(m_arcs, m_arcs + m_arcCount, [](const CBlastWallEffectArc& a, const CBlastWallEffectArc& b) {
        // ShrinkArcs finds the arc on a barrier's other side by index, so the array has to stay in
        // this order.
        return a.m_angle < b.m_angle;
    });
    for (int i = 0; i < m_arcCount; i++) {
        CBlastWallEffectArc& arc = m_arcs[i];
        const CBlastWallEffectArc& next = m_arcs[(i + 1) % m_arcCount];
        float nextAngle = next.m_angle;
        // The last arc wraps round to the first barrier. From 6.0 to 0.5 the next angle becomes
        // 6.783, the mean 6.392 and the middle 0.108, instead of 3.25 on the far side.
        if (nextAngle < arc.m_angle)
            nextAngle += kWallTwoPi;
        arc.m_midAngle = WallAngle((arc.m_angle + nextAngle) * 0.5f);
        const float barrierRadius = BarrierRadius(arc);
        const float* const at = arc.m_pBarrier->fTransform->fPosition;
        const float dx = centre[0] - at[0], dy = centre[1] - at[1], dz = centre[2] - at[2];
        // The ring radius at which the wall touches the barrier's near edge.
        arc.m_clearance = std::sqrt(dx * dx + dy * dy + dz * dz) - barrierRadius;
        // Half the angle to clear for the barrier: radius 5 with clearance 100 gives about 0.05
        // radians. atan2 also accepts a clearance of 0.
        arc.m_halfAngle = std::atan2(barrierRadius, arc.m_clearance);
        arc.m_startAngle = arc.m_angle;
        arc.m_endAngle = next.m_angle;
        arc.Init();
    }
}

void CBlastWallEffect::Update()
{
    const CECBlastWallEffect* const settings = Settings();
    if ((fEffectFlags & FEFFECT_IDLE) || !settings || !fTransform) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const float* const centre = fTransform->fPosition;
    // Alternates between 0 and 1, so FollowGround casts rays for the even edges in one frame and
    // the odd ones in the next.
    m_groundParity ^= 1;
    // ShrinkArcs needs the radius from both before and after the step to see which barriers were
    // reached in this frame.
    const float oldRadius = m_radius;
    m_radius += m_speed * dt;
    m_timer += CFSystem::deltaT60ths;
    // A wall of no layers has no thickness: it draws and hurts nothing.
    m_layerSpacing = m_layers > 0 ? settings->fThickness / float(m_layers) : 0.0f;
    // Uses the previous frame's height, as the new one is set further down. At a steady 300 over
    // the base of 200, 5 layers step by 20 and are drawn at 300, 280, 260, 240 and 220. Below the
    // base the step is negative, so later layers stand taller.
    m_layerHeightStep = m_layers > 0 ? (m_height - m_baseHeight) / float(m_layers) : 0.0f;

    // Must follow the new radius and layer spacing, which together form the band that hurts.
    CheckDamage(CCharacterManager::CurrentCharacter());

    // The hum sits on the ring where it is nearest the camera.
    float toCamera[3] = {bViewInfo.position[0] - centre[0], 0.0f, bViewInfo.position[2] - centre[2]};
    const float across = std::sqrt(toCamera[0] * toCamera[0] + toCamera[2] * toCamera[2]);
    // With the camera straight above or below the centre there is no direction to follow, and the
    // hum stays at the centre.
    const float scale = across > 0.0f ? m_radius / across : 0.0f;
    m_pSoundTransform->SetPosition(centre[0] + toCamera[0] * scale, centre[1], centre[2] + toCamera[2] * scale);
    const float* const hum = m_pSoundTransform->fPosition;
    const float dx = bViewInfo.position[0] - hum[0], dy = bViewInfo.position[1] - hum[1],
                dz = bViewInfo.position[2] - hum[2];
    m_sound.SetPitch(m_pLoopSound, Pitch(std::sqrt(dx * dx + dy * dy + dz * dz)));
    m_baseAlpha = float(g_BLAST_WALL_EFFECT_ALPHA_THRESHOLD);

    // A rise time of 0 or less rises and sinks at once.
    const float riseTime = settings->fRiseTime;
    // Sinking subtracts from the present height, so a wall stopped halfway up sinks from there.
    // Rising is worked out from fEffectTimer and capped at fRise.
    if (fEffectFlags & FEFFECT_STOPPING) {
        m_height = riseTime > 0.0f ? m_height - settings->fRise * dt / riseTime : 0.0f;
        if (m_height <= 0.0f) {
            m_height = 0.0f;
            // Going idle once the height is 0 ends the wall's own updates.
            fEffectFlags |= FEFFECT_IDLE;
        }
    } else {
        m_height = riseTime > 0.0f ? std::min(settings->fRise * fEffectTimer / riseTime, settings->fRise)
                                   : settings->fRise;
    }
    // A single arc has no neighbour to draw back with and skips both calls, so its feet stay level
    // with the node.
    if (m_arcCount >= 2) {
        ShrinkArcs(oldRadius, dt);
        FollowGround();
    }
    CFWorldNodeEffect::Update();
}

float CBlastWallEffect::Pitch(float distance)
{
    const float f = distance / g_BLAST_WALL_EFFECT_MAX_PITCH_DIST;
    // Blends from the highest pitch at distance 0 to the lowest at the maximum distance; a quarter
    // of the way out it is 0.75 of the one plus 0.25 of the other. Farther away the lowest holds.
    const float pitch = g_BLAST_WALL_EFFECT_MAX_PITCH * (1.0f - f) + g_BLAST_WALL_EFFECT_MIN_PITCH * f;
    return std::max(pitch, g_BLAST_WALL_EFFECT_MIN_PITCH);
}

void CBlastWallEffect::ShrinkArcs(float oldRadius, float dt)
{
    for (int i = 0; i < m_arcCount; i++) {
        CBlastWallEffectArc& arc = m_arcs[i];
        CBlastWallEffectArc& previous = m_arcs[(i + m_arcCount - 1) % m_arcCount];
        // True in the one frame in which the growing radius passes the clearance, so a cut is not
        // started again on later frames.
        if (oldRadius < arc.m_clearance && m_radius >= arc.m_clearance) {
            // The wall reaches the barrier at the arc's start: both arcs meeting there draw back from it.
            const float time = BarrierRadius(arc) / m_speed;
            // The time is the barrier's radius over the wall's speed: radius 5 at speed 10 takes
            // 0.5 s, so the gap is fully open when the ring has moved on by one barrier radius.
            arc.StartShrinkLeft(arc.m_halfAngle, time);
            previous.StartShrinkRight(arc.m_halfAngle, time);
            // This arc's new cut takes its first step in the next call; a cut under way at its
            // other end waits for that frame too.
            continue;
        }
        if (arc.m_shrinkLeft > 0.0f) {
            const float step = WallShrinkStep(arc.m_shrinkLeftRate, arc.m_shrinkLeft, dt);
            arc.ShrinkLeft(step);
            // The last step equals the remainder, which therefore lands on exactly 0 and ends the
            // cut.
            arc.m_shrinkLeft -= step;
            arc.m_fadeLeft = WallFadeStep(arc.m_fadeLeft, arc.m_fadeLeftRate, dt);
        }
        if (arc.m_shrinkRight > 0.0f) {
            const float step = WallShrinkStep(arc.m_shrinkRightRate, arc.m_shrinkRight, dt);
            arc.ShrinkRight(step);
            arc.m_shrinkRight -= step;
            arc.m_fadeRight = WallFadeStep(arc.m_fadeRight, arc.m_fadeRightRate, dt);
        }
    }
}

// Casts a ray down at every second section edge and stores the ground's height, relative to the
// node, in the edge's direction, where Render reads it.
void CBlastWallEffect::FollowGround()
{
    CPropCharacter* const character = CCharacterManager::CurrentCharacter();
    _TBBody* const body = character ? character->GetMainBody() : nullptr;
    // The simulation is reached through the character's body; without one the feet keep their last
    // heights.
    if (!body || !body->simulation)
        return;
    const float* const centre = fTransform->fPosition;
    for (int a = 0; a < m_arcCount; a++) {
        CBlastWallEffectArc& arc = m_arcs[a];
        for (int k = m_groundParity; k <= arc.m_sectionCount && arc.m_vertexCount > 0; k += 2) {
            float* const direction = arc.m_directions[k];
            float start[4] = {centre[0] + direction[0] * m_radius, centre[1] + kWallRayHeight,
                              centre[2] + direction[2] * m_radius, 1.0f};
            // Starts 400 above the node and ends level with it, so ground below the node is out of
            // reach.
            float down[4] = {0.0f, -kWallRayHeight, 0.0f, 0.0f};
            // Cleared before each ray so that a miss does not reuse the height of the edge before;
            // a miss counts as ground at world height 0.
            m_groundHeight = 0.0f;
            bcSimulationCheckRayCollisions(body->simulation, start, down, 259, RayCollisionCallback, this, 8, 0, 8,
                                           nullptr, nullptr);
            // Ground at 120 under a node at 100 gives 120 - 10 - 100 = 10; the drop sinks the foot
            // a little into the ground.
            direction[1] = m_groundHeight - kWallFootDrop - centre[1];
        }
    }
}

int CBlastWallEffect::RayCollisionCallback(_TBSimulation*, _TBBody*, const float*, const float*, _TBCollision* hits,
                                           int count, void* user)
{
    auto* const wall = static_cast<CBlastWallEffect*>(user);
    // Hands the hit's height back through the wall, where FollowGround reads it straight after the
    // cast. If called more than once for a ray, the last call counts.
    if (wall && hits && count > 0)
        wall->m_groundHeight = hits[0].point[1];
    return 1;
}

// Hurts the character when it stands within the ring's band and inside an arc that is still there.
// Distance is measured on the ground plane, so the character's height plays no part.
void CBlastWallEffect::CheckDamage(CPropObjectBase* character)
{
    _TBBody* const body = character ? character->GetMainBody() : nullptr;
    if (!body || !fTransform || m_layers <= 0)
        return;
    const float* const centre = fTransform->fPosition;
    const float* const at = body->position;
    const float dx = centre[0] - at[0], dz = centre[2] - at[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    // Whole-number halving: 5 layers spaced 4 apart reach 2 * 4 = 8 to either side of the radius.
    const float half = float(m_layers / 2) * m_layerSpacing;
    if (d < m_radius - half || d > m_radius + half)
        return;
    const float angle = WallAngle(std::atan2(dx, dz));
    for (int i = 0; i < m_arcCount; i++) {
        const CBlastWallEffectArc& arc = m_arcs[i];
        if (arc.m_vertexCount == 0)
            continue;
        // An arc that crosses angle 0 ends at a smaller angle than it starts: from 6.0 to 0.5,
        // both 6.2 and 0.3 lie inside. The ends themselves are outside.
        const bool inside = arc.m_endAngle < arc.m_startAngle
                                ? angle > arc.m_startAngle || angle < arc.m_endAngle
                                : angle > arc.m_startAngle && angle < arc.m_endAngle;
        if (!inside)
            continue;
        SDamage damage{};
        damage.m_cause = DAMAGEDBY_SCRIPT;
        damage.m_amount = 1;
        std::memcpy(damage.m_position, centre, sizeof damage.m_position);
        damage.m_position[3] = 1.0f;
        damage.m_direction[1] = 1.0f;
        damage.m_direction[3] = 1.0f;
        // The source is a prop; the wall is an effect, so it names none.
        damage.m_pSource = nullptr;
        character->Damage(&damage);
        // One hit per call is enough, even if arcs should overlap.
        return;
    }
}

void CBlastWallEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECBlastWallEffect* const settings = Settings();
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const manager = game ? game->m_pEffectManager : nullptr;
    if (!settings || !fTransform || !manager || m_layers <= 0)
        return;
    float matrix[4][4];
    fTransform->GetMatrix(matrix);
    // The arcs write positions relative to the node; this matrix places them in the world.
    bdSetObjectMatrix(matrix);
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The node's block when it has one; else lighting and depth writes off, as every effect draws.
    frApplyEffectStates(this, BDBLEND_NORMAL);
    bdPushRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GEQUAL, g_BLAST_WALL_EFFECT_ALPHA_THRESHOLD);
    const float flicker =
        m_baseAlpha + game->m_noise.Noise(g_BLAST_WALL_EFFECT_NOISE_FREQ * 10.0f * m_timer) * g_BLAST_WALL_EFFECT_NOISE_AMP;
    // Replaces the value just pushed with a flickering threshold, so the wall's faint parts come
    // and go. The pops below undo it on both ways out.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GEQUAL, unsigned(std::clamp(int(int64_t(flicker)), 0, 127)));

    ms_verts = manager->LockEffectsBuffer3D(&ms_numVertsLeft);
    // Arcs place their vertices by this count from the start of the buffer, so it begins at 0 with
    // each lock.
    ms_numVertsUsed = 0;
    if (!ms_verts) {
        bdPopRenderState(BDRENDERSTATE_ALPHATEST);
        return;
    }
    // The nearest arcs first, in a list of their own: the arcs keep their angle order.
    const float* const centre = fTransform->fPosition;
    float distance[BLASTWALL_MAX_ARCS];
    for (int i = 0; i < m_arcCount; i++) {
        float direction[4];
        // The middle angle dates from BuildArcs and does not move when an arc is cut, which is
        // near enough for sorting.
        WallDirection(m_arcs[i].m_midAngle, direction);
        const float dx = centre[0] + direction[0] * m_radius - bViewInfo.position[0];
        const float dy = centre[1] - bViewInfo.position[1];
        const float dz = centre[2] + direction[2] * m_radius - bViewInfo.position[2];
        distance[i] = dx * dx + dy * dy + dz * dz;
        m_drawOrder[i] = i;
    }
    std::stable_sort(m_drawOrder, m_drawOrder + m_arcCount,
                     [&](int32_t a, int32_t b) { return distance[a] < distance[b]; });

    const float cx = bViewInfo.position[0] - centre[0], cz = bViewInfo.position[2] - centre[2];
    // Decides the layer order below: from inside the ring the outermost layer goes first, from
    // outside the innermost. On the camera's side of the ring, farther layers are thus drawn
    // before nearer ones.
    const bool inside = cx * cx + cz * cz < m_radius * m_radius;
    const float running = fEffectTimer;
    bool full = false;
    for (int o = 0; o < m_arcCount && !full; o++) {
        const CBlastWallEffectArc& arc = m_arcs[m_drawOrder[o]];
        int drawn = 0;
        for (int n = 0; n < m_layers; n++) {
            // Ends both loops when the next piece would not fit; what has been written so far is
            // still drawn.
            if (ms_numVertsLeft < arc.m_vertexCount) {
                full = true;
                break;
            }
            const int layer = inside ? m_layers - 1 - n : n;
            // With radius 100, 4 layers and spacing 2, layer 0 lies at 96 and layer 3 at 102.
            const float r = m_radius + (float(layer) - float(m_layers) * 0.5f) * m_layerSpacing;
            const float h = m_height - float(drawn) * m_layerHeightStep;
            // A small ring can put inner layers at or below radius 0. Skipped layers do not count
            // as drawn, so the next visible one takes their height.
            if (!(r > 0.0f) || h < 0.0f)
                continue;
            // Each layer scrolls at its own speed, 10 shares for layer 0 and 13 for layer 3;
            // keeping just the fraction stops the coordinate from growing with time.
            float su = WallFraction(running * g_BLAST_WALL_EFFECT_U_SPEED * float(layer + 10) +
                                    float(layer) * g_BLAST_WALL_EFFECT_U_OFFSET);
            // The sign also tells the arc's Render which way to run along the edges, so
            // neighbouring layers slide against each other.
            if (layer & 1)
                su = -su;
            const float sv =
                WallFraction(running * -g_BLAST_WALL_EFFECT_V_SPEED + float(layer) * g_BLAST_WALL_EFFECT_V_OFFSET);
            arc.Render(settings->fColour, r, h, su, sv, float(layer) * g_BLAST_WALL_EFFECT_HEIGHT_NOISE_OFFSET + m_timer);
            drawn++;
        }
    }
    // Reached even when nothing was written, because the locked buffer has to be given back.
    manager->UnlockAndDrawEffectsBuffer3D(ms_numVertsUsed, BDPRIMTYPE_TRIANGLESTRIP, 0);
    ms_verts = nullptr;
    bdPopRenderState(BDRENDERSTATE_ALPHATEST);
}

void CBlastWallEffect::EnableNode(int enable)
{
    CFWorldNodeEffect::EnableNode(enable);
    const CECBlastWallEffect* const settings = Settings();
    if (!settings)
        return;
    CMode_Game* const game = CMode_Game::Get();
    if (game && game->m_pWibble && settings->fWibble) {
        if (enable) {
            // The slot is kept so that the same wibble can be stopped later; a negative slot means
            // none is running.
            m_wibbleSlot = game->m_pWibble->StartWibble(-1.0f, kWallWibbleFade, 0.0f, &m_wibble, 0);
        } else if (m_wibbleSlot >= 0) {
            game->m_pWibble->StopWibble(m_wibbleSlot, kWallWibbleFade);
            m_wibbleSlot = -1;
        }
    }
    if (enable) {
        if (m_pLoopSound)
            m_pLoopSound->Start();
        if (fTransform)
            m_sound.PlaySoundPositional(bkStringCRC("s_laser_wall_start.wav", 0), fTransform->fPosition, kWallSoundNear,
                                        kWallStartFar, 255, kWallStartFlags);
    } else if (m_pLoopSound) {
        m_pLoopSound->Stop();
    }
    // The next transform is turned back as well when it is a separate one, so that both hold the
    // same orientation.
    if (settings->fResetRotation) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (fTransform)
            fTransform->SetOrientation(still);
        if (fNextTransform && fNextTransform != fTransform)
            fNextTransform->SetOrientation(still);
    }
}
