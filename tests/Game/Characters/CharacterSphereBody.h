// A sphere body, radius 40, that a level test gives a character in the
// level's simulation in place of the body its actor would bring, and takes
// back before the character goes.
#pragma once
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

struct CharacterSphereBody {
    // Makes the body at the character's position, adds it to the simulation and makes it the character's main body.
    void Give(CFWorldNodeSimulationObject* character, _TBSimulation* simulation)
    {
        sphere = {{0.0f, 0.0f, 0.0f, 1.0f}, 40.0f};
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 0.0f, nullptr, 0);
        body = bcBodyCreate(nullptr, geometry, nullptr, character->fTransform->fPosition, nullptr, 0, 0, nullptr);
        bcSimulationAddBody(simulation, body, nullptr, nullptr);
        character->fKind = FSIMOBJKIND_BODY;
        character->fBody = body;
        character->fMainBody = reinterpret_cast<_TBBody**>(&character->fBody);
    }
    // Takes the body from the character (which then owns none) and deletes it.
    void TakeBack(CFWorldNodeSimulationObject* character)
    {
        character->fKind = FSIMOBJKIND_UNSET;
        character->fBody = nullptr;
        character->fMainBody = nullptr;
        if (body->simulation)
            bcSimulationRemoveBody(body->simulation, body);
        bcBodyDelete(body, 0);
        bcCollisionGeometryDelete(geometry, 0);
    }

    _TBCollisionSphere sphere{};
    _TBCollisionGeometry* geometry = nullptr;
    _TBBody* body = nullptr;
};
