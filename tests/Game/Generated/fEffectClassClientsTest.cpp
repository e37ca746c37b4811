// The resource clients of the game's effect classes: shared and private
// textures, the effect reference's collision mesh, the bird area's and the
// boss shield's actors, and the portal's class-wide flash texture, which
// every registered portal holds a reference to.
#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "GameSchema/fEntityClasses.h"
#include "feCore/CFActorResource.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/frRuntime.h"

namespace {

using EffectClassClients = GameClasses;

// The flash texture's name.
constexpr uint32_t kFlash = 0xC3BF1F0F;

// Both fires are registered with the same arguments, so the second registration finds the clients
// the first one made and adds a reference instead of making its own. The counts therefore stand at
// 2 after both registrations and at 1 once a has let go.
TEST_F(EffectClassClients, TwoFiresShareTheirThreeTexturesUntilOneUnregisters)
{
    auto* a = Made<CECFireEffect>("FireEffect");
    auto* b = Made<CECFireEffect>("FireEffect");
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    // The clients are kept in local pointers because unregistering clears a's references, while
    // the clients themselves live on through b and are still inspected below.
    CFResourceClient* flames[3] = {a->fFlameTexture1.client, a->fFlameTexture2.client, a->fFlameTexture3.client};
    EXPECT_EQ(b->fFlameTexture1.client, flames[0]);
    EXPECT_EQ(b->fFlameTexture2.client, flames[1]);
    EXPECT_EQ(b->fFlameTexture3.client, flames[2]);
    for (CFResourceClient* flame : flames) {
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->fRefCount, 2);
        EXPECT_EQ(flame->fType, FRESOURCECLIENT_TEXTURE);
    }
    EXPECT_NE(flames[0], flames[1]);
    EXPECT_NE(flames[1], flames[2]);
    a->UnregisterResourceClients();
    for (CFResourceClient* flame : flames) {
        EXPECT_EQ(flame->fRefCount, 1);
        EXPECT_TRUE(flame->fIsRegistered());
    }
    EXPECT_EQ(a->fFlameTexture1.client, nullptr);
    a->Release();
    b->Release();
}

// Unlike the fires' textures, these clients are not shared. Two instances that name the same
// texture or actor get a client each, with a count of 1, so unregistering one instance cannot
// affect the other's.
TEST_F(EffectClassClients, PrivateClientsAreOnePerReferenceAndCrcZeroMakesNone)
{
    // Only the fourth texture is given the name 0. The other eight must still get clients, which
    // shows that an empty reference in the middle does not stop the ones after it.
    auto* flare = Parsed<CECLensFlareEffect>("LensFlare Effect", {{"fElementTexture4", 0u}});
    auto* other = Made<CECLensFlareEffect>("LensFlare Effect");
    flare->RegisterResourceClients(world, 1, 2);
    other->RegisterResourceClients(world, 1, 2);
    // The array holds the addresses of the references, not their clients, so the same entries can
    // be read again after unregistering to see that each client was cleared.
    TFResourceReference* textures[] = {&flare->fElementTexture1, &flare->fElementTexture2, &flare->fElementTexture3,
                                       &flare->fElementTexture4, &flare->fElementTexture5, &flare->fElementTexture6,
                                       &flare->fElementTexture7, &flare->fElementTexture8, &flare->fElementTexture9};
    for (TFResourceReference* texture : textures) {
        if (texture == &flare->fElementTexture4) {
            EXPECT_EQ(texture->client, nullptr);
            continue;
        }
        ASSERT_NE(texture->client, nullptr);
        EXPECT_EQ(texture->client->fRefCount, 1);
        EXPECT_TRUE(texture->client->fIsRegistered());
    }
    EXPECT_NE(flare->fElementTexture1.client, other->fElementTexture1.client);

    auto* reference = Parsed<CECEffectRef>("EffectRef", {{"fCollisionMesh", "rock"}});
    auto* birds = Parsed<CECBirdAreaEffect>("Bird Area Effect", {{"fActor", "crow"}});
    // The second bird area names the same actor as the first, so that sharing by name would show
    // as equal client pointers.
    auto* moreBirds = Parsed<CECBirdAreaEffect>("Bird Area Effect", {{"fActor", "crow"}});
    // The list's element type is spelled out because the pointers are of different classes, and a
    // bare braced list could not deduce one common type.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{reference, birds, moreBirds})
        c->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(reference->fCollisionMesh.client, nullptr);
    EXPECT_EQ(reference->fCollisionMesh.client->fType, EFResourceClientType(7));
    ASSERT_NE(birds->fActor.client, nullptr);
    EXPECT_EQ(birds->fActor.client->fType, FRESOURCECLIENT_ACTOR);
    EXPECT_NE(birds->fActor.client, moreBirds->fActor.client);
    EXPECT_EQ(birds->fActor.client->fRefCount, 1);

    // The flare still has one reference without a client here, so unregistering has to cope with a
    // null client as well as with live ones.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{flare, other, reference, birds, moreBirds})
        c->UnregisterResourceClients();
    for (TFResourceReference* texture : textures)
        EXPECT_EQ(texture->client, nullptr);
    EXPECT_EQ(birds->fActor.client, nullptr);
    EXPECT_EQ(reference->fCollisionMesh.client, nullptr);
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{flare, other, reference, birds, moreBirds})
        c->Release();
}

