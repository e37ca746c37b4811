// Dynamic lights and light matrices: the two node kinds that light a
// world's actors.
//
// A dynamic light is a directional, point or spot light placed in a room.
// When the world manages lights it drives one light source of the world's
// lighting context; it also lists the neighbouring rooms it reaches through
// its room's portals, so that the lighting rigs (frLightingRig.h) can pick
// the lights that matter for each node: a light of another room counts only
// where it reaches.
//
// A light matrix lays a packaged grid of baked colours ("LTMX") over a box
// in the world. It belongs to the room it is placed under, or to its sector
// outside rooms, and answers the world's ambient query for points in its
// box, interpolating trilinearly between the eight surrounding elements.
// It is a resource client of its own name: until its package is in, the
// room or sector falls back to its ambient colour.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/frLightingRig.h"

class CFLightsource;
class CFWorldNodeRoom;
struct _TBLightMatrix;

enum EFLightType : int32_t {
    FLIGHTTYPE_DIRECTIONAL = 1,
    FLIGHTTYPE_POINT = 2,
    FLIGHTTYPE_SPOT = 3,
};
constexpr int FLIGHT_MAX_AFFECTEDROOMS = 4;
constexpr uint8_t FLIGHT_NORIGSLOT = 255;

class CFWorldNodeLight : public CFWorldNodeAdvanced {
public:
    CFWorldNodeLight();
    // Leaves the world's rigs and releases the light source.
    ~CFWorldNodeLight() override;

    // Reads colour, type, falloff and cone; makes the light source when the world manages lights.
    void ParseNode(CFMode_World* world) override;
    // On pass 1 the light's parameters and the rooms it reaches.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A moving light follows its transform.
    void Update() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The node's enabled flag; the light source follows it.
    void EnableNode(int enable) override;

    // Sets the colour and the brightness the rigs rank by.
    void SetColour(unsigned char red, unsigned char green, unsigned char blue);
    // Places the light source by the light's type and transform.
    void SetLightParms();
    // The neighbouring rooms the light reaches through its room's portals.
    void CalculateAffectedRooms();
    // Lets the light source go, from the context's rings too; the light then lights nothing.
    void ReleaseLightSource();

    uint8_t fColour[3] = {};
    uint8_t fAffectedRoomCount = 0;
    uint8_t fRigSlot = FLIGHT_NORIGSLOT;   // scratch of the rig selection
    float fInverseBrightness = 1.0f;       // 1 / the largest colour byte
    CFLightsource* fLightSource = nullptr;
    int32_t fLightType = FLIGHTTYPE_POINT;
    float fFalloff = 0.0f;
    float fConeAngle = 0.0f;   // radians, the full angle
    CFWorldNodeRoom* fAffectedRooms[FLIGHT_MAX_AFFECTEDROOMS] = {};
    TBVector fDirection = {0.0f, 0.0f, 1.0f, 0.0f};

private:
    // A light source of the world's context for the light, enabled like the node.
    void fMakeLightSource(CFMode_World* world);
    // Sets the radius and the box from the type and falloff.
    void fSetRange();
};

class CFWorldNodeLightMatrix : public CFWorldNode, public CFResourceClient {
public:
    CFWorldNodeLightMatrix();
    // Leaves the resource handler.
    ~CFWorldNodeLightMatrix() override;

    // Reads the deploy location and the box; becomes its room's (or sector's) light matrix.
    void ParseNode(CFMode_World* world) override;
    // On pass 0 its room or sector is left without it.
    void PreShutdown(int pass) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Finds the matrix of the node's name in the package; 1 when found.
    int Load(_TBPackageIndex* package) override;
    void Unload() override;

    // The colour at the world point: 1 when inside the box (the colour's red,
    // green and blue written), 0 otherwise (the colour unchanged).
    int GetLightValue(const float* position, TFColour* colour);
    // Always writes the three values (127 without data; at the nearest point
    // of the box outside it); 1 when the point was inside the box.
    int GetLightValue(const float* position, int& red, int& green, int& blue);

    int32_t fDeployLocation = 4;
    _TBLightMatrix* fMatrix = nullptr;
    float fBoxMin[3] = {};
    float fBoxMax[3] = {};
};
