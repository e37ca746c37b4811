// The hero's trail: the glowing tube that follows him while he rolls.
//
// Not a world node: its owner (the hero, the race's hero or rival) makes
// one, feeds it its position every frame with Update, draws it in its own
// render pass and switches it on with Activate and off by clearing the
// active flag. The trail keeps the owner's last 16 positions, newest first,
// each with a frame (direction of travel, side, up) carried along the path
// without flipping. Draw builds an additive tube of eight facets around the
// path in the trail's own vertex buffer, coloured from the head colour at
// the newest point to the tail colour at the oldest, and draws it as one
// triangle strip. Switched off, the trail goes on following for half a
// second while it fades out.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"

struct _TBVertexBuffer;

// The tube's radius.
constexpr float PARM_BALLTRAIL_RADIUS = 30.0f;

// One point of the trail and its frame.
struct SMunTrailPoint {
    TBVector position;   // w 1
    TBVector direction;  // of travel
    TBVector side;
    TBVector up;
};

class CMunTrail {
public:
    // Inactive at full fade, no points; point 0 seeded at the origin facing +z.
    CMunTrail();
    // Destroys the vertex buffer and frees the arrays.
    virtual ~CMunTrail();
    // Adds the position while active, and while fading out (the fade falls by 2 a second).
    virtual void Update(const float* position);
    // Draws the tube: with two points at least, while active or fading.
    virtual void Draw();

    // Active, no points, full fade.
    void Activate();
    // The colours at the newest and the oldest point (red, green, blue, alpha, 0 to 1).
    void SetHeadAndTailColours(const float* head, const float* tail);
    // Adds the position as the newest point; the oldest drops off once 16 are kept.
    void UpdateTrail(const float* position);

    // Additive blending, no depth writes, one-sided culling.
    static TBRenderStateBlock ms_RenderStateBlock_Trail;

    SMunTrailPoint* m_pPoints;
    int32_t m_maxPoints;
    int32_t m_segments;       // facets around the tube
    float m_radius;
    int32_t m_pointCount;
    _TBVertexBuffer* m_pVertexBuffer;
    float* m_pSinTable;       // sin of the facet angles, times the radius; segments + 1
    float* m_pCosTable;
    float m_invPointCount;
    float m_invSegments;
    float m_scroll[2];        // texture scroll, wrapped to [0, 1); nothing textures the tube
    float m_fade;
    int32_t m_active;
    float m_headColour[4];
    float m_tailColour[4];
};
