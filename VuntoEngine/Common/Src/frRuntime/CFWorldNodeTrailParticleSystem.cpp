// The trail particle system: quads, and a screen streak from each particle
// back to a point that follows it with a lag.
#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/frRuntime.h"

namespace {

// Gives each live particle a second point that lags behind it, and draws a textured streak between
// the two. PostLoadFixup allocates the points, one for each particle and under the same index;
// Update moves them after the base class has moved the particles; Render_Foreground projects both
// ends and writes a screen-space quad into the world's 2D vertex buffer. The settings come from
// the node's current class, and without a trail class the node behaves as a plain particle system.
char FTRAIL_TAG[] = "2D Verts";
// A streak is drawn only while both its ends are within this screen margin.
constexpr float FTRAIL_SCREEN_MIN = -1000.0f;
constexpr float FTRAIL_SCREEN_MAX = 1500.0f;

// The trail class of the node's current class; null when it is another.
const CECDefaultTrailParticleSystem* fTrailSettings(CFEntityClass* settings)
{
    // The id is checked before the cast, as the current class may be of another type without the
    // trail fields.
    return settings && settings->fId == FENTITYCLASSID_DEFAULTTRAILPARTICLESYSTEM
               ? static_cast<const CECDefaultTrailParticleSystem*>(settings)
               : nullptr;
}

// Whether a projected end lies on the screen's margin and in the depth range.
bool fOnScreen(const float end[4])
{
    // A NaN coordinate fails these comparisons, so it counts as off the screen.
    return end[2] >= 0.0f && end[2] <= 1.0f && end[0] >= FTRAIL_SCREEN_MIN && end[0] <= FTRAIL_SCREEN_MAX &&
           end[1] >= FTRAIL_SCREEN_MIN && end[1] <= FTRAIL_SCREEN_MAX;
}

}   // namespace

CFWorldNodeTrailParticleSystem::CFWorldNodeTrailParticleSystem() : fTrailPoints(nullptr) {}

CFWorldNodeTrailParticleSystem::~CFWorldNodeTrailParticleSystem()
{
    if (fTrailPoints)
        bkHeapFree(fTrailPoints);
    fTrailPoints = nullptr;
}

void CFWorldNodeTrailParticleSystem::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeParticleSystem::PostLoadFixup(world, pass);
    // The points are made in pass 0, after the base class has run its own part of it; later passes
    // must not replace them.
    if (pass != 0)
        return;
    // Frees the array of an earlier fixup, so that running pass 0 again does not leak it.
    if (fTrailPoints)
        bkHeapFree(fTrailPoints);
    fTrailPoints = nullptr;
    if (fParticleCount > 0)
        fTrailPoints = static_cast<TBVector*>(
            bkHeapAlloc(unsigned(fParticleCount) * unsigned(sizeof(TBVector)), "File", 0, FALLOC_RUNTIME_HEAP));
    // Without its points the node keeps no particles, so that nothing reads past them.
    if (!fTrailPoints)
        fParticleCount = 0;
}

void CFWorldNodeTrailParticleSystem::Update()
{
    CFWorldNodeParticleSystem::Update();
    // The base update may have marked the node deleted, and then its particles are left alone.
    if (deleted)
        return;
    const CECDefaultTrailParticleSystem* const s = fTrailSettings(fCurrentClass);
    if (!s || !fTrailPoints)
        return;
    const float k = bmPow(s->fTrailFollow, CFSystem::deltaT60ths);
    for (int i = 0; i < fParticleCount; i++) {
        TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f)
            continue;
        float* const trail = fTrailPoints[i];
        // A new particle's point starts on the particle itself. The array is not filled when
        // allocated and a slot may hold an earlier particle's point, so without this the streak
        // would stretch from an unrelated place.
        if (particle.isNew) {
            std::memcpy(trail, particle.position, sizeof(TBVector));
            particle.isNew = 0;
            continue;
        }
        // k is the share of the particle's position taken in this step: with k = 0.25, a point at
        // 10 and a particle at 20 give 12.5. At k = 1 the point sits on the particle.
        for (int axis = 0; axis < 3; axis++)
            trail[axis] = trail[axis] * (1.0f - k) + particle.position[axis] * k;
    }
}

