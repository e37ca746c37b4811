// Resource clients and their registration: deploy locations, sharing, any
// package, spoofed packages, validation handles, dependencies, and the
// clients that are refused.
#include "feCore/CFEnvironmentVars.h"
#include "fePackageTestEnv.h"

namespace {

using Events = std::vector<std::string>;

// A texture client that counts the live ones and logs its callbacks.
struct Client : CFTextureResource {
    // Passes itself as the callback's user pointer, which is how the static callback finds its
    // client again. Tests that set another callback lose the logging for that client.
    Client(unsigned int package, const char* name) : CFTextureResource(package, name)
    {
        live++;
        SetCallback(&Client::Heard, this);
    }
    ~Client() override { live--; }
    // Runs when something this client depends on loads or goes. The base class is called first,
    // then the event is logged. The cast holds because the tests make dependencies between these
    // clients only.
    void RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason) override
    {
        CFResourceClient::RequirementNotification(requirement, reason);
        events.push_back(tag + " notified " + std::to_string(int(reason)) + " by " +
                         static_cast<Client*>(requirement)->tag);
    }
    // The log shows the reason as a number: 0 when the client itself has loaded, 1 when it is
    // unloaded, 2 when a requirement has come and 3 when one goes. The other client is null for
    // the first two, so their entries end without a tag.
    static void Heard(EFResourceClientReason reason, CFResourceClient*, CFResourceClient* other, void* user)
    {
        auto* self = static_cast<Client*>(user);
        events.push_back(self->tag + " heard " + std::to_string(int(reason)) +
                         (other ? " of " + static_cast<Client*>(other)->tag : ""));
    }

    std::string tag = "client";
    // Shared by all clients, so the count still works after a client has been deleted, which is
    // just what it has to show.
    static int live;
    static Events events;
};
int Client::live;
Events Client::events;

// Lower-cases the name before hashing, so the case a test writes a name in makes no difference.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// Packages p and q hold a texture of the same name but of widths 8 and 16, so a client's width
// tells which package it loaded from. The third package has no such texture and serves as the
// spoofed one. Tests register clients with the mode made here and may leave them to it; the live
// count at the end shows whether they were all deleted.
class Clients : public fePackageTestEnv {
public:
    CFMode* mode = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        AddPackage("p", {Texture("t.tex", 8, 4)});
        AddPackage("q", {Texture("t.tex", 16, 4)});
        AddPackage("other", {Blob("nothing.bin", 64)});
        Publish(PackageSource::Loose);
        mode = PushNow(kModeA);
        // These are statics and would otherwise carry over from the test before.
        Client::live = 0;
        Client::events.clear();
    }

    void TearDown() override
    {
        // The base goes first, because clients still registered are only deleted when the
        // environment lets go of their mode. Checked earlier, the count would include them.
        fePackageTestEnv::TearDown();
        EXPECT_EQ(Client::live, 0);
    }

    // Without a package name the CRC is 0, for clients whose package is filled in at registration
    // or by hand.
    Client* Make(const char* package, const char* name = "t.tex", const char* tag = "client")
    {
        auto* client = new ("File", 0, BALLOC_ENGINE) Client(package ? Crc(package) : 0, name);
        client->tag = tag;
        return client;
    }

    // Runs frames until nothing is left to do, so the package and its clients have reached their
    // final state on return.
    void Load(const char* package, int priority = 4)
    {
        Request(package, priority, mode);
        RunUntilSettled();
    }
    // Priority 0 withdraws the mode's wish for the package, and the frames that follow unload it.
    void Unload(const char* package)
    {
        Request(package, 0, mode, 1);
        RunUntilSettled();
    }
};

