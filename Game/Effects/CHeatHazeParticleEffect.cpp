/*
 * Shimmers the air in a box by drawing camera-facing squares that show a capture of the screen
 * through slightly shifted texture coordinates. The first fix-up pass makes one vertex buffer and
 * a fixed pool of particles, then moves them from the free list to the active one. Update drifts
 * the active particles and wraps them round the box; Render_Foreground rebuilds the buffer from
 * them and draws it in one call. All the effects share one flag, so that only the first to draw
 * captures the screen. The last shutdown pass releases the particles and the buffer.
 */
#include "Effects/CHeatHazeParticleEffect.h"

#include <cmath>
#include <cstring>

#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeTrigger.h"

CFWorldNode* NodeFactory_CHeatHazeParticleEffect()
{
    return new ("File", 0, BALLOC_GAME) CHeatHazeParticleEffect;
}

// Shared by every heat haze: whichever draws while it is true takes the capture and clears it. It
// has to be true again before the next frame's first haze, or the squares go on showing the old
// capture.
bool CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;

namespace {

// The side of the screen capture the squares show.
constexpr int kHazeCaptureSize = 256;
// Every haze vertex's colour and alpha: the stage doubles them, so 128 shows the captured screen as it was
// (colour and alpha alike), where 127 would take one step of the frame's six-bit channels off it and the
// squares would stand out dark.
constexpr uint8_t kHazeGrey = 128;

// A draw of -1 to 1 from the shared generator.
float HazeRandSigned() { return float(bmRand()) * 6.103702e-05f - 1.0f; }

// How much of the warp a point at the fraction h of the box's height gets:
// rising to full at a third of the way up, then falling to half at the top.
float HeightProfile(float h) { return h < 0.3333333f ? 3.0f * h : 1.5f * (1.0f - h); }

// Keeps a warped coordinate on the capture, so a square near the screen's edge repeats the edge
// instead of reading beyond it.
float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// The point at fraction (x across, y down) of the quad whose corners are
// top-left, bottom-left, top-right and bottom-right, in `n` components.
void QuadPoint(float* out, const float (*corners)[4], float x, float y, int n)
{
    // Blends along the top and bottom edges by x, then between the two results by y. If the top
    // edge runs from 0 to 4 and the bottom from 2 to 6, then x = 0.5 and y = 0.25 give 2 + (4 - 2)
    // * 0.25 = 2.5.
    for (int k = 0; k < n; k++) {
        const float top = corners[0][k] + (corners[2][k] - corners[0][k]) * x;
        const float bottom = corners[1][k] + (corners[3][k] - corners[1][k]) * x;
        out[k] = top + (bottom - top) * y;
    }
}

}   // namespace

CHeatHazeParticleEffect::CHeatHazeParticleEffect()
{
    fPollingFlags = (fPollingFlags & ~0x30000000u) | 0x88000000u;
}

CHeatHazeParticleEffect::~CHeatHazeParticleEffect()
{
    // PreShutdown may have released all this already; it leaves the lists and the buffer pointer
    // null, so running again does no harm.
    FreeList(m_pActive);
    FreeList(m_pFree);
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
}

// Each particle owns its warp array, so both go together. The head is taken by reference and ends
// up null, leaving a valid empty list.
void CHeatHazeParticleEffect::FreeList(TPARTICLE*& head)
{
    while (head) {
        TPARTICLE* const next = head->next;
        delete[] head->warp;
        delete head;
        head = next;
    }
}

// Gives the box's extents in its own space: a trigger box's own limits, or the node's bounds for
// another kind of node. The box must not be null, so callers check it first.
void CHeatHazeParticleEffect::BoxBounds(const CFWorldNode* box, float min[3], float max[3])
{
    const auto* const trigger = dynamic_cast<const CFWorldNodeTriggerBox*>(box);
    for (int axis = 0; axis < 3; axis++) {
        min[axis] = trigger ? trigger->boxMin[axis] : box->fBounds.min[axis];
        max[axis] = trigger ? trigger->boxMax[axis] : box->fBounds.max[axis];
    }
}

void CHeatHazeParticleEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECHeatHazeParticleEffect*>(fCurrentClass);
    // An existing buffer means the particles were made before; going on would leak it and lose the
    // lists.
    if (pass != fFirstFixupPassNumber || !settings || m_pVertexBuffer)
        return;
    // Minimum and maximum lie side by side for each axis, so SetupNewParticle finds them at 2 *
    // axis and 2 * axis + 1.
    const float ranges[6] = {settings->fSpeedMinX, settings->fSpeedMaxX, settings->fSpeedMinY,
                             settings->fSpeedMaxY, settings->fSpeedMinZ, settings->fSpeedMaxZ};
    std::memcpy(m_velocityRange, ranges, sizeof ranges);
    m_spriteSize = settings->fParticleSize;
    m_warpStrength = settings->fWarp;
    m_pBox = settings->fBox.node;
    m_columns = settings->fMeshColumns;
    m_rows = settings->fMeshRows;
    m_heightProfile = (settings->fBools & 0x80000000u) ? 1 : 0;
    m_rewarp = (settings->fBools & 0x40000000u) ? 1 : 0;
    // No particles, columns or rows: nothing to make.
    if (settings->fParticles < 1 || m_columns < 1 || m_rows < 1)
        return;
    // Each row of cells is a strip of 2 * (columns + 1) vertices plus one repeat at either end,
    // hence 2 * columns + 4. Ten particles of 8 by 8 cells need 10 * 20 * 8 = 1600, and one more
    // is added. Render_Foreground relies on the same formula.
    m_vertexCount = int(settings->fParticles) * (2 * m_columns + 4) * m_rows + 1;
    if (!bdVertexBufferCreate(&m_pVertexBuffer, m_vertexCount, BVERTTYPE_SINGLE, 4, 3) || !m_pVertexBuffer) {
        bkPrintf("CHeatHazeParticleEffect: could not create a vertex buffer of %d vertices\n", m_vertexCount);
        m_pVertexBuffer = nullptr;
        m_vertexCount = 0;
        return;
    }
    SetupLocalSpriteCoordinateArray();
    m_activeCount = 0;
    m_pActive = m_pFree = nullptr;
    // The warp is held per grid point, not per cell: 8 by 8 cells have 81 points with a u and a v
    // shift each.
    const int points = (m_columns + 1) * (m_rows + 1);
    for (int i = 0; i < settings->fParticles; i++) {
        auto* const particle = new ("File", 0, BALLOC_GAME) TPARTICLE{};
        float* const warp = particle ? new ("File", 0, BALLOC_GAME) float[2 * points]() : nullptr;
        // Running out of memory keeps the particles made so far; m_particleCount counts just
        // those.
        if (!warp) {
            bkPrintf("CHeatHazeParticleEffect: out of memory after %d particles\n", i);
            delete particle;
            break;
        }
        particle->warp = warp;
        particle->next = m_pFree;
        if (m_pFree)
            m_pFree->prev = particle;
        m_pFree = particle;
        m_particleCount++;
    }
    // Starts every particle at once. It stops at the first failure, so without a box or its
    // transform they all stay in the free list and nothing is drawn.
    while (m_activeCount < m_particleCount && SetupNewParticle()) {
    }
}

void CHeatHazeParticleEffect::SetupLocalSpriteCoordinateArray()
{
    // The order is top-left, bottom-left, top-right, bottom-right, as QuadPoint expects. A
    // particle size of 2 puts the corners at plus and minus 1 about the centre.
    const float h = m_spriteSize * 0.5f;
    const float corners[4][4] = {{-h, h, 0.0f, 1.0f}, {-h, -h, 0.0f, 1.0f}, {h, h, 0.0f, 1.0f}, {h, -h, 0.0f, 1.0f}};
    std::memcpy(m_corners, corners, sizeof corners);
}

CHeatHazeParticleEffect::TPARTICLE* CHeatHazeParticleEffect::GetNextFreeParticle()
{
    // Takes the head of the free list and makes it the head of the active one, mending the prev
    // links on both sides. Null means the pool is used up.
    TPARTICLE* const particle = m_pFree;
    if (!particle)
        return nullptr;
    m_pFree = particle->next;
    if (m_pFree)
        m_pFree->prev = nullptr;
    particle->prev = nullptr;
    particle->next = m_pActive;
    if (m_pActive)
        m_pActive->prev = particle;
    m_pActive = particle;
    m_activeCount++;
    return particle;
}

