// The glowing body of a spectral creature: a particle-system node whose 65
// particles are laid along 23 bone sections of the creature's skeleton each
// frame and drawn as camera-facing rotating quads in two passes.
//
//   creature's 25 node positions --UpdateParticles--> particles (position,
//   size, rotation) + skip counts --Render_Foreground--> pass 1 quads
//   (textured, alpha-tested, colour 1) and pass 2 quads (additive, the
//   mirrored rotation, colour 2)
//
// Each section owns a run of particles; a section short on screen uses only
// some of them (none when shorter than the minimum) and the first particle
// it leaves unused holds the count to skip, so the draw jumps over whole runs
// without the array being compacted. As the creature gets small on screen
// its alpha fades in over a range of sizes before it is not drawn at all.
//
// The particle system's own simulation does not run: only the effect's timed
// life and the particles' rotation advance. A node whose preset does not give
// exactly 65 particles is reported at load and never laid out or drawn.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

class CBaseWorld;
class CFFrustum;
class CFTextureResource;
class CFWorldNode;
class CSpectralHunter;

// Below this projected size (on-screen size of one world unit) the effect is not drawn.
extern float SPECTRALEFFECT_MIN_UNIT_SIZE_ON_SCREEN;
// Projected sizes from the minimum to minimum + this fade the alpha in.
extern float SPECTRALEFFECT_FADE_UNIT_SIZE_RANGE;
// A section whose on-screen length is below this gets no particles.
extern float SPECTRALEFFECT_SECTION_MIN_SIZE_ON_SCREEN;
// At this on-screen length or more a section gets all its particles.
extern float SPECTRALEFFECT_SECTION_MAX_SIZE_ON_SCREEN;

constexpr int SPECTRALEFFECT_NODE_COUNT = 25;
constexpr int SPECTRALEFFECT_SECTION_COUNT = 23;
constexpr int SPECTRALEFFECT_PARTICLE_COUNT = 65;
constexpr int SPECTRALEFFECT_VERTEX_COUNT = 4 * SPECTRALEFFECT_PARTICLE_COUNT;
// The colour sets: colour 1 red, green, blue, alpha; colour 2 red, green, blue.
constexpr int SPECTRALEFFECT_COLOUR_BYTES = 7;
// Box half-size and radius of the body's bounds, also given to its creature.
constexpr float SPECTRALEFFECT_BOUNDS = 71.25f;
constexpr float SPECTRALEFFECT_RADIUS = 95.0f;

// One bone section: its particles run from the start node to the end node.
struct TSpectralEffectSectionData {
    uint32_t startNode;
    uint32_t endNode;
    uint32_t particleCount;
    float length;
};

// The particle size at each body node, indexed like the creature's node names.
extern const float g_spectralEffectNodeSizes[SPECTRALEFFECT_NODE_COUNT];
// The sections in layout order; their particle counts add up to 65.
extern const TSpectralEffectSectionData g_spectralEffectSectionDataArray[SPECTRALEFFECT_SECTION_COUNT];

class CSpectralEffect : public CFWorldNodeParticleSystem {
public:
    // No parent, not updated, the normal depth test.
    CSpectralEffect();
    // Stops following its creature first.
    ~CSpectralEffect() override;
    // A class of its own with the rotation-speed settings, the particle
    // system's fix-up; on pass 1 the particles emitted once and parked.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particle system's; on the last pass the additive texture is released.
    void PreShutdown(int pass) override;
    // While it has a parent: marks the frame updated and runs the effect's timed life.
    void Update() override;
    // Every particle at the origin, the particle system's reset and one particle emitted.
    void Reset() override;
    // Lays out and draws both passes while the creature is drawn and colour 1's alpha is not 0.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Computes the projected size; 0 below the minimum, else the sphere's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // Follows the creature's nodes: the particles, skip counts, sizes and rotations of this frame.
    void UpdateParticles();
    // Makes the creature the parent, attached at its "root" node, and gives it the body's bounds.
    void SetParent(CSpectralHunter* creature);
    // Finds the colours node (its additive colours converted once) and makes
    // the additive texture for the world.
    static void GlobalInitAtLevelStart(CBaseWorld* world);
    // Forgets the colours node and releases the texture of a world that goes
    // (its last shutdown pass, or its deletion when it was never freed).
    static void WorldGone(CBaseWorld* world);

    // Lays the particles along the sections from the creature's node
    // positions, scaled by yScale; the first frame's size is the node size,
    // later ones 1.2 times it (0.8 times when calmBlue).
    void LayOutParticles(const TBVector* nodePositions, float yScale, bool calmBlue);
    // Pass 1's quads into out (at most 65): the used particles, each corner
    // with its pass-2 corner in the normal; the number of vertices written.
    int BuildQuads(_TBPrimVertex* out, const float* right, const float* up, const float* forward,
                   const uint8_t colour[4]) const;
    // Rewrites the quads for pass 2: each vertex at its particle plus the
    // stored mirrored corner, in the colour.
    static void MirrorQuads(_TBPrimVertex* vertices, int count, const uint8_t colour[4]);
    // The alpha of each pass at the projected size (a the current alpha).
    static void PassAlphas(float projectedSize, int a, int* first, int* second);
    // The creature's node while the body follows it; null once it is gone.
    CFWorldNodeAdvanced* ParentNode();
    // Whether the node's preset gives the particles the section table lays out.
    bool CanLayOut() const { return fParticleCount == SPECTRALEFFECT_PARTICLE_COUNT && fParticles; }

    // The world's "SpectralCreatureColours" node, or null.
    static CFWorldNode* s_pColours;
    // "t_spectraleffect_texture_64" of "s1_world", the additive pass's texture.
    static CFTextureResource* s_pAddTexture;
    // The worlds the two belong to.
    static CBaseWorld* s_pColoursWorld;
    static CBaseWorld* s_pAddTextureWorld;

    CSpectralHunter* m_pParent;
    float m_projectedSize;   // 1 / (view scale x camera distance)
    int32_t m_updated;       // set by Update, cleared after each draw
    uint8_t m_baseColours[SPECTRALEFFECT_COLOUR_BYTES];
    uint8_t m_currentColours[SPECTRALEFFECT_COLOUR_BYTES];
    int32_t m_depthTest;     // render-state key 7: 3 normally, 1 inside a portal
    // Per particle: 0 draw it, n > 0 skip n particles from here, -1 unset.
    int32_t m_skip[SPECTRALEFFECT_PARTICLE_COUNT];
};
