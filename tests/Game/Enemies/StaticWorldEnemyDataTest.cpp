// What the second roster's enemies find in the static world "S1" when a
// level is loaded over it (the demo disc's fixture "levels\demo\roster2"):
// the crumpet monsters' second and third skins, the spectral creatures'
// eyes and their manager, the preset of their particle bodies and its
// additive texture.
#include <gtest/gtest.h>

#include "Dialogue/CGhostAttachmentManager.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CSpectralEffect.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Props/CPropAttachment.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

struct StaticWorldEnemies : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        Load("roster2", "Yard", "FixtureCamera");
    }
    void Load(const char* name, const char* room, const char* cameraName)
    {
        LoadRoster(name, room, cameraName);
        Frames(1);
        roomName = room;
        staticWorld = level ? level->m_pStaticWorld : nullptr;
        ASSERT_NE(staticWorld, nullptr);
    }
    // A spectral creature put into the level's room.
    CSpectralHunter* Creature(const char* name)
    {
        auto* creature = new ("File", 0, BALLOC_GAME) CSpectralHunter;
        creature->InitNode();
        bkStringNPrintf(creature->fName, sizeof creature->fName, "%s", name);
        auto* room = Get<CFWorldNodeRoom>(level, roomName);
        room->fSector->AttachChildNode(creature, room);
        return creature;
    }
    // The name CRC of the mesh the part's actor shows now.
    static uint32_t StaticWorldMesh(const CPropAttachment* part)
    {
        return part->fActorResource->fLevelCrcs[part->fActorResource->fCurrentLevel];
    }

    CBaseWorld* staticWorld = nullptr;
    const char* roomName = nullptr;
};

// The first roster's level holds no spectral creature, so nothing wears the static world's eyes at its load
// (the second roster's masters take them and their copies as they load).
struct StaticWorldEyes : StaticWorldEnemies {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        Load("roster", "Road", "RoadCamera");
        eyes = Get<CGhostAttachmentManager>(staticWorld, "SpectralEyes");
        ASSERT_NE(eyes, nullptr);
        part = eyes->m_pParts[0];
        ASSERT_NE(part, nullptr);
    }
    // The static world's eyes' manager and its one part.
    CGhostAttachmentManager* eyes = nullptr;
    CPropAttachment* part = nullptr;
};

