// A piece of debris from the level's broken-parts manager: placed where a
// prop broke and thrown by BreakAway, it flies, fades out over the end of
// its life and is killed (hidden, disabled, out of its simulation, deleted
// when asked). Debris never survives a checkpoint restore. A piece without a
// body is placed but not thrown.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "bDisplay/bRenderState.h"

class CPropBrokenPart : public CPropObjectBase {
public:
    // No shadow (the ghost and made-real bits both set); culling and fog on in the foreground block.
    CPropBrokenPart();
    ~CPropBrokenPart() override;

    // The base fix-up; after the first pass the life, the fade, the throw direction and the collision words.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update; the life runs down, the actor fades, and at its end the piece is killed.
    void Update() override;
    // The source's hooks of a robotic grunt around the base draw.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The piece's block, then the base draw.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Reads nothing and kills the piece.
    void LoadNode(char** cursor) override;
    // Writes nothing; 1.
    int SaveNode(char** cursor) override;
    // Hidden and disabled.
    void NodeLoaded() override;

    // Throws the piece from the source at the speed, away from the origin (a point, or null).
    virtual void BreakAway(CFWorldNode* source, float (*origin)[4], float speed);
    // Whether the node deletes itself when its life ends.
    virtual void DeleteWhenDead(int remove);
    // Hidden, disabled, out of its simulation, deleted when asked.
    void KillOffObject();

    TBRenderStateBlock m_renderStateBlock;
    TBVector m_throwDirection = {0.0f, 1.0f, 0.0f, 1.0f};
    CFWorldNode* m_pSource = nullptr;
    float m_lifeLeft = 0.0f;
    float m_fadeTime = 0.0f;
    int32_t m_deleteWhenDead = 0;

private:
    // The piece's class, or null.
    const class CECBrokenPart* PartClass() const;
};
