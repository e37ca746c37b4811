// The blast wall: a ring of flickering energy that grows outward from the
// node, rising to its height, hurting the current character where it
// passes, and held back by barrier nodes (class BlastWallBarrier) of its
// sector. The barriers cut the ring into arcs, each running from one
// barrier's angle to the next's; when the ring's radius passes a barrier the
// two arcs that meet there shrink away from it over the time the wall takes
// to cross the barrier's radius, leaving a gap behind it.
//
// Angles are about Y from the -Z axis: angle a is the direction
// (-sin a, 0, -cos a). The arcs are kept in the order of their angles, which
// is how an arc finds its neighbours; drawing sorts a separate list of them
// by their distance from the camera. Each arc draws as concentric layers of
// noisy, scrolling, alpha-tested ribbons whose feet follow the ground,
// through the level world's shared vertex buffer as one triangle strip.
//
// A looping hum sits on the ring at the point nearest the camera, its pitch
// rising as the camera nears the wall; enabling plays a start sound and
// (with a game wibble object) shakes the screen.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Effects/FP_CWibbleEffect.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECBlastWallEffect;
class CFSoundResource;
class CPropCharacter;
class CPropObjectBase;
struct _TBBody;
struct _TBCollision;
struct _TBPrimVertex;
struct _TBSimulation;

constexpr int BLASTWALL_MAX_ARCS = 20;
constexpr int BLASTWALL_MAX_SECTIONS = 64;

constexpr float g_BLAST_WALL_EFFECT_SECTIONS_PER_RADIAN = 7.0f;
constexpr float g_BLAST_WALL_EFFECT_TILING_VALUE = 0.001f;
constexpr int g_BLAST_WALL_EFFECT_ALPHA_THRESHOLD = 16;
constexpr float g_BLAST_WALL_EFFECT_NOISE_FREQ = 0.002f;
constexpr float g_BLAST_WALL_EFFECT_NOISE_AMP = 60.0f;
constexpr float g_BLAST_WALL_EFFECT_U_SPEED = 0.08f;
constexpr float g_BLAST_WALL_EFFECT_U_OFFSET = 0.1f;
constexpr float g_BLAST_WALL_EFFECT_V_SPEED = 2.0f;
constexpr float g_BLAST_WALL_EFFECT_V_OFFSET = 0.2f;
constexpr float g_BLAST_WALL_EFFECT_RANDOM_HEIGHT_FACTOR = 0.8f;
constexpr float g_BLAST_WALL_EFFECT_HEIGHT_NOISE_ANG_MUL = 25.0f;
constexpr float g_BLAST_WALL_EFFECT_HEIGHT_NOISE_TIME_MUL = 0.1f;
constexpr float g_BLAST_WALL_EFFECT_HEIGHT_NOISE_OFFSET = 1.0f;
constexpr float g_BLAST_WALL_EFFECT_MAX_PITCH = 1.1f;
constexpr float g_BLAST_WALL_EFFECT_MIN_PITCH = 0.2f;
constexpr float g_BLAST_WALL_EFFECT_MAX_PITCH_DIST = 5000.0f;
constexpr int g_BLAST_WALL_EFFECT_ALTITUDE = 1;

// One stretch of wall between two barriers.
class CBlastWallEffectArc {
public:
    // Span, sections, vertex count and section directions from the start and end angles.
    void Init();
    // Begins taking the angle off the start side over the time; 0 or less (or endless) at the next step.
    void StartShrinkLeft(float angle, float time);
    // Begins taking the angle off the end side over the time.
    void StartShrinkRight(float angle, float time);
    // Takes delta off the start side; the arc is gone when delta reaches its span.
    void ShrinkLeft(float delta);
    // Takes delta off the end side.
    void ShrinkRight(float delta);
    // Writes one layer of the arc's ribbon (foot and top per section) into
    // the locked buffer, with a degenerate join before and after; nothing once gone.
    void Render(const uint8_t colour[4], float radius, float height, float su, float sv, float noiseTime) const;