// Each crumpet kind that takes a skin (the plain one, type 12, and the
// horned one, type 14) wears B then C from the static world's package, each
// loaded (8 texels square); the third spawn of the counter wears none.
TEST_F(StaticWorldEnemies, EachCrumpetKindWearsItsSecondAndThirdSkinFromTheStaticWorld)
{
    auto* monster = Pooled<CCrumpetMonster>(ENEMYTYPE_CRUMPET_T1);
    ASSERT_NE(monster, nullptr);
    auto* spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
    auto* spawnerClass = new ("File", 0, BALLOC_GAME) CECCrumpetMonsterSpawner;
    spawnerClass->InitEntityClass();
    spawnerClass->fHitPoints = 4;
    spawner->fEntityClass = spawnerClass;
    spawner->InitNode();
    const struct {
        EEnemyType type;
        int counter;
        const char* skin;
    } cases[] = {
        {ENEMYTYPE_CRUMPET_T1, 1, "t_organic_gruntB"},
        {ENEMYTYPE_CRUMPET_T1, 2, "t_organic_gruntC"},
        {ENEMYTYPE_CRUMPET_T3, 1, "t_organic_grunt_hornedB"},
        {ENEMYTYPE_CRUMPET_T3, 2, "t_organic_grunt_hornedC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        monster->m_enemyType = c.type;
        g_textureSwap = c.counter;
        monster->CopyAttributesFromSpawner(spawner);
        ASSERT_NE(monster->m_skin, nullptr);
        EXPECT_EQ(monster->m_skin->fNameCRC, bkStringLwrCRC(c.skin, 0));
        EXPECT_TRUE(monster->m_skin->fIsLoaded()) << "found in the static world's package";
        ASSERT_NE(monster->m_skin->fTexture, nullptr);
        EXPECT_EQ(monster->m_skin->fTexture->width, 8);
        EXPECT_EQ(monster->m_skin->fTexture->height, 8);
    }
    monster->m_enemyType = ENEMYTYPE_CRUMPET_T1;
    g_textureSwap = 0;
    monster->CopyAttributesFromSpawner(spawner);
    EXPECT_EQ(monster->m_skin, nullptr);
    delete spawner;
}

// The static world's eyes: copied at its load into its own sector,
// disabled and hidden there, so that no level shows or prepares them; a creature in the level takes
// that manager and wears the eyes on its head, calm or angry by the two
// meshes of the static world's package; a second creature wears a copy
// named after it, which its namesake takes again on the level's next load
// (no copy more); a creature that goes leaves the eyes hidden beside their
// manager, where the next creature finds them.
TEST_F(StaticWorldEyes, ASpectralCreatureInTheLevelWearsTheStaticWorldsEyes)
{
    EXPECT_STREQ(part->fName, "SpectralEyes_EyeWhiteLeft");
    EXPECT_NE(dynamic_cast<CPropEyeAttachment*>(part), nullptr);
    EXPECT_EQ(part->fSector, staticWorld->fGlobalSector);
    for (int i = 1; i < GHOSTPART_COUNT; i++)
        EXPECT_EQ(eyes->m_pParts[i], nullptr) << "the eyes are one part";
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
    EXPECT_FALSE(part->fFlags & FWORLDNODE_SHOWN) << "unworn eyes are not drawn";
    EXPECT_FALSE(part->fFlags & FWORLDNODE_ENABLED) << "nor prepared, which would draw a random number";

    CSpectralHunter* first = Creature("Hunter");
    first->FindAttachmentManager(level);
    EXPECT_EQ(first->m_pAttachmentManager, eyes);
    EXPECT_EQ(part->fAttachedTo, first);
    EXPECT_EQ(part->fActorNodeCRC, bkStringCRC("head", 0));
    EXPECT_FALSE(part->fActorResource->fActorFlags & FACTOR_HIDDEN);
    EXPECT_TRUE(part->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(part->fFlags & FWORLDNODE_SHOWN);
    for (int angry : {1, 0}) {
        first->SetBeingAngry(angry);
        EXPECT_EQ(StaticWorldMesh(part), bkStringCRC(angry ? "specenemy_angryeyes" : "specenemy_eyes", 0));
        EXPECT_NE(part->fActorResource->fInstance, nullptr) << "the mesh is in the static world's package";
    }

    CSpectralHunter* second = Creature("Sneaker");
    second->FindAttachmentManager(level);
    ASSERT_NE(second->m_pAttachmentManager, nullptr);
    EXPECT_NE(second->m_pAttachmentManager, eyes);
    EXPECT_STREQ(second->m_pAttachmentManager->fName, "Sneaker_AttachmentManager");
    CGhostAttachmentManager* copy = second->m_pAttachmentManager;
    ASSERT_NE(copy->m_pParts[0], nullptr);
    EXPECT_EQ(copy->m_pParts[0]->fAttachedTo, second);
    delete second;
    // The level loaded again: its creature of the same name takes the free copy rather than another.
    const int nodes = staticWorld->fGlobalSector->fNodeCount;
    CSpectralHunter* again = Creature("Sneaker");
    again->FindAttachmentManager(level);
    EXPECT_EQ(again->m_pAttachmentManager, copy);
    EXPECT_EQ(copy->m_pParts[0]->fAttachedTo, again);
    delete again;
    EXPECT_EQ(staticWorld->fGlobalSector->fNodeCount, nodes) << "its eyes back in the static world, nothing more";

    delete first;
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
    ASSERT_EQ(eyes->m_pParts[0], part);
    EXPECT_EQ(part->fParent, eyes->fParent) << "back beside the manager, not gone with the creature";
    EXPECT_EQ(part->fSector, staticWorld->fGlobalSector);
    EXPECT_TRUE(part->fActorResource->fActorFlags & FACTOR_HIDDEN);
    CSpectralHunter* next = Creature("Spitter");
    next->FindAttachmentManager(level);
    EXPECT_EQ(next->m_pAttachmentManager, eyes);
    EXPECT_EQ(part->fAttachedTo, next);
    delete next;
}

// A world deletes a node's children before the node itself: a creature wearing the static world's eyes as
// children gives them back at the level's shutdown, so they are not deleted with the level and the next
// level's creature finds them whole beside their manager.
TEST_F(StaticWorldEyes, TheLevelsShutdownGivesTheStaticWorldsEyesBackBeforeItDeletesTheCreature)
{
    CSpectralHunter* creature = Creature("Hunter");
    creature->FindAttachmentManager(level);
    ASSERT_EQ(part->fAttachedTo, creature);
    ASSERT_EQ(part->fParent, creature) << "worn as the creature's child";

    level->Free();
    EXPECT_EQ(eyes->m_pCharacter, nullptr);
    ASSERT_EQ(eyes->m_pParts[0], part);
    EXPECT_NE(dynamic_cast<CPropEyeAttachment*>(part), nullptr) << "still whole";
    EXPECT_EQ(part->fParent, eyes->fParent);
    EXPECT_EQ(part->fSector, staticWorld->fGlobalSector);
    EXPECT_TRUE(part->fActorResource->fActorFlags & FACTOR_HIDDEN);
}

// A manager of the level's own, deleted with it before the creature that wears it (here as the creature's
// child): the creature gave the eyes back at the shutdown and does not reach for the manager again.
TEST_F(StaticWorldEyes, ACreatureDeletedAfterItsEyesManagerLeavesTheManagerAlone)
{
    CSpectralHunter* creature = Creature("Hunter");
    auto* manager = new ("File", 0, BALLOC_GAME) CGhostAttachmentManager;
    manager->InitNode();
    creature->fSector->AttachChildNode(manager, creature);
    creature->m_pAttachmentManager = manager;
    manager->Attach(creature);
    ASSERT_EQ(manager->m_pCharacter, creature);

    level->Free();
    EXPECT_EQ(level->fSectors, nullptr) << "the creature's destructor read no deleted manager (the sanitizer build)";
}

// The bodies' preset: a particle body of 65 particles, disabled and hidden,
// which the effect manager finds by name; the level start made the bodies'
// additive texture from the static world's 64-texel picture.
TEST_F(StaticWorldEnemies, TheBodiesPresetHoldsSixtyFiveParticlesAndItsTextureLoads)
{
    auto* preset = Get<CSpectralEffect>(staticWorld, "FX_SpectralHunter_Particles");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->fParticleCount, SPECTRALEFFECT_PARTICLE_COUNT);
    EXPECT_EQ(SPECTRALEFFECT_PARTICLE_COUNT, 65);
    EXPECT_FALSE(preset->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(preset->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(game->m_pEffectManager->FindWorldNodeEffect(bkStringLwrCRC("FX_SpectralHunter_Particles", 0)), preset);
    ASSERT_NE(CSpectralEffect::s_pAddTexture, nullptr);
    EXPECT_TRUE(CSpectralEffect::s_pAddTexture->fIsLoaded());
    ASSERT_NE(CSpectralEffect::s_pAddTexture->fTexture, nullptr);
    EXPECT_EQ(CSpectralEffect::s_pAddTexture->fTexture->width, 64);
}

// A creature spawned by a spawner naming the preset wears a copy of it,
// named after the creature, with 65 particles of its own.
TEST_F(StaticWorldEnemies, ASpawnedCreatureWearsACopyOfThePreset)
{
    auto* preset = Get<CSpectralEffect>(staticWorld, "FX_SpectralHunter_Particles");
    ASSERT_NE(preset, nullptr);
    auto* spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
    auto* spawnerClass = new ("File", 0, BALLOC_GAME) CECSpectralHunterSpawner;
    spawnerClass->InitEntityClass();
    spawnerClass->fHitPoints = 3;
    spawnerClass->fSpectralEffect = bkStringLwrCRC("FX_SpectralHunter_Particles", 0);
    spawner->fEntityClass = spawnerClass;
    spawner->InitNode();
    CSpectralHunter* creature = Creature("Hunter");
    creature->CopyAttributesFromSpawner(spawner);
    CSpectralEffect* body = creature->m_pSpectralEffect;
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body, preset);
    EXPECT_STREQ(body->fName, "Hunter_SpecEffect");
    EXPECT_EQ(body->fSector, creature->fSector);
    EXPECT_EQ(body->fParticleCount, SPECTRALEFFECT_PARTICLE_COUNT);
    EXPECT_NE(body->fParticles, preset->fParticles);
    delete creature;
    delete spawner;
}

}  // namespace
