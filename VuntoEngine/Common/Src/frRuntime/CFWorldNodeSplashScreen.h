// A full-screen picture drawn in the background pass: the world file's
// "splash" node. The node is its own splash resource client: the record
// gives the picture's name CRC and where to load it from; once loaded the
// picture is drawn centred over the whole screen.
#pragma once
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFWorldNodeSplashScreen : public CFWorldNodeAdvanced, public CFSplashResource {
public:
    // Drawn in the background pass, visible without a visibility test.
    CFWorldNodeSplashScreen();
    // Leaves the resource handler.
    ~CFWorldNodeSplashScreen() override;

    // The advanced record, then the picture's name CRC and the deploy location.
    void ParseNode(CFMode_World* world) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The loaded picture, centred over the whole screen.
    void Render_Background(TFRoomViewInfo* view) override;

    int32_t fDeployLocation = 0;
};