// Gives a free particle a random velocity, place and warp, and returns 1. The checks come before a
// particle is taken, so a return of 0 leaves both lists as they were.
int CHeatHazeParticleEffect::SetupNewParticle()
{
    if (!m_pFree || !m_pBox || !m_pBox->fTransform)
        return 0;
    TPARTICLE* const particle = GetNextFreeParticle();
    for (int axis = 0; axis < 3; axis++)
        particle->velocity[axis] =
            EffectRand01() * (m_velocityRange[2 * axis + 1] - m_velocityRange[2 * axis]) + m_velocityRange[2 * axis];
    particle->velocity[3] = 1.0f;
    float min[3], max[3];
    BoxBounds(m_pBox, min, max);
    TBMatrix orientation;
    m_pBox->fTransform->GetOrientationMatrix(orientation);
    // The offset reaches a whole box size either way from the transform's position, so a particle
    // can start outside; Update brings it back by one size. In a box from -5 to 5 a draw of 0.8
    // gives 8, which wraps to -2. The offset is turned with the box before the position is added.
    float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int axis = 0; axis < 3; axis++)
        offset[axis] = HazeRandSigned() * (max[axis] - min[axis]);
    bmMatMultiplyVector(orientation, offset);
    std::memcpy(particle->matrix, bIdentityMatrix, sizeof particle->matrix);
    for (int axis = 0; axis < 3; axis++)
        particle->matrix[3][axis] = m_pBox->fTransform->fPosition[axis] + offset[axis];
    // WarpInnerUVs writes inner points only, so this zeroing is what keeps the rim unshifted and
    // lets the square's edges match the screen behind.
    std::memset(particle->warp, 0, sizeof(float) * 2 * (m_columns + 1) * (m_rows + 1));
    WarpInnerUVs(particle);
    return 1;
}

void CHeatHazeParticleEffect::WarpInnerUVs(TPARTICLE* particle)
{
    // The column count sets both falloffs, so a grid of unequal counts is
    // warped by its columns' shape down the rows too. The half is a whole
    // number of cells, so that the falloff is the same from either side.
    const float half = float((m_columns + 1) / 2);
    // Shifts are strongest in the middle and die off with the cube of the distance falloff. With 8
    // columns half is 4: column 4 gets the full strength, column 2 gets 0.5 cubed, or 0.125, and
    // column 1 about 0.016. The rim is skipped, and old shifts are replaced, not added to.
    for (int j = 1; j < m_rows; j++) {
        for (int i = 1; i < m_columns; i++) {
            const float fx = 1.0f - std::fabs(half - float(i)) / half;
            const float fy = 1.0f - std::fabs(half - float(j)) / half;
            float* const pair = particle->warp + 2 * (j * (m_columns + 1) + i);
            pair[0] = HazeRandSigned() * fx * fx * fx * m_warpStrength;
            pair[1] = HazeRandSigned() * fy * fy * fy * m_warpStrength;
        }
    }
}