TEST_F(Clients, DeployLocationsBindThePackages)
{
    // Each location with the package and the spoofed package it should leave in the client.
    // Nothing is loaded here, so the client's package stays as registration set it.
    const struct {
        int location;
        uint32_t package;
        uint32_t spoofed;
    } cases[] = {
        {FDEPLOY_FIRST, Crc("first"), 0},
        {FDEPLOY_SECOND, Crc("second"), 0},
        {FDEPLOY_FIRSTWITHSECOND, Crc("first"), Crc("second")},
        {FDEPLOY_ANY, FPACKAGECRC_ANY, 0},
    };
    for (const auto& c : cases) {
        Client* client = Make(nullptr);
        EXPECT_EQ(fRegisterResourceClientEx(client, mode, Crc("first"), Crc("second"), EFDeployLocation(c.location), 0),
                  client);
        EXPECT_TRUE(client->fIsRegistered());
        EXPECT_EQ(client->fPackageCRC, c.package) << c.location;
        EXPECT_EQ(client->fSpoofedPackageCRC, c.spoofed) << c.location;
        EXPECT_EQ(bool(client->fFlags & FRESOURCECLIENT_ANYPACKAGE), c.location == FDEPLOY_ANY);
        EXPECT_EQ(bool(client->fFlags & FRESOURCECLIENT_SPOOFED), c.location == FDEPLOY_FIRSTWITHSECOND);
        EXPECT_EQ(client->fMode, mode);
        EXPECT_EQ(mode->fResourceClients[FRESOURCECLIENT_TEXTURE].fNext, client) << "the newest first";
    }
    // A refused location still returns the client that was passed in, so the return value alone
    // does not tell success. Callers have to ask whether it is registered.
    for (int location : {0, 5}) {
        Client* client = Make(nullptr);
        EXPECT_EQ(fRegisterResourceClientEx(client, mode, Crc("first"), 0, EFDeployLocation(location), 0), client);
        EXPECT_FALSE(client->fIsRegistered()) << location;
        EXPECT_NE(log.find("deploy location " + std::to_string(location) + " refused"), std::string::npos);
        // Never registered, so no mode will delete it and the reference is still the test's.
        client->Release();
    }
}

// The type indexes the mode's lists: a type outside them is refused.
TEST_F(Clients, AClientOfNoModeListTypeStaysUnregistered)
{
    // The last value has only its top bit set and would be negative as a signed index, passing a
    // check of the upper bound alone.
    for (uint32_t type : {29u, 30u, 255u, 0x80000000u}) {
        auto* client = new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "t.tex", EFResourceClientType(type));
        EXPECT_EQ(feResourceHandler->RegisterClient(client, mode, 1), client);
        EXPECT_FALSE(client->fIsRegistered()) << type;
        // The handler's ring points back at itself, which means it holds no client.
        EXPECT_EQ(feResourceHandler->fClients.fRegNext, &feResourceHandler->fClients);
        // Attaching directly goes round the registration, so this path has to refuse the type on
        // its own.
        client->AttachToMode(mode);
        EXPECT_TRUE(client->fRingIsEmpty());
        client->Release();
    }
    EXPECT_NE(log.find("client type 29 refused"), std::string::npos);
}

TEST_F(Clients, AClientLoadsAsItsPackageComesAndGoes)
{
    Client* client = Make("p");
    feResourceHandler->RegisterClient(client, mode, 0);
    EXPECT_FALSE(client->fIsLoaded());
    EXPECT_EQ(client->Missing(), 1) << "no package of that name is known";
    // Asking with priority 0 makes the package known without wanting it, which is enough to turn
    // the answer from 1 to 0.
    Request("p", 0);
    EXPECT_EQ(client->Missing(), 0) << "its package may still come";
    Load("p");
    EXPECT_TRUE(client->fIsLoaded());
    EXPECT_EQ(client->fWidth, 8);
    Unload("p");
    EXPECT_FALSE(client->fIsLoaded());
    EXPECT_EQ(client->fTexture, nullptr);

    // Registering while the package is loaded loads at once.
    Load("p");
    // The first client is still registered, so both now load from the same package, each with its
    // own callback.
    Client* late = Make("p", "t.tex", "late");
    feResourceHandler->RegisterClient(late, mode, 0);
    EXPECT_TRUE(late->fIsLoaded());
    feResourceHandler->UnregisterClient(late);
    EXPECT_FALSE(late->fIsLoaded());
    EXPECT_EQ(Client::events, (Events{"client heard 0", "client heard 1", "client heard 0", "late heard 0"}))
        << "unregistering unloads without a callback";
    // Unregistering hands the client back to the test, while the first one is left for the mode to
    // delete.
    late->Release();
}

