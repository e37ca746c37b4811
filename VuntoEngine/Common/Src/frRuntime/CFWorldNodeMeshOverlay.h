// Mesh overlays: an actor drawn inside the overlay's rectangle on the screen,
// looked at by a camera of the overlay's own, centred on its bounding box,
// turned and scaled by the overlay's rotation and scale properties.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeOverlay.h"

class CFActorResource;
class CFCamera;

class CFWorldNodeMeshOverlay : public CFWorldNodeOverlay {
public:
    CFWorldNodeMeshOverlay();
    ~CFWorldNodeMeshOverlay() override;
    // The overlay record, then the actor's record, the field of view and the distance.
    void ParseNode(CFMode_World* world) override;
    // The actor's client, when the record has an actor.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The actor turned by the overlay's three rotation properties.
    void Render() override;
    // Draws the actor in the rectangle, turned by the angles (degrees), and
    // puts the viewport and the world's camera back.
    void fRenderActor(float rotateX, float rotateY, float rotateZ);

    // The viewport of the rectangle in pixels (x, y, width, height), each at
    // least 1, and the unrounded x, y, width and height.
    void fViewport(int viewport[4], float exact[4]) const;

    CFCamera* fCamera;
    CFActorResource* fActor;
    int32_t fActorDeploy;
    int32_t fCameraPlacedByOwner;
    float fCameraDistance;   // 0: from the actor's radius
    float fFov;              // horizontal, degrees
};
