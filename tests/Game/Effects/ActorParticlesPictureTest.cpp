// The actor particle system drawn: a grey square actor at each live
// particle, turned, scaled and faded as its particle, compared with a stored
// picture (every channel within 2) and a few pixels worked out by hand.
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "VuntoEngine/Common/Src/feCore/feActorPictureEnv.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

namespace {

constexpr int kSlots = 4;

struct ActorParticles : feActorPictureEnv {
    CFWorldNodeActorParticleSystem* node = nullptr;

    void SetUp() override
    {
        feActorPictureEnv::SetUp();
        // A grey square of side 20 (10 about its middle), which fades whole.
        AddPackage("actors", {Actor("pebble.act", Model(10.0f, BACTORFLAG_FADEDALPHA))});
        Publish(PackageSource::Loose);
        node = new ("File", 0, BALLOC_GAME) CFWorldNodeActorParticleSystem;
        auto* settings = static_cast<CECDefaultActorParticleSystem*>(EntityClassFactory_DefaultActorParticleSystem());
        settings->fFadeInTime = 0.5f;
        settings->fFadeOutTime = 0.5f;
        node->fCurrentClass = settings;
        node->fParticles = static_cast<TFParticle*>(bkHeapAlloc(kSlots * sizeof(TFParticle), "File", 0, 0));
        std::memset(node->fParticles, 0, kSlots * sizeof(TFParticle));
        node->fParticleCount = kSlots;
        node->fActorResource = Register(Make<CFActorResource>("pebble.act", 0, 0x28240020));
        node->fActorResource->AddRef();
        Load("actors");
    }

    void TearDown() override
    {
        delete node;
        feActorPictureEnv::TearDown();
    }

    void Place(int slot, float x, float y, float size, float angle, float lifeLeft)
    {
        TFParticle& particle = node->fParticles[slot];
        particle.position[0] = x;
        particle.position[1] = y;
        particle.position[2] = 100.0f;
        particle.position[3] = 1.0f;
        particle.size = size;
        particle.angle = angle;
        particle.lifeLeft = lifeLeft;
        particle.totalLife = 2.0f;
    }

    static int Channel(int x, int y, int channel)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return rgba[channel];
    }
};

// Three particles 100 ahead: to the left whole (size 100: the actor's own
// size), in the middle half faded out (0.25 s of 0.5 left) and turned, to
// the right a quarter faded in (0.125 s old of 0.5) at half the size; the
// fourth slot is free and draws nothing.
TEST_F(ActorParticles, PictureOfActorsAtTheirParticles)
{
    ASSERT_NE(node->fActorResource->fInstance, nullptr);
    Place(0, -40.0f, 0.0f, 100.0f, 0.0f, 1.0f);
    Place(1, 0.0f, 0.0f, 100.0f, 0.3f, 0.25f);
    Place(2, 40.0f, 0.0f, 50.0f, 0.0f, 1.875f);
    bdClear(0x20, 0x20, 0x28, 128, 1.0f, 0, 0x1F);
    node->Render_Foreground(nullptr);
    bCheckPicture("effects/particles_actors.png", 2);
    // Untextured, the actor shows its vertex colour, 128 on every channel.
    // 100 ahead in a 60-degree view a unit is 256 / (100 tan 30) = 4.43
    // pixels: the left square's middle lies 177 pixels left of the centre,
    // its sides 44 pixels either way (size 100: the actor's own).
    for (int channel = 0; channel < 3; channel++) {
        EXPECT_NEAR(Channel(256 - 177, 224, channel), 128, 3) << "whole, channel " << channel;
        EXPECT_NEAR(Channel(256 - 177 + 40, 224, channel), 128, 3) << "inside its side";
        EXPECT_NEAR(Channel(256 - 177 + 48, 224, channel), channel == 2 ? 40 : 32, 2) << "outside its side";
        EXPECT_NEAR(Channel(20, 20, channel), channel == 2 ? 40 : 32, 2) << "background";
    }
    // The faded ones lie between the background and the whole one, the half
    // faded above the quarter.
    EXPECT_GT(Channel(256, 224, 0), Channel(256 + 177, 224, 0));
    EXPECT_GT(Channel(256 + 177, 224, 0), 32);
    EXPECT_LT(Channel(256, 224, 0), 128);
}

}   // namespace
