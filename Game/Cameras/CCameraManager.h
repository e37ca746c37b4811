// The game's camera manager: every camera, the camera and focus stacks,
// and the look-at target.
//
// The top of the camera stack is the camera shown: a push or pop activates
// the new top in the engine camera context (which every level world looks
// through) and blends into it from the camera it replaces. The top of the
// focus stack is what cameras look at; activating a camera or pushing a
// focus keeps the current level world's room and sector in step with the
// camera, so the sectors around the view stream in. The manager also owns
// the camera tuning that camera states and focuses read and the look-at
// target that follows its own moving transform. One manager lives in the
// root game mode for the whole run (manager type 4).
#pragma once
#include <cstdint>

#include "Cameras/CCamera.h"
#include "Cameras/CameraContainers.h"
#include "Framework/Managers/CManagerBase.h"

class CCameraPositionSpline;
class CFCameraContext;
class CFMovingTransform;
class CFTransform;
class CFWorldNode;
class FP_CCameraLookAtInfo;

// One entry of the focus stack.
class CCameraFocus {
public:
    // No transform, no node, offset (0, 0, 0, 1).
    void Init();
    // The focus point: the offset raised by the focus height and turned with
    // the node's transform, plus its position; the offset itself without one.
    void GetPosition(float* out) const;
    // The playable-character type of the node's class, or 0 when it has none.
    uint32_t GetPlayableCharacterType() const;

    CFTransform* m_pTransform;
    CFWorldNode* m_pNode;
    float m_offset[4];
};

constexpr int CAMERAMANAGER_CAMERASTACK = 30;
constexpr int CAMERAMANAGER_CAMERALISTGROWTH = 30;
constexpr int CAMERAMANAGER_FOCUSSTACK = 10;

class CCameraManager : public CManagerBase {
public:
    // Registers as manager type 4, makes the camera context (null while the
    // engine's classes are not registered), the look-at transform and target.
    CCameraManager();
    // Deletes the camera context and the look-at target, lets the transform go.
    ~CCameraManager() override;
    // Makes the follow camera and connects the look-at target.
    void Initialise();
    // Takes out and deletes the follow camera.
    void Shutdown();
    // Empties the camera stack, the focus stack and the camera list (counts only).
    void Reset();
    // Updates the look-at target on unscaled time.
    void Update();
    // Back on the current level world's hint camera at its reset state; nothing without one.
    void LoadNode(char** cursor) override;
    // Nothing to save: 1.
    int SaveNode(char** cursor) override;

    // Adds the camera to the context and, once, to the list.
    void AddCamera(CCamera* camera);
    // Empties the camera stack, then takes the camera out of the context and the list.
    void RemoveCamera(CCamera* camera);
    // The first listed camera with the name CRC, or null.
    CCamera* FindCameraByCRC(unsigned int crc);

    // Shows the camera on top of the stack, blending from the previous top.
    void PushCamera(CCamera* camera, EPSECameraTransitionType type, float time, int clearStack,
                    CCameraPositionSpline* spline, float gain);
    // Pops the top and extraPops more, blending into the new top; the camera popped first, or null.
    CCamera* PopCamera(EPSECameraTransitionType type, float time, float gain, int extraPops);
    // Makes the camera the context's active one, moving the world's room to it.
    void ActivateCamera(CCamera* camera);
    // Makes the node what cameras look at; the top camera blends to it unless already blending.
    void PushFocus(CFWorldNode* node, EPSECameraTransitionType type, float time, int clearStack, float gain);
    // Drops the top focus (never the bottom one); the top camera blends back.
    void PopFocus(EPSECameraTransitionType type, float time, float gain);
    // Makes the room holding the node's position plus the offset the current level world's room.
    void SetCurrentRoomAndSectorFromNode(CFWorldNode* node, const float* offset);

    // The camera on top of the stack, or null.
    CCamera* TopCamera();

    CFCameraContext* m_pCameraContext = nullptr;
    CCamera* m_pDefaultCamera = nullptr;
    CStack<CCamera*> m_cameraStack;
    CArray<CCamera*> m_cameraList{CAMERAMANAGER_CAMERALISTGROWTH};
    CStack<CCameraFocus> m_focusStack;
    int32_t m_spare = 0;
    CCameraTuning m_tuning;
    FP_CCameraLookAtInfo* m_pLookAt = nullptr;
    CFMovingTransform* m_pLookAtTransform = nullptr;
    float m_lookAtOffsetA[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lookAtOffsetB[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lookAtHeight = 0.5f;   // x 100: the playable characters' look-at offset
    int32_t m_cameraStickEnabled = 1;
};

// The top focus of the game's camera manager, or null.
CCameraFocus* TopCameraFocus();
// The top focus's point into out; false (nothing written) without a focus.
bool TopCameraFocusPoint(float* out);