    float m_angle = 0.0f;       // of its barrier about the centre
    float m_clearance = 0.0f;   // centre to barrier, less the barrier's radius
    float m_halfAngle = 0.0f;   // the barrier's, seen from the centre
    float m_span = 0.0f;
    float m_shrinkLeft = 0.0f, m_shrinkLeftRate = 0.0f;
    float m_shrinkRight = 0.0f, m_shrinkRightRate = 0.0f;
    float m_fadeLeft = 0.0f, m_fadeLeftRate = 0.0f;
    float m_fadeRight = 0.0f, m_fadeRightRate = 0.0f;
    float m_midAngle = 0.0f;
    float m_startAngle = 0.0f;
    float m_endAngle = 0.0f;
    CFWorldNode* m_pBarrier = nullptr;
    int32_t m_vertexCount = 0;   // 2 x sections + 4; 0 once shrunk away
    int32_t m_sectionCount = 0;
    float m_directions[BLASTWALL_MAX_SECTIONS][4] = {};   // x, z the unit direction; y the ground offset
    int32_t m_shrinkingLeft = 0;
    int32_t m_shrinkingRight = 0;
};

class CBlastWallEffect : public CFWorldNodeEffect {
public:
    // The effect's; polled 0x08800000, not 0x01000000; idle and lingering; no wibble slot.
    CBlastWallEffect();
    // The effect's; the looping sound stopped.
    ~CBlastWallEffect() override;
    // The effect's; on the first pass the layer count and the looping sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's; the looping sound let go.
    void PreShutdown(int pass) override;
    // Grows, hurts, hums, rises or sinks, shrinks at barriers and follows the ground; then the effect's Update.
    void Update() override;
    // The effect's; the wibble, the sounds and the level flag.
    void EnableNode(int enable) override;
    // The effect's; the wall back at its start radius and the arcs built from the sector's barriers.
    void Reset() override;
    // Every arc's layers, nearest arc first, as one strip.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Hurts the character when it stands in the wall's thickness inside an arc.
    void CheckDamage(CPropObjectBase* character);
    // The hit's height into the wall's ground height; ends the search.
    static int RayCollisionCallback(_TBSimulation* simulation, _TBBody* body, const float* start,
                                    const float* vector, _TBCollision* hits, int count, void* user);
    // The locked buffer of a draw: its start, the vertices written, the room left.
    static _TBPrimVertex* ms_verts;
    static int32_t ms_numVertsUsed;
    static int32_t ms_numVertsLeft;

    // The pitch of the hum with the camera at the distance from the wall.
    static float Pitch(float distance);

    CBlastWallEffectArc m_arcs[BLASTWALL_MAX_ARCS];
    int32_t m_arcCount = 0;
    float m_radius = 0.0f;
    float m_speed = 0.0f;
    float m_height = 0.0f;
    float m_baseHeight = 0.0f;
    float m_baseAlpha = 0.0f;
    float m_timer = 0.0f;   // sixtieths
    int32_t m_layers = 0;
    FP_CWibbleEffectData m_wibble;
    int32_t m_wibbleSlot = -1;
    float m_layerSpacing = 0.0f;
    float m_layerHeightStep = 0.0f;
    float m_groundHeight = 0.0f;
    int32_t m_groundParity = 0;
    // Where the hum sounds from; held by reference, so the hum keeps it while the world still holds the hum.
    CFTransform* m_pSoundTransform = nullptr;
    CSoundUser m_sound;
    CFSoundResource* m_pLoopSound = nullptr;
    // The arcs' places in m_arcs, nearest the camera first, as the last draw sorted them.
    int32_t m_drawOrder[BLASTWALL_MAX_ARCS] = {};

private:
    const CECBlastWallEffect* Settings() const;
    // The arcs from the barriers of the effect's sector, in the order of their angles.
    void BuildArcs();
    // Starts and advances the arcs' shrinking as the radius passes their barriers.
    void ShrinkArcs(float oldRadius, float dt);
    // Finds the ground under every other section of each arc.
    void FollowGround();
};