// One of the three shields keeps its default and gets no client, while the two that name the same
// actor must not end up with a common one.
TEST_F(EffectClassClients, ShieldsNamingOneActorGetAnActorClientEach)
{
    auto* a = Parsed<CECBossShieldEffect>("Boss Shield Effect", {{"fActor", "shield"}});
    auto* b = Parsed<CECBossShieldEffect>("Boss Shield Effect", {{"fActor", "shield"}});
    auto* none = Made<CECBossShieldEffect>("Boss Shield Effect");
    for (CECBossShieldEffect* shield : {a, b, none})
        shield->RegisterResourceClients(world, 1, 2);
    for (CECBossShieldEffect* shield : {a, b}) {
        // The cast gives null both when there is no client and when the client is of another type,
        // so the assertion after it covers the two cases at once.
        auto* actor = dynamic_cast<CFActorResource*>(shield->fActor.client);
        ASSERT_NE(actor, nullptr);
        // The first-prep bit is masked out, so the comparison holds whether or not that bit is set
        // at this moment. The remaining bits have to match exactly.
        EXPECT_EQ(actor->fActorFlags & ~uint32_t(FACTOR_FIRSTPREP), 0x28040020u);
        EXPECT_EQ(actor->fQueueLength, 0);
        EXPECT_EQ(actor->fNameCRC, bkStringLwrCRC("shield", 0));
        EXPECT_EQ(actor->fRefCount, 1);
        EXPECT_TRUE(actor->fIsRegistered());
    }
    EXPECT_NE(a->fActor.client, b->fActor.client);
    EXPECT_EQ(none->fActor.client, nullptr);
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fActor.client, nullptr);
    // The three are released in different states: a is already unregistered, b still holds its
    // client, and the last one never had any.
    for (CECBossShieldEffect* shield : {a, b, none})
        shield->Release();
}

// Sharing also works within a single instance. Each of the three references counts separately on
// the common client, giving 3, and each must be given back separately.
TEST_F(EffectClassClients, APortalWhoseTexturesNameOneTextureHoldsOneClient)
{
    auto* portal = Parsed<CECPortalEffect>(
        "PortalEffect", {{"fVortexTexture", "swirl"}, {"fOpeningTexture", "swirl"}, {"fRimTexture", "swirl"}});
    portal->RegisterResourceClients(world, 1, 2);
    CFResourceClient* swirl = portal->fVortexTexture.client;
    ASSERT_NE(swirl, nullptr);
    EXPECT_EQ(portal->fOpeningTexture.client, swirl);
    EXPECT_EQ(portal->fRimTexture.client, swirl);
    EXPECT_EQ(swirl->fRefCount, 3);
    ASSERT_NE(CECPortalEffect::m_flashTexture.client, nullptr);
    EXPECT_NE(CECPortalEffect::m_flashTexture.client, swirl);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client->fNameCRC, kFlash);
    // No unregistering comes first: releasing a registered portal must itself give up the
    // class-wide flash. This is the only registered portal, so the static pointer has to become
    // null rather than keep naming a client nobody holds.
    portal->Release();
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
}

// Registers the portals in one order and unregisters them in another.
class FlashOrders : public GameClasses, public testing::WithParamInterface<std::tuple<int, int>> {};

