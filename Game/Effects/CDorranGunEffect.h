// The orange ghost's gun.
//
// CDorranGunBulletEffect is a shot in flight: two additive streaks trailing
// behind the node along its facing, a wide one and a narrow core. The shot
// grows to full length as it leaves and, once stopped, shrinks away before
// the effect idles (it lingers for that).
//
// CDorranGunMuzzleEffect is the flash at the barrel: two flash quads turning
// opposite ways and a core sprite that swell for the flash time, then two
// widening cones of blast that shrink and slide back along the barrel. The
// quads and cones live in a vertex buffer of the node, made on the first
// fix-up pass and destroyed on the last shutdown pass.
#pragma once
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECDorranGunBulletEffect;
class CECDorranGunMuzzleEffect;
struct _TBPrimVertex;
struct _TBVertexBuffer;

class CDorranGunBulletEffect : public CFWorldNodeEffect {
public:
    static constexpr float kFullLength = 100.0f;
    static constexpr float kGrowth = 500.0f;   // of the length per second, out and back

    // No length; lingers so the shot can shrink after a stop; the class block set.
    CDorranGunBulletEffect();
    ~CDorranGunBulletEffect() override;
    // Grows while flying, shrinks once stopped (then idles); the tail behind the node; then the effect's Update.
    void Update() override;
    // The two streaks from the node back to the tail, while there is a length.
    void Render_Foreground(TFRoomViewInfo* view) override;

    static TBRenderStateBlock ms_RenderStateBlock_Bullet;

    TBVector m_tail = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_length = 0.0f;

private:
    const CECDorranGunBulletEffect* Settings() const;
};

class CDorranGunMuzzleEffect : public CFWorldNodeEffect {
public:
    static constexpr int kVertices = 40;

    // No buffer yet; the second quad half a turn from the first; the class block set.
    CDorranGunMuzzleEffect();
    // Destroys the buffer when no shutdown pass did.
    ~CDorranGunMuzzleEffect() override;
    // The effect's; on the first pass the vertex buffer of the quads and cones.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's; on the last pass the vertex buffer goes.
    void PreShutdown(int pass) override;
    // The effect's, and the flash starts over: no time, no scale, the cones back at the barrel.
    void Reset() override;
    // The swelling, then the shrinking and sliding back (then idle); the quads turn; then the effect's Update.
    void Update() override;
    // The flash quads and core sprite while swelling; the cones always.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Writes the 40 vertices of the class's sizes and colours.
    static void FillVertices(const CECDorranGunMuzzleEffect& settings, _TBPrimVertex* vertices);

    static TBRenderStateBlock ms_RenderStateBlock_Muzzle;

    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    float m_spin1 = 0.0f;
    float m_spin2 = 3.1415927f;
    float m_scale = 0.0f;
    float m_timer = 0.0f;
    TBVector m_blastOffset = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    const CECDorranGunMuzzleEffect* Settings() const;
    void DestroyBuffer();
    // The node's frame (position and orientation) into m.
    void NodeFrame(TBMatrix m) const;
};