TEST_F(Clients, EqualSharedClientsAreOne)
{
    Load("p");
    Client* first = Make("p");
    // With nothing to share yet, the client that was passed in is kept and marked as shared.
    ASSERT_EQ(feResourceHandler->RegisterClient(first, mode, 1), first);
    EXPECT_TRUE(first->fFlags & FRESOURCECLIENT_SHARED);
    // The client passed in may be deleted by the call, so only the returned pointer may be used
    // afterwards.
    EXPECT_EQ(feResourceHandler->RegisterClient(Make("p"), mode, 1), first);
    EXPECT_EQ(Client::live, 1) << "the new one is deleted";
    EXPECT_EQ(first->fRefCount, 2);
    // A client of any package takes the one bound to a package.
    Client* any = Make(nullptr);
    // Set by hand, because this way of registering takes no deploy location.
    any->fPackageCRC = FPACKAGECRC_ANY;
    EXPECT_EQ(feResourceHandler->RegisterClient(any, mode, 1), first);
    EXPECT_EQ(first->fRefCount, 3);

    Client* unshared = Make("p");
    feResourceHandler->RegisterClient(unshared, mode, 0);
    EXPECT_FALSE(unshared->fFlags & FRESOURCECLIENT_SHARED);
    // The last but one argument asks for shared clients only. With 1 the search passes over the
    // newer unshared client; with 0, below, it finds that one first.
    EXPECT_EQ(feResourceHandler->FindResourceClientEx(Crc("t.tex"), FRESOURCECLIENT_TEXTURE, mode, Crc("p"), 0,
                                                      FDEPLOY_FIRST, 1, 0),
              first)
        << "the newest is unshared and left out";
    EXPECT_EQ(feResourceHandler->FindResourceClientEx(Crc("t.tex"), FRESOURCECLIENT_TEXTURE, mode, Crc("p"), 0,
                                                      FDEPLOY_FIRST, 0, 0),
              unshared);

    // A generic client and a typed one are never shared with each other.
    auto* generic = new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "t.tex", FRESOURCECLIENT_TEXTURE);
    // Name, type, package and mode all equal those of the first client, and still it is kept as a
    // client of its own.
    ASSERT_EQ(feResourceHandler->RegisterClient(generic, mode, 1), generic);
    auto* generic2 = new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "t.tex", FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(feResourceHandler->RegisterClient(generic2, mode, 1), generic);
    EXPECT_TRUE(generic->fIsLoaded());
    // The final argument picks between the two kinds: with 1 the search finds the generic client
    // and not the typed one.
    EXPECT_EQ(feResourceHandler->FindResourceClientEx(Crc("t.tex"), FRESOURCECLIENT_TEXTURE, mode, Crc("p"), 0,
                                                      FDEPLOY_FIRST, 1, 1),
              generic);

    // Three registrations gave three references. Two releases leave one, which keeps the client
    // registered until its mode goes.
    EXPECT_EQ(first->Release(), 2) << "releasing a shared client only counts down";
    EXPECT_EQ(first->Release(), 1);
    EXPECT_TRUE(first->fIsRegistered());
}

TEST_F(Clients, AClientOfAnyPackageTakesTheLeastWantedAndFollowsThePackages)
{
    Load("p", 4);
    Load("q", 1);
    Client* client = Make(nullptr);
    // Both packages offer the texture, so the order of their queues decides which one the client
    // gets.
    fRegisterResourceClientEx(client, mode, 0, 0, FDEPLOY_ANY, 0);
    ASSERT_TRUE(client->fIsLoaded());
    EXPECT_EQ(client->fPackageCRC, Crc("q")) << "queue 1 before queue 4";
    EXPECT_EQ(client->fWidth, 16);
    // Loading wrote the CRC of q into the client, so a search for a client of any package no
    // longer matches it.
    EXPECT_EQ(feResourceHandler->FindResourceClientEx(Crc("t.tex"), FRESOURCECLIENT_TEXTURE, mode, 0, 0,
                                                      FDEPLOY_ANY, 0, 0),
              nullptr)
        << "bound to the package it loaded from";
    // The client is loaded from the package that leaves, and p still has the texture, so it
    // changes over and its width goes from 16 to 8.
    Unload("q");
    ASSERT_TRUE(client->fIsLoaded()) << "on to the next package at once";
    EXPECT_EQ(client->fPackageCRC, Crc("p"));
    EXPECT_EQ(client->fWidth, 8);
}