// The two parameters are numbers of permutation steps from 0 to 5, the first for the order of
// registering and the second for the order of unregistering.
TEST_P(FlashOrders, TheFlashStaysWhileAnyPortalIsRegisteredAndGoesWithTheLast)
{
    int up[3] = {0, 1, 2}, down[3] = {0, 1, 2};
    // Starting from the sorted order, k steps give the k-th permutation: 0 leaves 0,1,2, 1 gives
    // 0,2,1 and 5 gives 2,1,0. A sixth step would wrap round to the start.
    for (int i = 0; i < std::get<0>(GetParam()); i++)
        std::next_permutation(up, up + 3);
    for (int i = 0; i < std::get<1>(GetParam()); i++)
        std::next_permutation(down, down + 3);
    CECPortalEffect* portals[3];
    for (CECPortalEffect*& portal : portals)
        portal = Made<CECPortalEffect>("PortalEffect");
    // Making a portal sets the flash's name and deploy location but no client. The client appears
    // only with the first registration.
    EXPECT_EQ(CECPortalEffect::m_flashTexture.crc, kFlash);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.deploy, 4);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);

    CFResourceClient* flash = nullptr;
    for (int n = 0; n < 3; n++) {
        portals[up[n]]->RegisterResourceClients(world, 1, 2);
        // The first round stores the client and later rounds keep it, so each further registration
        // is compared with the original one. The count then climbs 1, 2, 3.
        flash = flash ? flash : CECPortalEffect::m_flashTexture.client;
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(CECPortalEffect::m_flashTexture.client, flash);
        EXPECT_EQ(flash->fRefCount, n + 1);
        EXPECT_TRUE(flash->fIsRegistered());
    }
    // The second call must change nothing. If it released again, the count after the first portal
    // would be 1 instead of 2, and the flash would vanish while a portal was still registered.
    for (int n = 0; n < 3; n++) {
        portals[down[n]]->UnregisterResourceClients();
        portals[down[n]]->UnregisterResourceClients();   // twice releases once
        // After the third portal nobody holds the client, so the saved pointer is not read any
        // more and only the static reference is checked.
        if (n < 2) {
            EXPECT_EQ(CECPortalEffect::m_flashTexture.client, flash);
            EXPECT_EQ(flash->fRefCount, 2 - n);
        }
    }
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
    for (CECPortalEffect* portal : portals)
        portal->Release();
}

// Every pair of the six orders of three: registration order by unregistration order.
INSTANTIATE_TEST_SUITE_P(EveryOrder, FlashOrders, testing::Combine(testing::Range(0, 6), testing::Range(0, 6)));

// Initialising a portal writes the class-wide name and deploy location. It must leave the client
// alone, or the two references held by a and b would be lost.
TEST_F(EffectClassClients, APortalMadeWhileOthersAreRegisteredLeavesTheirFlashAlone)
{
    auto* a = Made<CECPortalEffect>("PortalEffect");
    auto* b = Made<CECPortalEffect>("PortalEffect");
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    CFResourceClient* flash = CECPortalEffect::m_flashTexture.client;
    ASSERT_NE(flash, nullptr);
    // A kind-1 record of a later world makes a fresh class by the factory.
    auto* later = Read<CECPortalEffect>("PortalEffect");
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, flash);
    EXPECT_EQ(flash->fRefCount, 2);
    later->Release();   // never registered: releases nothing
    EXPECT_EQ(flash->fRefCount, 2);
    // Releasing a without unregistering it drops its share, from 2 to 1, and b's share keeps the
    // flash in place.
    a->Release();
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, flash);
    EXPECT_EQ(flash->fRefCount, 1);
    b->Release();
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
}

TEST_F(EffectClassClients, TheFlashMovesToAClientAnotherPortalStillHolds)
{
    auto* a = Made<CECPortalEffect>("PortalEffect");
    auto* b = Made<CECPortalEffect>("PortalEffect");
    // This has to follow the making of both portals, because each initialisation puts the deploy
    // location back to 4.
    CECPortalEffect::m_flashTexture.deploy = 1;   // in the registration's own package
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 3, 4);      // another package: a client of its own
    // The static reference still names a's client after b has registered. Its count of 1 shows
    // that b's reference went to a different client.
    CFResourceClient* first = CECPortalEffect::m_flashTexture.client;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fRefCount, 1);
    // This takes away the last reference to the first client, so the static must switch to the one
    // b holds. That client already existed beside the first, so the two addresses differ even if
    // the first is gone by the comparison.
    a->UnregisterResourceClients();
    CFResourceClient* second = CECPortalEffect::m_flashTexture.client;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->fRefCount, 1);
    EXPECT_TRUE(second->fIsRegistered());
    b->UnregisterResourceClients();
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
    a->Release();
    b->Release();
}

TEST_F(EffectClassClients, AFlashOutsideTheDeployLocationsIsNeverRegisteredAndFreedOnUnregistering)
{
    auto* portal = Made<CECPortalEffect>("PortalEffect");
    // As the class-wide location is set by initialisation, it is changed only after the portal
    // exists. A client is still made for such a location, but it stays unregistered, and
    // unregistering the portal has to clear it all the same.
    CECPortalEffect::m_flashTexture.deploy = 7;
    portal->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(CECPortalEffect::m_flashTexture.client, nullptr);
    EXPECT_FALSE(CECPortalEffect::m_flashTexture.client->fIsRegistered());
    portal->UnregisterResourceClients();
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
    // A name of 0 gives no client.
    CECPortalEffect::m_flashTexture.crc = 0;
    // The same portal is registered a second time after being unregistered, now with no flash to
    // take, and is then released in that state.
    portal->RegisterResourceClients(world, 1, 2);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
    portal->Release();
    // The static values outlive the portal, so the 0 and the 7 written above would stay until
    // another instance is initialised.
    Made<CECPortalEffect>("PortalEffect")->Release();   // the name and deploy location set again
    EXPECT_EQ(CECPortalEffect::m_flashTexture.crc, kFlash);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.deploy, 4);
}

}   // namespace
