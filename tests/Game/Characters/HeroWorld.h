// The hero in the ledge fixture: a sphere body of radius 40 at (0, 500, 300)
// in the Hall, his 28 states and the generic ones, a state manager of four
// slots, the fixture's pad, breathing; the face on request.
#pragma once
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Game/Characters/HeroReady.h"
#include "Characters/GulpoStates.h"
#include "Characters/GulpoStatesMunChain.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Game/Characters/LedgeWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "Framework/Props/CPropAttachment.h"
#include "bActor/bActorTypes.h"

struct HeroWorld : LedgeWorld {
    void SetUp() override
    {
        LedgeWorld::SetUp();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->InitNode();
        gulpo->GetSafeTransform()->SetPosition(0.0f, 500.0f, 300.0f);
        gulpo->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        gulpo->fEntityClass->fId = FENTITYCLASSID_GULPO;
        Sector("Hall")->AttachChildNode(gulpo, hallRoom);
        ClearBoxes();
        _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
        geometries.push_back(geometry);
        body = bcBodyCreate(nullptr, geometry, nullptr, gulpo->fTransform->fPosition, nullptr, 0, 0, nullptr);
        bodies.push_back(body);
        ReadyHero(gulpo, body);
        gulpo->m_pController = controllers;
        manager->AddToList(gulpo);
        manager->SetCurrentCharacter(gulpo);
        Force(gulpo->m_pBreatheState);
    }
    void TearDown() override
    {
        if (headActor)
            headActor->fInstance = nullptr;
        delete head;
        delete face;
        gulpo->fKind = FSIMOBJKIND_UNSET;
        gulpo->fBody = nullptr;
        gulpo->fMainBody = nullptr;
        manager->RemoveFromList(gulpo);
        gulpo->Detach();
        delete gulpo;
        LedgeWorld::TearDown();
    }
    // The state made current whatever it answers.
    void Force(CState* state) { gulpo->m_pStateManager->RequestStateChange(state, false, false, nullptr, true); }
    CState* Current() const { return gulpo->m_pStateManager->CurrentState(); }
    // Facing -z (the identity's forward), toward the fixture's walls.
    void TurnAround()
    {
        const float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        gulpo->fTransform->SetOrientation(q);
    }
    // A face whose head prop has an actor instance (of no nodes).
    void GiveFace()
    {
        face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        head = new ("File", 0, BALLOC_GAME) CPropAttachment;
        headActor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "head", 0, 0);
        headActor->fInstance = &instanceStandIn;
        head->fActorResource = headActor;
        face->m_pParts[GULPOPART_HEAD] = head;
        gulpo->m_pAttachmentManager = face;
    }
    // Presses (this frame) the pad channel, or lets all go.
    void Press(int channel, int value = 1) { controllers->m_controller.fChannels[channel]->pressed = value; }
    void ReleaseAll()
    {
        for (int c : {4, 5, 6, 7, 11, 12, 13})
            Press(c, 0);
    }

    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 40.0f};
    CPropGulpo* gulpo = nullptr;
    _TBBody* body = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    CPropAttachment* head = nullptr;
    CFActorResource* headActor = nullptr;
    _TBActorInstance instanceStandIn = {};
};

