// Lip sync: moves a speaking character's mouth from a speech line's lip-sync
// track. The hero's mouth (hero mode) is driven through morph targets: the
// track's level opens the mouth (target 2), eases the neutral face (target 6)
// away and blends in one of three mouth shapes (targets 4, 5 and 7), picked
// again at random while the mouth is nearly shut; when the track ends the
// mouth eases shut and the lip sync stops. Everybody else's mouth is turned
// by the sound layer's rotation controllers on one or two actor nodes, which
// stop at the track's end.
//
// The audio manager owns the one instance and calls NodeController every
// frame unless paused. The actor instance is kept by its live handle too: an
// instance gone since the start (its level unloaded) ends the lip sync
// without its nodes being touched.
#pragma once
#include <cstdint>

#include "bSound/bLipSync.h"

struct _TBActorInstance;
struct _TBActorNodeInstance;

// The rotation controllers' threshold.
extern float g_LIPSYNC_THRESHOLD_NORMAL;

enum ELipSyncState : int32_t {
    LIPSYNC_IDLE = 0,
    LIPSYNC_SPEAKING = 1,
    LIPSYNC_CLOSING = 2,
};

// The hero's morph targets.
enum : int32_t {
    LIPSYNC_TARGET_OPEN = 2,
    LIPSYNC_TARGET_SHAPEA = 4,
    LIPSYNC_TARGET_SHAPEB = 5,
    LIPSYNC_TARGET_NEUTRAL = 6,
    LIPSYNC_TARGET_SHAPEC = 7,
};

class CLipSync {
public:
    virtual ~CLipSync();

    // Stops any lip sync, then drives the nodes given from the track of that CRC: the hero's mouth by
    // morph targets (heroMode), else the nodes turned by the angles a and b. 0 when no track is loaded.
    int StartLipsync(_TBActorInstance* actor, _TBActorNodeInstance* node1, _TBActorNodeInstance* node2,
                     unsigned int lipSyncCrc, int heroMode, float a, float b);
    // The frame's update: reads the track's level while speaking, then the mouth.
    void NodeController();
    // The hero's mouth from the level, and its easing shut.
    void UpdateGulpo();
    // Other mouths: stops once the track has ended.
    void UpdateNormal();
    // Idle; the controllers leave the attached nodes.
    void StopLipsync();
    // Pauses or resumes both controllers, unless idle.
    void Pause();
    void Unpause();
    // The track's length in seconds; 0 without a track.
    float GetDurationSeconds() const;

    int32_t m_state = LIPSYNC_IDLE;
    _TBLipSync* m_pLipSyncData = nullptr;
    _TBLipSyncController m_controller1 = {};
    _TBLipSyncController m_controller2 = {};
    _TBActorInstance* m_pActor = nullptr;
    _TBActorNodeInstance* m_pNode1 = nullptr;
    _TBActorNodeInstance* m_pNode2 = nullptr;
    float m_neutralWeight = 0.0f;
    float m_shapeWeight = 0.0f;
    float m_openWeight = 0.0f;
    int32_t m_mouthShape = LIPSYNC_TARGET_SHAPEB;
    int32_t m_shapeTime = 0;
    float m_time = 0.0f;
    int32_t m_heroMode = 0;
    int32_t m_level = 0;

private:
    // Whether the actor instance is still the one the lip sync started on.
    bool ActorLive() const;
    // Sets the neutral, shape and open weights on the first node.
    void SetMorphTargets();

    uint32_t m_actorHandle = 0;
};
