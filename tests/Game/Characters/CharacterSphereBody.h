// A sphere body, radius 40, resting on the character's feet, that a level
// test gives a character in the level's simulation in place of the body its
// actor would bring, and takes back before the character goes. The body
// reports its contacts and collisions to the character, as a prop's fix-up
// hooks them up, so that the character knows when it stands on the ground.
#pragma once
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

struct CharacterSphereBody {
    // Makes the body at the character's position, adds it to the simulation and makes it the character's main body.
    void Give(CPropObjectBase* character, _TBSimulation* simulation)
    {
        sphere = {{0.0f, kRadius, 0.0f, 1.0f}, kRadius};   // resting on the character's feet
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
        // A moving body that never turns, of the material a prop's fix-up gives a body without one.
        body = bcBodyCreate(nullptr, geometry, nullptr, character->fTransform->fPosition, nullptr,
                            BBODYFLAG_MOVING | BBODYFLAG_NOROTATION, kPropMaterial, nullptr);
        bcSimulationAddBody(simulation, body, nullptr, nullptr);
        // In the players' collision group, which the pull-up's sweep leaves out, as a playable character's fix-up puts it.
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kPlayerGroup, kPlayerGroup, kPlayerExclusion,
                                          kPlayerExclusion, 1, 1);
        owner = {BODYOWNER_BODY, character};
        body->userData = &owner;
        body->contactCallback = CPropObjectBase::BodyContactCallback;
        body->collisionCallback = CPropObjectBase::BodyCollisionCallback;
        Simulated(character, FTRANSFORM_EXTERNAL);
        character->fKind = FSIMOBJKIND_BODY;
        character->fBody = body;
        character->fMainBody = reinterpret_cast<_TBBody**>(&character->fBody);
    }
    // Takes the body from the character (which then owns none) and deletes it.
    void TakeBack(CPropObjectBase* character)
    {
        Simulated(character, 0);
        character->fKind = FSIMOBJKIND_UNSET;
        character->fBody = nullptr;
        character->fMainBody = nullptr;
        if (body->simulation)
            bcSimulationRemoveBody(body->simulation, body);
        bcBodyDelete(body, 0);
        bcCollisionGeometryDelete(geometry, 0);
    }

    // Marks the character's transforms as placed by a simulation (or not), as joining one does.
    static void Simulated(CPropObjectBase* character, uint32_t external)
    {
        for (CFTransform* transform : {character->fTransform, character->fNextTransform})
            if (transform)
                transform->SetFlags(external, FTRANSFORM_EXTERNAL);
    }

    static constexpr float kRadius = 40.0f;
    static constexpr int kPlayerGroup = 0x40000, kPlayerExclusion = 0x400000;
    static constexpr int kPropMaterial = 14;
    _TBCollisionSphere sphere{};
    SBodyOwner owner{};
    _TBCollisionGeometry* geometry = nullptr;
    _TBBody* body = nullptr;
};
