// The particle area: its motes scattered around the camera, fading out
// where they leave the cube and placed again, scattered anew by a camera
// jump or a new camera; its spin converted in the node, not the class.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CParticleArea.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodes.h"

namespace {

struct ParticleArea : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CParticleArea", NodeFactory_CParticleArea);
        bHoldRand = 99;
    }
    CParticleArea* LoadArea(const WsValues& values)
    {
        WsTokens data;
        wsAdvancedNode(&data, WsAdvancedNode{});
        WsNodeRecord record = NodeRecord("refpoint", "Motes", data, {}, "", "CParticleArea");
        record.entityClass = ClassRecord("Particle Area Effect", values);
        return LoadNodes<CParticleArea>({record});
    }
    // The motes of the list, in order.
    static std::vector<CParticleList*> Motes(CParticleList& head)
    {
        std::vector<CParticleList*> motes;
        CLinkedList* link = head.m_pNext;
        for (int i = 0; i < head.m_count; i++, link = link->m_pNext)
            motes.push_back(static_cast<CParticleList*>(link));
        return motes;
    }
    static void Put(CParticleList* mote, float z, float fade)
    {
        mote->position[0] = mote->position[1] = 0.0f;
        mote->position[2] = z;
        mote->position[3] = 1.0f;
        mote->fade = fade;
        mote->driftVelocity[0] = mote->driftVelocity[1] = mote->driftVelocity[2] = 0.0f;
    }
};

TEST_F(ParticleArea, MotesFollowTheCameraThroughTheirStates)
{
    CParticleArea* area = LoadArea({{"fParticles", 3}, {"fHalfSize", 100.0}, {"fSpin", 90.0}, {"fSpinSpread", 0.0}});
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->m_state, CParticleArea::STATE_DORMANT);
    EXPECT_EQ(area->m_dormant.m_count, 3);
    EXPECT_FLOAT_EQ(area->m_spinSpeed, 1.5707963f);
    EXPECT_EQ(area->m_pSettings->fSpin, 90.0f) << "the class keeps its degrees";

    // The first update scatters every mote in the cube in front of the camera (centre (0, 0, 100)).
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    area->Update();
    EXPECT_EQ(area->m_state, CParticleArea::STATE_RUNNING);
    EXPECT_EQ(area->m_pLastCamera, camera);
    ASSERT_EQ(area->m_active.m_count, 3);
    for (CParticleList* mote : Motes(area->m_active)) {
        EXPECT_LE(std::fabs(mote->position[0]), 100.0f);
        EXPECT_LE(std::fabs(mote->position[2] - 100.0f), 100.0f);
        EXPECT_EQ(mote->position[3], 1.0f);
        EXPECT_EQ(mote->fade, 0.0f);
        EXPECT_EQ(mote->targetFade, 1.0f);
    }

    // Running: one inside fades in at 15 a second, one outside fades out and
    // stays until faded, one fully faded out outside is placed again.
    std::vector<CParticleList*> motes = Motes(area->m_active);
    Put(motes[0], 100.0f, 0.0f);
    Put(motes[1], 300.0f, 0.5f);
    motes[1]->targetFade = 0.0f;
    Put(motes[2], -300.0f, 0.0f);
    motes[2]->targetFade = 0.0f;
    area->Update();
    EXPECT_FLOAT_EQ(motes[0]->fade, 0.25f);
    EXPECT_EQ(motes[0]->targetFade, 1.0f);
    EXPECT_FLOAT_EQ(motes[1]->fade, 0.25f);
    EXPECT_EQ(motes[1]->targetFade, 0.0f);
    EXPECT_EQ(motes[1]->position[2], 300.0f);
    EXPECT_LE(std::fabs(motes[2]->position[2] - 100.0f), 100.0f) << "placed again";
    EXPECT_EQ(motes[2]->targetFade, 1.0f);
    EXPECT_FLOAT_EQ(motes[0]->angle, 1.5707963f / 60.0f) << "spun";
    EXPECT_EQ(area->m_active.m_count, 3);

    // A jump of more than 100 scatters again; motes already inside the new cube (centre (0, 0, 250)) wait.
    Put(motes[0], 100.0f, 1.0f);
    Put(motes[1], 300.0f, 1.0f);
    Put(motes[2], 260.0f, 1.0f);
    camera->fTransform->SetPosition(0.0f, 0.0f, 150.0f);
    area->Update();
    EXPECT_EQ(area->m_active.m_count, 1);
    EXPECT_EQ(area->m_dormant.m_count, 2);
    EXPECT_EQ(motes[1]->fade, 1.0f) << "kept as it was";
    EXPECT_EQ(motes[0]->fade, 0.0f) << "placed again";

    // A move of 100 or less does not.
    camera->fTransform->SetPosition(0.0f, 0.0f, 250.0f);
    area->Update();
    EXPECT_EQ(area->m_active.m_count, 3);
}

TEST_F(ParticleArea, AnAreaWithoutMotesOnlyRecordsTheCamera)
{
    CParticleArea* area = LoadArea({{"fParticles", 0}});
    ASSERT_NE(area, nullptr);
    camera->fTransform->SetPosition(1.0f, 2.0f, 3.0f);
    area->Update();
    EXPECT_EQ(area->m_state, CParticleArea::STATE_RUNNING);
    EXPECT_EQ(area->m_lastCameraPosition[2], 3.0f);
    EXPECT_EQ(area->m_lastCameraValid, 1.0f);
    area->Render_Foreground(nullptr);
}

TEST_F(ParticleArea, SpritesTakeTheClassColourWithAlphaTimesTheFade)
{
    CParticleArea* area =
        LoadArea({{"fParticles", 1}, {"fHalfSize", 100.0}, {"fColour", {100, 50, 25, 120}}, {"fSize", 10.0}});
    ASSERT_NE(area, nullptr);
    area->Update();
    CParticleList* mote = Motes(area->m_active)[0];
    Put(mote, 100.0f, 0.5f);
    area->Render_Foreground(nullptr);
    EXPECT_EQ(int(area->m_pVerts[0].colour[0]), 100);
    EXPECT_EQ(int(area->m_pVerts[0].colour[2]), 25);
    EXPECT_EQ(int(area->m_pVerts[0].colour[3]), 60) << "120 x 0.5";
}

}   // namespace