void CHeatHazeParticleEffect::Update()
{
    CFWorldNodeEffect::Update();
    // When the base update leaves the deleted flag set, nothing more is done with the node.
    if (CFWorldNodeEffect::deleted || !m_pBox || !m_pBox->fTransform)
        return;
    fPollingFlags = (fPollingFlags & ~0x01000000u) | (m_pBox->fPollingFlags & 0x00800000u);
    float min[3], max[3], size[3];
    BoxBounds(m_pBox, min, max);
    for (int axis = 0; axis < 3; axis++)
        size[axis] = max[axis] - min[axis];
    TBMatrix matrix, inverse;
    // Particles move in world space but wrap in the box's space, so both directions are needed;
    // this also keeps the wrap right for a turned or moving box.
    m_pBox->fTransform->GetMatrix(matrix);
    m_pBox->fTransform->GetInverseMatrix(inverse);
    const float dt = CFSystem::deltaTSeconds;
    for (TPARTICLE* particle = m_pActive; particle; particle = particle->next) {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int axis = 0; axis < 3; axis++)
            position[axis] = particle->matrix[3][axis] + particle->velocity[axis] * dt;
        bmMatMultiplyVector(inverse, position);
        // Leaving by one face brings the particle in at the opposite one: in a box from -5 to 5,
        // 5.2 becomes -4.8. At most one size is taken off per update, so a particle further out
        // needs several.
        for (int axis = 0; axis < 3; axis++) {
            if (position[axis] < min[axis])
                position[axis] += size[axis];
            else if (position[axis] > max[axis])
                position[axis] -= size[axis];
        }
        position[3] = 1.0f;
        bmMatMultiplyVector(matrix, position);
        for (int axis = 0; axis < 3; axis++)
            particle->matrix[3][axis] = position[axis];
        // New random shifts every update make the haze flicker; otherwise each particle keeps the
        // warp it started with.
        if (m_rewarp)
            WarpInnerUVs(particle);
    }
}

