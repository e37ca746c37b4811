// Solid scenery: a simulated prop that reports contacts and collisions, is
// carried along by a simulated prop it hangs under, can show one chosen
// frame of its actor instead of animating (the segment that starts first,
// at the frame a checkpoint kept), and dims its lights while a boss is
// present. A scenic prop without a body loads and draws, and is named in a
// debug message: the steps that need a body are skipped.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "feCore/CFResourceClient.h"

struct _TBActor;
struct _TBActorAnimSegment;

// The boss dims the lights of scenic props to this share (of 256).
constexpr int g_BOSS_SCENIC_LIGHT_FADE = 48;

class CPropScenic : public CPropObjectBase {
public:
    // Contacts and collisions reported.
    CPropScenic();
    ~CPropScenic() override;

    // The base fix-up; on the first pass the body, the callbacks and the collision words (see the source).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; then a body under a simulated prop takes over the parent's motion.
    void PostUpdate() override;
    // Unlit or boss-dimmed, the base's draw, fog on.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The base's draw, fog on.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The base record, then the frame shown (-1: none).
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Puts a still actor on its first-starting segment at the saved frame (or the segment's start).
    void AnimLoaded();
    // The actor's loaded callback: the prop's AnimLoaded.
    static void AnimLoaded(void* prop);
    // The actor arrived: the frame counts as shown, and the saved frame is applied.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client, CFResourceClient* other,
                                      void* prop);

    int32_t m_frameShown = 0;
    int32_t m_savedFrame = -1;

private:
    // The animations flushed and the instance posed at the frame.
    void ShowFrame(int32_t frame);
};

// The first segment of the smallest first frame among the actor's, or null without any.
_TBActorAnimSegment* FirstStartingSegment(_TBActor* actor);
