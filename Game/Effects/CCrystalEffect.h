// A spinning glass crystal, a double pyramid of eight faces, that bends a
// surrounding panorama through itself and reflects another.
//
// Each face turned to the eye shows the far side of the crystal as seen
// through it: every corner's ray from the eye is refracted into the glass at
// that face (Snell's law, through a table indexed by the quantised cosine),
// carried to its image on the face's plane, refracted out again at the far
// face it leaves by, and looks up the panorama in the exit direction, tinted
// by how head-on it leaves and how grazing it came in. A reflection pass
// lies over it. Small on screen the crystal is a flat translucent fill, the
// refraction fading in as it grows; tiny, it is culled.
//
// The six corners, eight faces, the refraction tables, the 24 vertices of a
// draw and the render record are class-wide: built once by GlobalInit from
// the crystal class's guide cylinder, shared by every crystal.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECCrystalEffect;
struct _TBVertexBuffer;

constexpr int CRYSTAL_CORNERS = 6;
constexpr int CRYSTAL_FACES = 8;
constexpr int CRYSTAL_VERTICES = 3 * CRYSTAL_FACES;
constexpr int CRYSTAL_NEAR_ENTRIES = 128;
constexpr int CRYSTAL_FAR_ENTRIES = 512;
constexpr float CRYSTAL_REFRACTIVE_INDEX = 1.51714f;
constexpr float CRYSTAL_AIR_INDEX = 1.000293f;
// Screen sizes (bounding radius over view depth): culled below the first,
// refraction at full strength from the second, flat fill below the third.
constexpr float CRYSTAL_CULL_SIZE = 0.020070316f;
constexpr float CRYSTAL_FULL_SIZE = 0.030746877f;
constexpr float CRYSTAL_FLAT_SIZE = 0.04f;

// A unit ray d meeting a surface of unit normal n at c = d . n leaves
// refracted along b (d + a n).
struct SCrystalEffectRefraction {
    float a, b;
};

struct SCrystalFace {
    int32_t corners[3];
    int32_t firstVertex;   // in the template vertex list
    float centroid[4];
    float normal[4];       // unit, outward
    float inward[4];       // the normal negated
};

struct SCrystalEffectRenderData {
    float eye[4];   // in crystal space
    struct Corner {
        float direction[4];   // unit, from the eye
        float image[4];       // where its refracted ray meets the face drawn
        float refracted[4];
        int32_t weight;       // 0-256: how head-on the ray entered
    } corners[CRYSTAL_CORNERS];
    struct Face {
        int32_t front;
        float direction[4];   // unit, from the eye to the centroid
    } faces[CRYSTAL_FACES];
    float uOffset;
    int32_t blend;   // 0-256: the refraction's strength
};

class CCrystalEffect : public CFWorldNodeEffect {
public:
    // The effect's; drawn in the foreground, not in the midground.
    CCrystalEffect();
    ~CCrystalEffect() override;
    // The effect's fix-up; on pass 0 a random spin, the guide cylinder's bounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Spins at 1.2 radians a second about y, then the effect's Update; follows the node.
    void Update() override;
    // The effect's; no screen size; the matrix at the node.
    void Reset() override;
    // Not visible below the cull size; else the advanced node's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The alpha mask, then the refraction or the flat fill, then the reflection.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The corners and faces from the guide cylinder, the bounds cover and the tables.
    static void GlobalInit();
    // Frees the bounds cover.
    static void GlobalShutdown();
    // Fills the table of count entries for the ratio of refractive indices.
    static void InitRefractionTable(SCrystalEffectRefraction* table, int count, float ratio);
    // Both tables for glass in air.
    static void ProcessRefractiveIndex();
    // The flat fill of the faces turned to the eye, for a crystal small on screen.
    void DrawTranslucency(SCrystalEffectRenderData* data);
    // Per face turned to the eye: its alpha mask, then the far faces refracted through it.
    void DrawRefraction(SCrystalEffectRenderData* data);
    // The reflected panorama over the faces turned to the eye.
    void DrawReflection(SCrystalEffectRenderData* data);

    static float ms_points[CRYSTAL_CORNERS][4];
    static SCrystalFace ms_faces[CRYSTAL_FACES];
    static _TBPrimVertex ms_templateVerts[CRYSTAL_VERTICES];   // the faces' corners, rewritten every draw
    static _TBPrimVertex ms_drawVerts[CRYSTAL_VERTICES];       // one pass's list
    static _TBVertexBuffer* ms_boundsCoverVB;
    static SCrystalEffectRefraction ms_nearSideRefractionTable[CRYSTAL_NEAR_ENTRIES];
    static SCrystalEffectRefraction ms_farSideRefractionTable[CRYSTAL_FAR_ENTRIES];
    static SCrystalEffectRenderData ms_renderData;

    TBMatrix m_matrix;
    float m_spin = 0.0f;
    float m_screenSize = 0.0f;
    int32_t m_translucent = 0;
    int32_t m_scaled = 0;
    float m_scale[3] = {1.0f, 1.0f, 1.0f};

private:
    CECCrystalEffect* Settings() const;
    // The rotation part of the matrix for the spin.
    void SetSpin();
    // The unit direction from the eye to every corner.
    static void CornerDirections(SCrystalEffectRenderData* data);
};
