// A burst of light: spokes about the node, facing the camera. Rays are
// wedges (or kites) that shoot out over their life and are reborn, each at
// its own angle, width, length, spin, tilt and hue; a glow is a turning
// star-shaped disc whose points pulse. Colours run from the inner colour at
// the centre to the outer colour at the tips.
//
// As an explosion its rays all fire once and hold at half their growth; once
// every ray has begun, the burst implodes to the burst scale, explodes, and
// swells until the end scale, when it switches itself off. An owner (a boss
// dying) hears of each stage through the callback: explode started,
// exploded, finished.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECSuperNovaEffect;
class CEffectManager;

enum ESuperNovaCallbackReason : int32_t {
    SUPERNOVA_EXPLODESTARTED = 0,
    SUPERNOVA_EXPLODED = 1,
    SUPERNOVA_FINISHED = 2,
};

using TSuperNovaCallback = void (*)(void* user, ESuperNovaCallbackReason reason);

enum ESuperNovaType : int32_t {
    SUPERNOVA_RAYS = 0,
    SUPERNOVA_GLOW = 1,
};

struct SSpoke {
    float progress;      // 0 to 1 over its life
    float age;           // seconds since the spray time
    float delay;         // seconds before it starts
    float rate;          // 1 / lifetime
    float angle;         // radians; a glow spoke's offset
    float length;
    float huePhase;      // 0 to 1
    float tiltSin, tiltCos;
    uint8_t colour[3];   // from the hue table
    float hueSpeed;
    uint8_t flip;
    float spin;          // radians a second
    float width;         // radians
    float startExtent;
};

// Progress past which a ray's age counts, and the share of the effect's
// duration after which it fades.
extern float g_SUPER_NOVA_EFFECT_SPRAY_TIME;
extern float g_SUPER_NOVA_EFFECT_FADE_TIME;

class CSuperNovaEffect : public CFWorldNodeEffect {
public:
    // Updated and drawn in the foreground; full brightness and ray scale.
    CSuperNovaEffect();
    ~CSuperNovaEffect() override;
    // The effect's fix-up; on the first pass the class, the spokes and their colours.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The advanced node's; the spokes go on the last pass.
    void PreShutdown(int pass) override;
    // The first update initialises; later ones move the spokes, then the effect's Update.
    void Update() override;
    // The effect's; full brightness and scale, every spoke set up again, no explosion.
    void Reset() override;
    // The rays or the glow, facing the camera, once initialised.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Turns a burst not spread all round towards the node's forward direction on screen.
    void Initialise();
    // Every ray spoke anew, staggered or not, at a random progress past half when randomised.
    void InitialiseRaySpokes(int staggered, int randomise);
    // One ray anew: angle, spin, tilt, flip, extent, length, width, life, delay and hue.
    void InitialiseRaySpoke(int index, SSpoke* spoke, int staggered);
    // The ring's turn and speed, every glow spoke anew.
    void InitialiseGlowSpokes();
    // One glow point anew: its angle offset, length, life and hue.
    void InitialiseGlowSpoke(int index, SSpoke* spoke);
    // The fade, each ray's delay, growth, spin and hue, then the explosion's scales.
    void UpdateTypeRay();
    // The rays as one strip in the shared buffer; the explosion starts once all have begun.
    void RenderTypeRay();
    // The ring's turn, each point's pulse and hue, the alpha's fade.
    void UpdateTypeGlow();
    // The points as one closed strip about the centre in the shared buffer.
    void RenderTypeGlow();
    // Once: the burst at scale 1 starts imploding; reason 0.
    void StartExplode();
    // The implosion ends; reason 1.
    void Explode();

    static TBRenderStateBlock ms_RenderStateBlock_SuperNova;
    static constexpr uint32_t INITIALISED = 0x80000000u;

    uint32_t m_state = 0;
    float m_brightness = 1.0f;
    CECSuperNovaEffect* m_pClass = nullptr;
    int32_t m_type = SUPERNOVA_RAYS;
    SSpoke* m_pSpokes = nullptr;
    uint8_t m_spokeCount = 0;
    uint8_t m_innerColour[4] = {};
    uint8_t m_outerColour[4] = {};
    float m_centreAngle = 0.0f;
    float m_spinSpeed = 0.0f;
    int32_t m_vertexCount = 0;
    CEffectManager* m_pEffectManager = nullptr;
    float m_rayScale = 1.0f;
    int32_t m_exploding = 0;
    int32_t m_explodeStarted = 0;
    TSuperNovaCallback m_pCallback = nullptr;
    void* m_pCallbackData = nullptr;
    // The rays stop at half their growth: the class's flag, or set for an explosion.
    uint8_t m_holdAtHalf = 0;

private:
    // The class colours at the brightness, halved when textured.
    void SetColours(bool alphaOnly);
    // The spoke's colour from the hue table at its phase and progress.
    static void CycleHue(SSpoke* spoke);
    // The angle, spin direction, hue and life every spoke draws.
    float RandomSpin() const;
    void RandomHue(SSpoke* spoke, float u) const;
    // The transforms' scales, all three axes.
    void SetScale(float scale);
    float Scale() const;
};
