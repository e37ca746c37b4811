// The game's simulated nodes. CSimulationBody is the engine's simulation
// object with what the game needs of it: an owner record hung on its body
// (or system) as the user pointer, so that collision and query callbacks
// find the node from a body; its resource client registered under the
// global package even without a mesh; a loaded flag; and a move into another
// simulation. It is the base of every simulated prop and character.
//
// CWorldNodeSimulation is the game's simulation node: it sets the game's
// gravity (4,400 units per second squared downwards) and installs the
// game's collision response (SimpleCollisionResponse.h).
#pragma once
#include <cstdint>

#include "Framework/Nodes/SBodyOwner.h"
#include "frRuntime/CFWorldNodeSimulation.h"

class CSimulationBody : public CFWorldNodeSimulationObject {
public:
    // Frees the owner record if shutdown did not.
    ~CSimulationBody() override;

    // The engine's; then the own client, named after the node in the global package, is registered.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The engine's; on the first pass the owner record goes on the body or system.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The engine's; the owner record is freed (once) and the body forgets it;
    // on the last pass the own client leaves the handler.
    void PreShutdown(int pass) override;
    // The prop's update; a simulated moving transform loses its spin.
    void Update() override;
    // The engine's, while the body is in a simulation.
    void PostSimulation() override;
    // The engine's; the system's user pointer is the owner record.
    int LoadSystem(_TBPackageIndex* package) override;
    // The engine's; loaded follows its answer (1 or 0).
    int Load(_TBPackageIndex* package) override;
    void Unload() override;

    // Moves the body (or system) into the simulation (null: out of any),
    // marking the transforms as placed by a simulation; nothing when it is there already.
    virtual void ChangeSimulation(_TBSimulation* simulation);

    int32_t m_loaded = 0;
    SBodyOwner* m_pOwner = nullptr;

private:
    // Frees the owner record, clearing the user pointer that names it.
    void FreeOwner();
};

constexpr float g_GRAVITY_Y = -44.0f;

class CWorldNodeSimulation : public CFWorldNodeSimulation {
public:
    // Each lets the level's dot fountains forget the simulation, which goes with the node.
    ~CWorldNodeSimulation() override;
    void PreShutdown(int pass) override;
    // The engine's record; then the game's gravity and collision response.
    void ParseNode(CFMode_World* world) override;
    // First pass: the simulation's method flag and limits; every pass: the dot fountains hear of it.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    int32_t m_word = 0;
};