// Mended: a package beginning to unload was still loaded while its clients
// heard of it, so a client of any package found it again and kept pointing
// into resources about to be deleted.
TEST_F(Clients, AClientOfAnyPackageDoesNotTakeTheLeavingPackageAgain)
{
    // Only p is loaded, so once it leaves there is no other package to change over to.
    Load("p", 4);
    Client* client = Make(nullptr);
    fRegisterResourceClientEx(client, mode, 0, 0, FDEPLOY_ANY, 0);
    ASSERT_TRUE(client->fIsLoaded());
    // Unloading begins inside this call. The client has to be unloaded and open to any package
    // again before the first frame runs.
    fePackageHandler->Flush(0, 0);
    EXPECT_FALSE(client->fIsLoaded());
    EXPECT_EQ(client->fPackageCRC, FPACKAGECRC_ANY);
    RunUntilSettled();   // p is still wanted: it comes back, and so does the client
    EXPECT_TRUE(client->fIsLoaded());
    EXPECT_EQ(Client::events, (Events{"client heard 0", "client heard 1", "client heard 0"}));
}

TEST_F(Clients, ASpoofedPackageMustBeLoadedToo)
{
    Client* client = Make(nullptr);
    fRegisterResourceClientEx(client, mode, Crc("p"), Crc("other"), FDEPLOY_FIRSTWITHSECOND, 0);
    // The package with the texture is there, but without the second one the client must not load.
    Load("p");
    EXPECT_FALSE(client->fIsLoaded());
    EXPECT_EQ(client->Missing(), 1) << "its package is loaded";
    Load("other");
    EXPECT_TRUE(client->fIsLoaded()) << "from its own package's data";
    EXPECT_EQ(client->fWidth, 8);
    // Its own package stays loaded throughout; losing the spoofed one is enough to unload the
    // client.
    Unload("other");
    EXPECT_FALSE(client->fIsLoaded());
    EXPECT_EQ(Client::events, (Events{"client heard 0", "client heard 1"}));
    Load("other");
    EXPECT_TRUE(client->fIsLoaded());
}

// Mended: a client whose own package came while its spoofed package was
// loaded kept no index, and stayed unloaded once the spoofed package left
// and came back.
TEST_F(Clients, AClientKeepsItsOwnPackageWhenItComesSecond)
{
    Client* client = Make(nullptr);
    fRegisterResourceClientEx(client, mode, Crc("p"), Crc("other"), FDEPLOY_FIRSTWITHSECOND, 0);
    // The spoofed package comes first here, the other way round from the test above, so the
    // arrival of p is what completes the pair.
    Load("other");
    Load("p");
    ASSERT_TRUE(client->fIsLoaded());
    Unload("other");
    EXPECT_FALSE(client->fIsLoaded());
    // Package p is not offered a second time, so the client can only load if it kept hold of p
    // while the other was away.
    Load("other");
    EXPECT_TRUE(client->fIsLoaded());
}

TEST_F(Clients, ValidationHandlesTellAReload)
{
    Load("p");
    Client* client = Make("p");
    feResourceHandler->RegisterClient(client, mode, 0);
    TFValidationHandle copy;
    // A new copy matches nothing, so the first check returns 0. The check also brings the copy up
    // to date, so each reload is told exactly once to every copy.
    EXPECT_EQ(client->CheckValid(copy), 0);
    EXPECT_EQ(client->CheckValid(copy), 1);
    EXPECT_EQ(client->CheckValid(copy), 1);
    EXPECT_EQ(client->Reload(), 1);
    EXPECT_EQ(client->CheckValid(copy), 0) << "unloaded and loaded again";
    EXPECT_EQ(client->CheckValid(copy), 1);
}

