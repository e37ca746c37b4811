// A rev-roll plate: a pad with a wheel, set into a platform. While the hero
// revs on the spot on it, the wheel spins with his rev speed (one way or the
// other by how he faces round the plate) and the rev-roll platform whose
// class names the plate reads `m_driven` to move; when he stops the wheel
// runs down. The plate is attached to its platform at fix-up and copies the
// platform body's motion onto its own body (which gravity then leaves
// alone), so that it carries the hero as the platform does.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CECRevRollPlate;
class CFResourceClient;
struct _TBActorNodeInstance;
enum EFResourceClientReason : int;

class CPropRevRollPlate : public CPropObjectBase {
public:
    // First pass: the platform and the attachment to it, the collision exclusions, a carried body freed of
    // gravity, the actor callback.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update; then whether the hero drives the plate, and the wheel's speed, angle and turn.
    void Update() override;
    // The base post-update; then the platform body's velocities copied onto the plate's body.
    void PostUpdate() override;
    // The parent's name CRC; 1.
    int SaveNode(char** cursor) override;
    // Forgets the wheel node and reattaches the plate to the saved parent when that differs.
    void LoadNode(char** cursor) override;

    // 1 when the position is on the plate: no wheel known, or within 50 in height and 70 across of it.
    int CheckGulpoPos(const float* pos);
    // Unloading the actor or one of its requirements forgets the wheel node.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);

    const CECRevRollPlate* Class() const;

    int32_t m_driven = 0;
    CPropObjectBase* m_pPlatform = nullptr;
    int32_t m_platformHasBody = 0;
    TBVector m_localOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_localRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBActorNodeInstance* m_pWheelNode = nullptr;   // the first node below the actor's root
    TBVector m_wheelPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_wheelRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_wheelAngle = 0.0f;   // degrees, 0 to 360
    float m_wheelSpeed = 0.0f;
    int32_t m_wheelDirection = 1;   // 1 when the hero faces the negative way round the plate

    static float s_revWheelSlowDownSpeed;     // speed lost a frame while not driven
    static float s_revWheelCyclesAtMaxSpeed;

private:
    // Whether the current character is the hero revving on this plate; sets the wheel direction when so.
    bool DrivenByHero();
};
