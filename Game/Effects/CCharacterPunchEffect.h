// The trail of a punch: each update samples two nodes of the character's
// actor (the elbow and the fist, each with an optional offset turned with
// its node) in the character's own space, keeps the last samples in a ring
// and draws them as one fading textured strip through the effect manager's
// shared buffer, newest first. At fix-up it follows the current character;
// an enemy's attack hands it another with ChangeCharacter. It ends itself
// once its punch animation stops or its time is up.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECCharacterPunchEffect;
class CEffectManager;
class CFActorResource;
class CPropCharacter;
struct _TBTexture;
struct _TFNodeInstancePtr;

class CCharacterPunchEffect : public CFWorldNodeEffect {
public:
    // One trail edge: the actor node it follows and its offset there.
    struct SEdge {
        _TFNodeInstancePtr* node = nullptr;
        float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t hasOffset = 0;
    };

    // The ring of samples, each the two edges' positions.
    class CTrail {
    public:
        virtual ~CTrail();
        // Takes the game's effect manager; a ring of the capacity (none for 0) in the colour.
        void Create(int capacity, const uint8_t colour[4]);
        // Empties the ring and frees it.
        void Destroy();
        // A new head sample when advance is set (the ring keeps capacity - 1), else the head replaced.
        void Add(const float* a, const float* b, int advance);
        // The strip from the newest sample, fading to the oldest; nothing with fewer than two.
        void Render();

        float* m_pSamples = nullptr;   // eight floats a sample: edge A, then edge B
        int32_t m_capacity = 0;
        int32_t m_count = 0;
        int32_t m_head = 0;
        uint8_t m_colour[4] = {};
        _TBTexture* m_pTexture = nullptr;
        int32_t m_verticesNeeded = 0;
        CEffectManager* m_pEffectManager = nullptr;
    };

    // Polled 0x88800000 without 0x01000000; the punch render states.
    CCharacterPunchEffect();
    ~CCharacterPunchEffect() override;
    // The effect's; on the first pass the trail, the current character and the offsets.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's; the trail goes on the last pass.
    void PreShutdown(int pass) override;
    // Samples the edges, ends the effect with its punch, then the effect's Update.
    void Update() override;
    // The trail in the character's space.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Follows the character's actor from now on.
    void ChangeCharacter(CPropCharacter* character);

    static TBRenderStateBlock ms_RenderStateBlock_Punch;

    SEdge m_edgeA;   // the elbow
    SEdge m_edgeB;   // the fist
    CTrail m_trail;
    CPropCharacter* m_pCharacter = nullptr;
    CFActorResource* m_pActorResource = nullptr;
    float m_sampleCountdown = 0.0f;
    CECCharacterPunchEffect* m_pSettings = nullptr;
};
