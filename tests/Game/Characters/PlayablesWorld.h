// The other playable characters in the ledge fixture, built in code: a
// character of the class asked for (the orange or pink ghost, a plain ghost,
// the robot rival, the playable henchman) with a sphere body of radius 40 in
// the Hall's simulation at (0, 500, 300), its states and records as its
// first fix-up pass makes them, a state manager of four slots and the
// fixture's pad. The fixture's test character is the main and current
// character; the HUD is a recording stand-in made on request.
#pragma once
#include <gtest/gtest.h>

#include <deque>

#include "Characters/CPropDorran.h"
#include "Characters/CPropGhost.h"
#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMekko.h"
#include "Characters/CPropMoxa.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "Game/Characters/CharacterSphereBody.h"
#include "Game/Characters/LedgeWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

struct PlayablesWorld : LedgeWorld {
    void SetUp() override
    {
        LedgeWorld::SetUp();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        manager->m_pMainCharacter = hero;
    }
    void TearDown() override
    {
        manager->m_pCurrentCharacter = hero;
        for (size_t i = 0; i < made.size(); i++) {
            bodies[i].TakeBack(made[i]);
            manager->RemoveFromList(made[i]);
            made[i]->Detach();
            delete made[i];
        }
        LedgeWorld::TearDown();
    }
    // A character of the node class and entity class at the point in the Hall, ready as its fix-up leaves it.
    template <class Node, class Class>
    Node* Make(float x = 0.0f, float y = 500.0f, float z = 300.0f)
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        node->InitNode();
        node->GetSafeTransform()->SetPosition(x, y, z);
        auto* entityClass = new ("File", 0, BALLOC_GAME) Class;
        entityClass->InitEntityClass();
        node->fEntityClass = entityClass;
        Sector("Hall")->AttachChildNode(node, hallRoom);
        bodies.emplace_back();
        bodies.back().Give(node, simulations[HALL]);
        node->CreateStates();
        node->CreateGenericStates();
        node->InitPhysicsPropertiesForStates();
        node->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(node, "Playable", 4);
        node->m_pController = controllers;
        manager->AddToList(node);
        made.push_back(node);
        return node;
    }
    // The state made current whatever it answers.
    static void Force(CPropPlayableCharacter* c, CState* state)
    {
        c->m_pStateManager->RequestStateChange(state, false, false, nullptr, true);
    }
    static CState* Current(CPropPlayableCharacter* c) { return c->m_pStateManager->CurrentState(); }
    // Presses (this frame) the pad channel, or holds it (its value), or lets all go.
    void Press(int channel, int value = 1) { controllers->m_controller.fChannels[channel]->pressed = value; }
    void Hold(int channel, int value = 1) { controllers->m_controller.fChannels[channel]->value = value; }
    void ReleaseAll()
    {
        for (int c : {4, 5, 6, 7, 11, 12, 13}) {
            Press(c, 0);
            Hold(c, 0);
        }
    }

    std::deque<CharacterSphereBody> bodies;
    std::vector<CPropPlayableCharacter*> made;
};