TEST_F(Clients, DependentsHearOfTheirRequirements)
{
    Load("p");
    Client* dependent = Make("p", "t.tex", "dependent");
    Client* requirement = Make("p", "t.tex", "requirement");
    feResourceHandler->RegisterClient(dependent, mode, 0);
    feResourceHandler->RegisterClient(requirement, mode, 0);
    // Drops the entries made by registering with a loaded package, so that the list starts with
    // the dependency.
    Client::events.clear();
    // Both clients are loaded already, so the dependent is told at once instead of at the next
    // load. The dependency also holds a reference to the requirement, which breaking it gives
    // back.
    EXPECT_EQ(feResourceHandler->CreateDependency(dependent, requirement), 1);
    EXPECT_EQ(requirement->fRefCount, 2);
    // The two directions mirror each other. On unloading, the dependent hears of the requirement's
    // going before the requirement's own callback runs; on loading, the requirement's callback
    // comes first. A dependent can thus let go while the requirement is still there.
    Unload("p");
    Load("p");
    feResourceHandler->BreakDependency(dependent, requirement);
    EXPECT_EQ(requirement->fRefCount, 1);
    EXPECT_EQ(dependent->fRequirements, nullptr);
    EXPECT_EQ(requirement->fDependents, nullptr);
    EXPECT_EQ(Client::events, (Events{
                                  // made between loaded clients
                                  "dependent notified 0 by requirement",
                                  "dependent heard 2 of requirement",
                                  // the package goes, offered in registration order
                                  "dependent heard 1",
                                  "dependent heard 3 of requirement",
                                  "dependent notified 1 by requirement",
                                  "requirement heard 1",
                                  // and comes back
                                  "dependent heard 0",
                                  "requirement heard 0",
                                  "dependent notified 0 by requirement",
                                  "dependent heard 2 of requirement",
                                  // broken between loaded clients
                                  "dependent heard 3 of requirement",
                                  "dependent notified 1 by requirement",
                              }));
}

// None of these clients is registered, so it is the plain reference count that deletes them. The
// requirement starts with its own reference and gains one for each dependent, 1 + 2 = 3.
TEST_F(Clients, DeletingAClientBreaksItsDependencies)
{
    Client* dependent = Make("p", "t.tex", "dependent");
    Client* requirement = Make("p", "t.tex", "requirement");
    Client* second = Make("p", "t.tex", "second");
    feResourceHandler->CreateDependency(dependent, requirement);
    feResourceHandler->CreateDependency(second, requirement);
    EXPECT_EQ(requirement->fRefCount, 3);
    dependent->Release();
    EXPECT_EQ(requirement->fRefCount, 2);
    EXPECT_EQ(requirement->fDependents->client, second);
    // One link is left in the ring and points to itself, so the deleted client's link was taken
    // out cleanly.
    EXPECT_EQ(requirement->fDependents->next, requirement->fDependents);
    second->Release();
    EXPECT_EQ(requirement->fDependents, nullptr);
    requirement->Release();
}

// Mended: with the link pool used up, the dependency was written through a
// null link.
TEST_F(Clients, AnExhaustedLinkPoolRefusesTheDependency)
{
    feEnvVars = new ("File", 0, BALLOC_ENGINE) CFEnvironmentVars;
    // Has to be set before the handler below is made, since that is when the size of its link pool
    // is fixed.
    feEnvVars->SetVar("resourcelinks", "3", 1);
    // The fixture's handler is kept aside and put back at the end, because the other clients and
    // the teardown belong to it.
    CFResourceHandler* handler = feResourceHandler;
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    EXPECT_EQ(feResourceHandler->fLinkCount, 3);
    Client* dependent = Make("p", "t.tex", "dependent");
    Client* requirement = Make("p", "t.tex", "requirement");
    // A dependency takes one link for each side, so this one uses two of the three.
    EXPECT_EQ(feResourceHandler->CreateDependency(dependent, requirement), 1);
    EXPECT_EQ(feResourceHandler->CreateDependency(requirement, dependent), 0) << "one link is left, two are needed";
    EXPECT_NE(log.find("out of resource links (3); dependency refused"), std::string::npos);
    EXPECT_EQ(dependent->fRefCount, 1) << "a refused requirement is not held";
    EXPECT_EQ(requirement->fRefCount, 2);
    EXPECT_EQ(requirement->fRequirements, nullptr);
    EXPECT_EQ(dependent->fDependents, nullptr);
    // The refused attempt must also leave the first dependency whole: its ring still has its
    // single link.
    EXPECT_EQ(dependent->fRequirements->next, dependent->fRequirements);
    // Both clients go while the small handler is still in place, because their links come from its
    // pool.
    dependent->Release();
    requirement->Release();
    delete feResourceHandler;
    feResourceHandler = handler;
    delete feEnvVars;
    feEnvVars = nullptr;
}