void CHeatHazeParticleEffect::Render_Foreground(TFRoomViewInfo* view)
{
    // The early returns here and below come before the projection mode is pushed, so they leave
    // nothing to pop.
    if (!m_pVertexBuffer || !m_pActive)
        return;
    auto* const start = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pVertexBuffer, 0));
    if (!start) {
        bkPrintf("CHeatHazeParticleEffect::Render_Foreground - could not lock the vertex buffer\n");
        return;
    }
    TBMatrix orientation;
    // Only the rotation is wanted, since each particle's position is added to its corners
    // separately. That is why the view matrix used as a stand-by has its translation cleared.
    if (fCurrentCamera && fCurrentCamera->fTransform) {
        fCurrentCamera->fTransform->GetOrientationMatrix(orientation);
    } else {
        std::memcpy(orientation, view ? view->cameraMatrix : bIdentityMatrix, sizeof orientation);
        orientation[3][0] = orientation[3][1] = orientation[3][2] = 0.0f;
    }
    float low = 0.0f, high = 0.0f;
    if (m_heightProfile && m_pBox && m_pBox->fTransform) {
        float min[3], max[3];
        BoxBounds(m_pBox, min, max);
        TBMatrix box;
        m_pBox->fTransform->GetMatrix(box);
        low = HUGE_VALF;
        high = -HUGE_VALF;
        // The bits of the number choose minimum or maximum for each axis, so 5 is maximum x,
        // minimum y, maximum z. All eight corners are turned into world space because a tilted
        // box's lowest and highest points can be any of them.
        for (int corner = 0; corner < 8; corner++) {
            float point[4] = {(corner & 1) ? max[0] : min[0], (corner & 2) ? max[1] : min[1],
                              (corner & 4) ? max[2] : min[2], 1.0f};
            bmMatMultiplyVector(box, point);
            low = std::fmin(low, point[1]);
            high = std::fmax(high, point[1]);
        }
    }
    const float height = high - low;
    bdPushProjectionMode(1);
    bdSetIdentityObjectMatrix();

    const int perParticle = (2 * m_columns + 4) * m_rows;
    const float width = float(bDisplayInfo.width), screenHeight = float(bDisplayInfo.height);
    _TBPrimVertex* vertex = start;
    for (TPARTICLE* particle = m_pActive; particle; particle = particle->next) {
        // Room for the whole square, so that the buffer never overflows.
        if (m_vertexCount - int(vertex - start) < perParticle)
            break;
        float world[4][4], projected[4][4];
        for (int k = 0; k < 4; k++) {
            float turned[4];
            std::memcpy(turned, m_corners[k], sizeof turned);
            bmMatMultiplyVector(orientation, turned);
            for (int axis = 0; axis < 3; axis++)
                world[k][axis] = turned[axis] + particle->matrix[3][axis];
            world[k][3] = 1.0f;
        }
        int andCodes = 0, orCodes = 0;
        bdProjectClipVertices(&projected[0][0], &world[0][0], 4, &andCodes, &orCodes);
        // A square with even one corner outside the view is dropped whole. It takes no room in the
        // buffer, so fewer vertices may be drawn than the buffer holds.
        if (orCodes)
            continue;
        float screen[4][4] = {};
        // Turns positions measured from the viewport's centre, y up, into fractions of the screen,
        // y down. On a 640-wide screen with its centre at 320, a projected x of -160 gives 0.25.
        for (int k = 0; k < 4; k++) {
            screen[k][0] = (projected[k][0] + bViewInfo.viewportCentreX) / width;
            screen[k][1] = (bViewInfo.viewportCentreY - projected[k][1]) / screenHeight;
        }
        for (int r = 0; r < m_rows; r++) {
            // Sets a slot aside for the repeat of the strip's first vertex, which is known only
            // once the row is written. With 8 columns a row comes to 1 + 18 + 1 = 20 vertices, and
            // the repeats turn the jumps between rows and squares into triangles of no area.
            _TBPrimVertex* const stripStart = vertex++;
            for (int c = 0; c <= m_columns; c++) {
                for (int row = r; row <= r + 1; row++) {
                    const float x = float(c) / float(m_columns), y = float(row) / float(m_rows);
                    QuadPoint(vertex->position, world, x, y, 3);
                    float uv[2];
                    QuadPoint(uv, screen, x, y, 2);
                    const float* const pair = particle->warp + 2 * (row * (m_columns + 1) + c);
                    // The height is the vertex's own, so the warp varies within one square.
                    // Halfway up the box the scale is 0.75 and at the very top 0; a box of no
                    // height gives 0 and so no warp.
                    float scale = 1.0f;
                    if (m_heightProfile)
                        scale = HeightProfile(height > 0.0f ? (vertex->position[1] - low) / height : 0.0f);
                    vertex->u = Clamp01(uv[0] + pair[0] * scale);
                    vertex->v = Clamp01(uv[1] + pair[1] * scale);
                    vertex->normal[0] = vertex->normal[1] = vertex->normal[2] = 0.0f;
                    for (uint8_t& channel : vertex->colour)
                        channel = kHazeGrey;
                    vertex++;
                }
            }
            // The strips join by repeating their first and last vertices.
            *stripStart = stripStart[1];
            *vertex = vertex[-1];
            vertex++;
        }
    }
    // The buffer has to be unlocked before it is drawn, and also when every square was dropped.
    bdVertexBufferUnlock(m_pVertexBuffer);
    const int written = int(vertex - start);
    if (written > 0) {
        // Later hazes reuse the first one's capture, so they show the screen as it was before any
        // haze and the cost of capturing is paid once.
        if (g_boFirstHeatHazeParticleThisFrame) {
            _TBScreenAsTextureInfo info{kHazeCaptureSize, kHazeCaptureSize, kHazeCaptureSize, kHazeCaptureSize,
                                        0.0f, 0.0f};
            bdSetScreenAsTexture(0, 3, &info);
            g_boFirstHeatHazeParticleThisFrame = false;
        } else if (bScreenRenderTarget) {
            // This frame's capture, whatever was drawn with since the first haze.
            bdSetRenderTargetAsTexture(bScreenRenderTarget, 0);
        }
        // Blending is off: the squares replace what is behind them with the captured picture, and
        // unshifted parts look the same as before.
        bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdPushRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
        bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pVertexBuffer, 0, written);
        for (const unsigned key :
             {BDRENDERSTATE_ALPHABLEND, BDRENDERSTATE_ZWRITE, BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_LIGHTING})
            bdPopRenderState(key);
    }
    // Outside the test above, because the mode was pushed whether or not anything was drawn.
    bdPopProjectionMode();
}

void CHeatHazeParticleEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    // Earlier passes leave the particles and buffer in place. Clearing the pointer afterwards
    // keeps the destructor from destroying the buffer twice and lets a later fix-up make
    // everything again.
    if (pass != fLastShutdownPassNumber)
        return;
    FreeList(m_pActive);
    FreeList(m_pFree);
    m_particleCount = 0;
    m_activeCount = 0;
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    m_pVertexBuffer = nullptr;
}