void CFWorldNodeTrailParticleSystem::Render_Foreground(TFRoomViewInfo* view)
{
    CFWorldNodeParticleSystem::Render_Foreground(view);
    const CECDefaultTrailParticleSystem* const s = fTrailSettings(fCurrentClass);
    CFMode_World* const world = fGetWorld();
    if (!s || !world || !fTrailPoints || !feSystem)
        return;
    bdSetTexture(0, fClientTexture(s->fStreakTexture.client));
    int room = 0;
    auto* const out = static_cast<_TBPrimVertex2D*>(world->Lock2DVertexBuffer(&room, 0));
    if (!out)
        return;
    float start[4];
    float end[4];
    for (int channel = 0; channel < 4; channel++) {
        start[channel] = float(s->fStartColour[channel]);
        end[channel] = float(s->fEndColour[channel]);
    }
    // Both the projection of the ends and the width conversion below are done in perspective mode.
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    const float halfWidth = float(feSystem->fDisplayWidth) / 2.0f;
    const float halfHeight = float(feSystem->fDisplayHeight) / 2.0f;
    int written = 0;
    // Stops while a whole quad still fits: room for 10 vertices takes two streaks, not a part of a
    // third.
    for (int i = 0; i < fParticleCount && room - written >= 4; i++) {
        const TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f)
            continue;
        TBVector points[2];
        std::memcpy(points[0], particle.position, sizeof(TBVector));
        std::memcpy(points[1], fTrailPoints[i], sizeof(TBVector));
        // The fourth component is set to 1 so that both are projected as positions; the stored
        // points are not touched, as these are copies.
        points[0][3] = points[1][3] = 1.0f;
        float screen[2][4];
        bdProjectVertices(screen[0], points[0], 2);
        for (float* at : screen) {
            // Moves the origin from the screen's centre to its top left and turns y downwards: on
            // a 640 by 480 display, (0, 100) becomes (320, 140).
            at[0] += halfWidth;
            at[1] = halfHeight - at[1];
        }
        if (!fOnScreen(screen[0]) || !fOnScreen(screen[1]))
            continue;
        float dx = screen[1][0] - screen[0][0];
        float dy = screen[1][1] - screen[0][1];
        const float length = std::sqrt(dx * dx + dy * dy);
        // A streak of no length has no direction: it is drawn as a line of nothing.
        dx = length > 0.0f ? dx / length : 0.0f;
        dy = length > 0.0f ? dy / length : 0.0f;
        float ox = 0.0f;
        float oy = 0.0f;
        // (dy, -dx) is the streak's direction turned by a right angle, scaled to half the width.
        // It is converted to screen size at the particle's position and used at both ends, so the
        // streak does not taper towards its far point.
        bdWorldToScreenSizeXY(particle.position, dy * s->fStreakWidth * 0.5f, -dx * s->fStreakWidth * 0.5f, &ox, &oy);
        uint8_t colour[4];
        fParticleColour(particle, start, end, s->fFadeInTime, s->fFadeOutTime, colour);
        const float side[4] = {1.0f, 1.0f, -1.0f, -1.0f};
        const float uv[4][2] = {{1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}};
        for (int c = 0; c < 4; c++) {
            // Even corners lie at the particle and odd ones at the lagging point, while the side
            // flips after two. So v runs from 0 at the particle to 1 at the tail, and u runs
            // across the width.
            const float* const at = screen[c % 2];
            _TBPrimVertex2D& vertex = out[written++];
            vertex.position[0] = at[0] + side[c] * ox;
            vertex.position[1] = at[1] + side[c] * oy;
            vertex.position[2] = -at[2];
            std::memcpy(vertex.colour, colour, sizeof colour);
            vertex.u = uv[c][0];
            vertex.v = uv[c][1];
        }
    }
    // The vertices are already in screen coordinates, so the projection is switched before they
    // are drawn.
    if (written)
        bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    // Called even when nothing was written, because the buffer locked above still has to be
    // unlocked.
    world->UnlockAndDraw2DVertexBuffer(written, BDPRIMTYPE_QUADLIST, FTRAIL_TAG);
}