TEST_F(Clients, MissingTellsWhetherTheResourceCanStillCome)
{
    // Three ways to wait: a known package without the resource, a package that does not exist, and
    // one that will bring it.
    Client* absent = Make("p", "absent.tex");
    Client* unknown = Make("nowhere");
    Client* coming = Make("p");
    for (Client* client : {absent, unknown, coming})
        feResourceHandler->RegisterClient(client, mode, 0);
    Request("p", 4, mode);
    // Package p is wanted but not loaded yet, so nobody can tell that the texture is not in it.
    EXPECT_EQ(absent->Missing(), 0);
    EXPECT_EQ(unknown->Missing(), 1) << "no such package";
    Load("p");
    EXPECT_EQ(absent->Missing(), 1) << "its package came without it";
    EXPECT_FALSE(absent->fIsLoaded());
    EXPECT_TRUE(coming->fIsLoaded());
    EXPECT_EQ(coming->Missing(), 0);
    // Now the package has a handle, and it is the missing mark that makes the answer 1.
    fePackageHandler->GetPackageHandle("nowhere")->fFlags |= FPACKAGE_MISSING;
    EXPECT_EQ(unknown->Missing(), 1);
}

// A mode that goes releases its clients until they are deleted: another
// mode's sharing registration gets a client of its own, which outlives it.
TEST_F(Clients, SharingStaysWithinAMode)
{
    Load("p");
    // This mode is made directly and never pushed, so the test itself holds it and decides when it
    // goes.
    auto* other = new ("File", 0, BALLOC_ENGINE) CFMode("Other");
    Client* mine = Make("p", "t.tex", "mine");
    ASSERT_EQ(feResourceHandler->RegisterClient(mine, mode, 1), mine);
    Client* theirs = Make("p", "t.tex", "theirs");
    ASSERT_EQ(feResourceHandler->RegisterClient(theirs, other, 1), theirs) << "not the first mode's client";
    EXPECT_EQ(mine->fRefCount, 1);
    EXPECT_EQ(feResourceHandler->RegisterClient(Make("p"), other, 1), theirs) << "shared within its mode";
    EXPECT_EQ(theirs->fRefCount, 2);

    // The client has two references by now. The mode releases it until it is gone, so holding a
    // reference does not carry a client past the end of its mode.
    other->Release();
    EXPECT_EQ(Client::live, 1) << "the other mode took its own client with it";
    EXPECT_TRUE(mine->fIsLoaded());
    // The last reference, so this deletes the client while it is still registered and before its
    // mode goes.
    EXPECT_EQ(mine->Release(), 0);
}

TEST_F(Clients, AReplicaIsAnUnsharedClientOfTheSameResourceForAnotherMode)
{
    Load("p");
    CFMode* other = PushNow(kModeB);
    Client* client = Make("p");
    feResourceHandler->RegisterClient(client, mode, 1);
    // The package is loaded, so the replica loads as soon as it is registered. It is unshared even
    // though the original is shared.
    CFResourceClient* replica = client->ReplicateResourceClient(nullptr, other);
    ASSERT_NE(replica, nullptr);
    EXPECT_NE(replica, client);
    EXPECT_EQ(replica->fNameCRC, client->fNameCRC);
    EXPECT_EQ(replica->fPackageCRC, client->fPackageCRC);
    EXPECT_EQ(replica->fMode, other);
    EXPECT_FALSE(replica->fFlags & FRESOURCECLIENT_SHARED);
    EXPECT_TRUE(replica->fIsLoaded());
    EXPECT_EQ(static_cast<CFTextureResource*>(replica)->fWidth, 8);
    EXPECT_EQ(replica->fCallback, nullptr) << "the callback stays with the original";
}

// A callback may release other clients while a package is offered to every client.
TEST_F(Clients, ClientsReleasedDuringAnOfferAreSkipped)
{
    Client* first = Make("p", "t.tex", "first");
    Client* second = Make("p", "t.tex", "second");
    Client* third = Make("p", "t.tex", "third");
    // Registration order is also the order of the offer, so second is next in line when the
    // callback of first runs.
    for (Client* client : {first, second, third})
        feResourceHandler->RegisterClient(client, mode, 0);
    // Replaces the logging callback, which is why first leaves no entry in the log. Second holds a
    // single reference, so releasing it deletes it in the middle of the offer, and the walk must
    // not step onto it.
    first->SetCallback(
        [](EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* user) {
            if (reason == FRESOURCEREASON_LOADED)
                static_cast<Client*>(user)->Release();
        },
        second);
    Load("p");
    // First and third are left. Third still loads, so the offer went on past the gap.
    EXPECT_EQ(Client::live, 2);
    EXPECT_TRUE(third->fIsLoaded());
    EXPECT_EQ(Client::events, (Events{"third heard 0"}));
}

}   // namespace
