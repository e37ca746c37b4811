// Lighting contexts: one active at a time, lights switched on in the actor
// layer only while their context is active, and the timed ambient colour.
#include "bActor/bLight.h"
#include "feCore/CFLightingContext.h"
#include "feModeTestEnv.h"

namespace {

// Works on two lighting contexts made by the class factory, with lights added to them, and reads
// the result from the actor layer's globals and light flags. A light is lit only while it is
// enabled and its context is the active one, and activating one context takes over from the other.
// TearDown releases both contexts and then expects no current context and no active light, which
// also covers a test that ends with its context still active.
struct LightingContext : feModeTestEnv {
    CFLightingContext* first = nullptr;
    CFLightingContext* second = nullptr;

    void SetUp() override
    {
        feModeTestEnv::SetUp();
        first = static_cast<CFLightingContext*>(feCreateClass("CFLightingContext"));
        second = static_cast<CFLightingContext*>(feCreateClass("CFLightingContext"));
    }

    void TearDown() override
    {
        first->Release();
        second->Release();
        EXPECT_EQ(fCurrentLightingContext, nullptr);
        EXPECT_EQ(bNoofActiveLights, 0);
        feModeTestEnv::TearDown();
    }

    static bool Lit(CFLightsource* light) { return light->fLight.flags & BLIGHTFLAG_ACTIVE; }
};

TEST_F(LightingContext, OnlyTheActiveContextsLightsAreLit)
{
    CFLightsource* on = first->AddLight(nullptr, FLIGHTFLAG_ENABLED);
    CFLightsource* off = first->AddLight(nullptr, 0);
    EXPECT_FALSE(Lit(on)) << "the context is not active yet";
    first->fActivate();
    EXPECT_TRUE(Lit(on));
    EXPECT_FALSE(Lit(off));
    first->Enable(off, 1);
    EXPECT_TRUE(Lit(off));
    second->fActivate();   // takes over
    EXPECT_EQ(fCurrentLightingContext, second);
    EXPECT_FALSE(Lit(on));
    EXPECT_FALSE(Lit(off));
    // Enabled while inactive: only the rings change until the next activation.
    first->Enable(on, 0);
    first->fActivate();
    EXPECT_FALSE(Lit(on));
    EXPECT_TRUE(Lit(off));
    first->DisableAllLights();
    EXPECT_EQ(bNoofActiveLights, 0);
    first->fDeactivate();
}

TEST_F(LightingContext, TheActorLayerLightsAtMostSixOfTheEnabledLights)
{
    for (int i = 0; i < 8; i++)
        first->AddLight(nullptr, FLIGHTFLAG_ENABLED);
    first->fActivate();
    // The limit of six belongs to the actor layer; the context still keeps all eight lights in its
    // enabled ring.
    EXPECT_EQ(bNoofActiveLights, bMaxActiveLights);
    EXPECT_NE(log.find("baEnableLight: max of 6 lights already active"), std::string::npos);
    int enabled = 0;
    // The list is a ring headed by the context's own fEnabledLights, so the walk ends on coming
    // back to that head.
    for (CFLightsource* light = first->fEnabledLights.fNext; light != &first->fEnabledLights; light = light->fNext)
        enabled++;
    EXPECT_EQ(enabled, 8);
}

TEST_F(LightingContext, ASharedLightOutlivesTheContext)
{
    CFLightsource* light = new ("File", 0, BALLOC_ENGINE) CFLightsource;
    EXPECT_EQ(first->AddLight(light, 0), light);
    EXPECT_EQ(light->fRefCount, 2);
    first->Release();
    // TearDown releases first, so a new context must take the place of the dead one.
    first = static_cast<CFLightingContext*>(feCreateClass("CFLightingContext"));
    EXPECT_EQ(light->fRefCount, 1);
    EXPECT_EQ(light->fNext, light);   // out of the dead context's ring
    EXPECT_EQ(light->Release(), 0);
}

TEST_F(LightingContext, TheAmbientColourIsSetOnEveryActivation)
{
    first->fActivate();
    EXPECT_EQ(bAmbientLight[0], 100);
    first->SetAmbientColour(200, 0, 100, FCHANGE_LINEAR, 4.0f);
    first->fUpdate(1.0f);
    first->fActivate();   // already active: the ambient colour is still set
    // One of four seconds is a quarter of the way: 100 + (200 - 100) / 4 = 125, and green 100 -
    // 100 / 4 = 75.
    EXPECT_EQ(bAmbientLight[0], 125);
    EXPECT_EQ(bAmbientLight[1], 75);
    first->fUpdate(3.0f);
    first->fActivate();
    EXPECT_EQ(bAmbientLight[0], 200);
    EXPECT_EQ(first->fAmbientChange.type, FCHANGE_NONE);
    first->fDeactivate();
}

} // namespace
