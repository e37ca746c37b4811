// Heat haze: invisible camera-facing squares drift through a box, wrapping
// round at its sides, and each is drawn as a small grid that shows the
// screen behind it with its inner grid points jittered, so the picture
// wobbles where the squares are. The screen is captured once a frame, before
// the first haze square is drawn; the root game mode re-arms the capture
// before the worlds draw.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

struct _TBVertexBuffer;

class CHeatHazeParticleEffect : public CFWorldNodeEffect {
public:
    // One drifting square: its matrix (the translation row is its
    // position), its velocity (w 1), its warp pairs and its list links.
    struct TPARTICLE {
        TBMatrix matrix;
        float velocity[4];
        float* warp;   // (x, y) per grid point, (columns + 1) x (rows + 1)
        TPARTICLE* prev;
        TPARTICLE* next;
    };

    // Clears the node flags 0x30000000 and sets 0x88000000.
    CHeatHazeParticleEffect();
    // Frees what the last shutdown pass has not.
    ~CHeatHazeParticleEffect() override;
    // First pass: the class's values, the buffer and the particles, all started.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Last pass: the particles, their grids and the buffer go.
    void PreShutdown(int pass) override;
    // Moves the particles, wrapping them round the box; with the rewarp flag new warps.
    void Update() override;
    // The squares as warped grids of the captured screen.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Moves the head of the free list to the head of the active list; null when none is free.
    TPARTICLE* GetNextFreeParticle();
    // Starts a free particle somewhere in the box with a fresh velocity and
    // warp; 0 without a free particle or a box.
    int SetupNewParticle();
    // New random offsets for the particle's inner grid points; the border's stay 0.
    void WarpInnerUVs(TPARTICLE* particle);
    // The four corners of a square of the sprite size, centred on the origin.
    void SetupLocalSpriteCoordinateArray();

    // The box's local bounds: a trigger box's own, else the node's.
    static void BoxBounds(const CFWorldNode* box, float min[3], float max[3]);

    // True until the screen has been captured for the frame.
    static bool g_boFirstHeatHazeParticleThisFrame;

    float m_corners[4][4] = {};
    CFWorldNode* m_pBox = nullptr;
    TPARTICLE* m_pActive = nullptr;
    TPARTICLE* m_pFree = nullptr;
    int m_particleCount = 0;
    int m_activeCount = 0;
    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    int m_vertexCount = 0;
    float m_velocityRange[6] = {};   // x min, x max, y min, y max, z min, z max
    float m_spriteSize = 0.0f;
    float m_warpStrength = 0.0f;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    uint8_t m_heightProfile = 0;
    uint8_t m_rewarp = 0;

private:
    // Frees every particle of the list and its warp grid.
    static void FreeList(TPARTICLE*& head);
};
