// The hero in a level world over a static world, both held by the root game
// mode, with the effect manager, the impact and shockwave templates in the
// static world (the teleports of class TeleportEffect) and the chrome pill's
// glows in the level; a recording sound context; the hero breathing on a
// sphere body of radius 40 at the origin (not in a simulation), his states
// and a state manager of four slots, current character of a character
// manager, facing -z. States the tests want to enter whatever they answer
// are swapped for states that accept every request and keep its data.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Game/Characters/HeroReady.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bString.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

// A state that takes every request and keeps the data it was given.
class CAcceptingState : public CState {
public:
    explicit CAcceptingState(const char* name) : CState(name) {}
    int NewStateRespondToStateRequest(CState*, void*) override { return 1; }
    void EnterState(void*, void* data) override
    {
        entered++;
        this->data = data;
    }
    int Update(void*) override { return 0; }
    void LeaveState(void*) override {}
    int entered = 0;
    void* data = nullptr;
};

struct HeroLevel : EffectWorldsTest {
    static std::vector<WsNodeRecord> Templates()
    {
        std::vector<WsNodeRecord> nodes;
        for (const char* name : {"FX_PunchImpactSparks", "FX_PunchImpactRay", "FX_PunchImpactGlow",
                                 "FX_PunchImpactSparksBig", "FX_PunchImpactRayBig", "FX_PunchImpactGlowBig",
                                 "FX_RecoilShockwave", "FX_PowerPillNewRibbonTrail"})
            nodes.push_back(EffectNode(name, TemplateRecord(1.0f)));
        for (const char* name : {"FX_PunchImpactTeleportSmall", "FX_PunchImpactTeleport", "FX_PunchImpactTeleportBig"})
            nodes.push_back(EffectNode(name, TemplateRecord(1.0f), "TeleportEffect", kTestPlainEffect));
        return nodes;
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EffectWorldsTest::SetUp());
        // The teleports' class registers its texture.
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        ASSERT_NO_FATAL_FAILURE(Load(Templates(), {EffectNode("gw_NewPillGlow_chrome_1", TemplateRecord(1.0f)),
                                                   EffectNode("gw_NewPillGlow_chrome_2", TemplateRecord(1.0f))}));
        game->m_pCurrentWorld = level;
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        heroClass = new ("File", 0, BALLOC_GAME) CECGulpo;
        heroClass->InitEntityClass();
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->fEntityClass = heroClass;
        gulpo->InitNode();
        gulpo->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
        LevelSector()->AttachSiblingNode(gulpo, nullptr);
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
        body = bcBodyCreate(nullptr, geometry, nullptr, gulpo->fTransform->fPosition, nullptr, 0, 0, nullptr);
        ReadyHero(gulpo, body);
        characters->AddToList(gulpo);
        characters->SetCurrentCharacter(gulpo);
        Force(gulpo->m_pBreatheState);
        game->m_player.IncMaxHealth(9);
        game->m_player.Health(5);
        CPropGulpo::GlobalInitAtLevelStart();
    }
    void TearDown() override
    {
        DeleteHero();
        bcBodyDelete(body, 0);
        bcCollisionGeometryDelete(geometry, 0);
        delete characters;
        level->SetSoundContext(nullptr);
        delete sounds;
        game->m_pCurrentWorld = nullptr;
        // The worlds let their clients go while the handler is there.
        game->m_pStaticWorld = game->m_pLevelWorld = nullptr;
        level->Free();
        staticWorld->Free();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        EffectWorldsTest::TearDown();
    }
    // The hero taken from the level and deleted (once).
    void DeleteHero()
    {
        if (!gulpo)
            return;
        gulpo->fKind = FSIMOBJKIND_UNSET;
        gulpo->fBody = nullptr;
        gulpo->fMainBody = nullptr;
        characters->RemoveFromList(gulpo);
        gulpo->Detach();
        delete gulpo;
        gulpo = nullptr;
    }
    // The state made current whatever it answers.
    void Force(CState* state) { gulpo->m_pStateManager->RequestStateChange(state, false, false, nullptr, true); }
    // The state in the slot replaced by an accepting state of the same name.
    CAcceptingState* Accepting(CState*& slot)
    {
        auto* state = new ("File", 0, BALLOC_GAME) CAcceptingState("Accepting");
        state->m_nameCRC = slot->m_nameCRC;
        delete slot;
        slot = state;
        return state;
    }
    bool In(const CState* state) const { return gulpo->InState(state); }
    // The copies of the template in the hero's sector (named after it and a number).
    int Started(const std::string& name) const
    {
        int count = 0;
        CFWorldNode* const first = LevelSector()->fFirstNode;
        for (CFWorldNode* node = first; node;) {
            const std::string copy = node->fName;
            if (copy.size() > name.size() && copy.rfind(name, 0) == 0 &&
                copy.find_first_not_of("0123456789", name.size()) == std::string::npos)
                count++;
            node = node->fNextSibling;
            if (node == first)
                break;
        }
        return count;
    }
    // Whether the recording context was asked to play the sample at the volume.
    bool Played(const char* sample, int volume = 255) const
    {
        const std::string prefix =
            "play at " + std::to_string(bkStringLwrCRC(sample, 0)) + " " + std::to_string(volume) + " ";
        for (const std::string& call : sounds->calls)
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 40.0f};
    _TBCollisionGeometry* geometry = nullptr;
    _TBBody* body = nullptr;
    CRecordingContext* sounds = nullptr;
    CCharacterManager* characters = nullptr;
    CECGulpo* heroClass = nullptr;   // the hero's, released with him
    CPropGulpo* gulpo = nullptr;
};
