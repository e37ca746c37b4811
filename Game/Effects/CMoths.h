// A swarm of moths fluttering on a sphere about the node: each moth is a
// small sprite that wanders with random steering and plays the texture's
// animation from its own start frame. The sprites are written into a
// vertex buffer of the effect's and drawn in batches, one texture frame a
// batch. Until the texture has loaded the moths keep moving but nothing is
// drawn.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

struct _TBTexture;
struct _TBVertexBuffer;

// The sum of an animated texture's frame times in milliseconds; 0 for a texture without frames.
int TextureTime(_TBTexture* texture);

class CMoths : public CFWorldNodeEffect {
public:
    // One moth: its place on the sphere about the node, its velocity and frames.
    struct SMoth {
        float offset[4];
        float velocity[4];
        int32_t startFrame;
        int32_t frame;
    };
    // A run of moths drawn with one texture frame.
    struct SBatch {
        int32_t firstVertex;
        int32_t vertexCount;
        int32_t frame;
    };

    // Polled 0x90000000 without 0x08000000.
    CMoths();
    ~CMoths() override;
    // First pass: the moths on their sphere, the vertex buffer, the bounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Last pass: the moths, the batches and the buffer go.
    void PreShutdown(int pass) override;
    // Waits for the texture, then steers the moths and steps their frames.
    void Update() override;
    // The moths as sprites, batch by batch.
    void Render_Midground(TFRoomViewInfo* view) override;

    // Takes the texture of the frames and animation length (seconds): start frames and batches.
    void MakeReady(_TBTexture* texture, int frames, float length);
    // The frame the animation has reached at the running time; 0 with fewer
    // than two frames or an animation of no length.
    static int FrameOffset(float time, int frames, float length);

    _TBTexture* m_pTexture = nullptr;
    SMoth* m_pMoths = nullptr;
    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    SBatch* m_pBatches = nullptr;
    int32_t m_batchCount = 0;   // of the last draw
    float m_radius = 0.0f;
    float m_size = 0.0f;
    float m_time = 0.0f;
    float m_length = 0.0f;
    int32_t m_count = 0;
    int32_t m_frameCount = 1;
    int32_t m_ready = 0;

private:
    // Frees the moths, the batches and the buffer.
    void Free();
};
