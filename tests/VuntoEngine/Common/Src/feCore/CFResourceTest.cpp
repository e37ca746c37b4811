// The data, generic, splash, string-table and texture clients over
// tool-built packages, and a mode that loads, uses and lets go of them.
#include <typeinfo>

#include "fePackageTestEnv.h"

namespace {

// Package names are hashed with bkStringLwrCRC, while the labels inside a string table are looked
// up with bkStringCRC. The two are not interchangeable, so keep this helper for package names.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// Fixture whose package is published but not yet requested. A test can therefore check its clients
// in the unloaded state first and call LoadP when it wants the resources to arrive.
class Resources : public fePackageTestEnv {
public:
    CFMode* mode = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        // Language variants differ in something a test can read, so it can tell which one was
        // picked: "Hello" against "Hallo", and a logo 4 wide against one 8 wide. The flag has
        // three frames of 1 ms each, and title.spl is a texture entry carrying the splash type
        // tag.
        AddPackage("p", {StringTable("strings.us", "GREETING \"Hello\"\nFAREWELL \"Bye\"\n"),
                         StringTable("strings.d", "GREETING \"Hallo\"\nFAREWELL \"Tschüss\"\n"),
                         Texture("logo_us", 4, 4), Texture("logo_d", 8, 8), Texture("flag.tex", 4, 2, {1, 1, 1}),
                         Texture("title.spl", 16, 8, {}, bFourCC("SPLA")), Blob("script.txt", 300, 'w')});
        Publish(PackageSource::MemoryMaster);
        mode = PushNow(kModeA);
    }

    template <class T>
    T* Registered(T* client)
    {
        // RegisterClient hands back the base class, so the cast restores the type that was passed
        // in. The mode is given as the client's owner.
        return static_cast<T*>(feResourceHandler->RegisterClient(client, mode, 0));
    }

    // Requests the package at priority 4 for the fixture's mode and runs until nothing is pending.
    // Clients registered beforehand have either found their resource or gone without by the time
    // this returns.
    void LoadP()
    {
        Request("p", 4, mode);
        RunUntilSettled();
    }
};

TEST_F(Resources, AStringTableThatIsNotLoadedSaysNoString)
{
    auto* strings = Registered(new ("File", 0, BALLOC_ENGINE) CFStringTableResource(Crc("p"), "strings"));
    const std::u16string none = u"NO STRING";
    EXPECT_EQ(strings->FindString("GREETING", 0), none);
    EXPECT_EQ(strings->FindStringByCRC(bkStringCRC("GREETING", 0), 0), none);
    EXPECT_EQ(strings->FindStringByIndex(0), none);
    // Text lookups answer a miss with a printable string, but entry lookups answer with null, so
    // callers of the latter have to check.
    EXPECT_EQ(strings->FindStringTableEntry("GREETING", 0), nullptr);
    EXPECT_EQ(strings->FindStringTableEntryByCRC(bkStringCRC("GREETING", 0), 0), nullptr);
}

TEST_F(Resources, AStringTableIsTheCurrentLanguagesAndItsLookupsNeverFail)
{
    auto* strings = Registered(new ("File", 0, BALLOC_ENGINE) CFStringTableResource(Crc("p"), "strings"));
    LoadP();
    ASSERT_TRUE(strings->fIsLoaded()) << "\"strings.us\": the name, '.' and the code";
    EXPECT_EQ(std::u16string(strings->FindString("GREETING", 0)), u"Hello");
    EXPECT_EQ(std::u16string(strings->FindString("GREETING", 1)), u"Bye") << "one entry on";
    EXPECT_EQ(std::u16string(strings->FindStringByCRC(bkStringCRC("FAREWELL", 0), 0)), u"Bye");
    EXPECT_EQ(std::u16string(strings->FindString("ABSENT", 0)), u"NO STRING");
    EXPECT_NE(strings->FindStringTableEntry("FAREWELL", 0), nullptr);
    // The highest valid index is count - 1. With two entries, index 1 gives "Bye", while 2, -1 and
    // 1073741824 all lie outside the table and must give the fallback text.
    const uint32_t count = strings->fTable->stringCount;
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::u16string(strings->FindStringByIndex(int(count) - 1)), u"Bye");
    for (int index : {int(count), -1, 1 << 30})
        EXPECT_EQ(std::u16string(strings->FindStringByIndex(index)), u"NO STRING") << index;

    // The language counts when the client loads.
    bkSetLanguage(BLANGUAGE_GERMAN);
    // Changing the language does not touch a table that is already loaded. Only the Reload that
    // follows picks "strings.d" and turns "Hello" into "Hallo".
    EXPECT_EQ(std::u16string(strings->FindString("GREETING", 0)), u"Hello");
    EXPECT_EQ(strings->Reload(), 1);
    EXPECT_EQ(std::u16string(strings->FindString("GREETING", 0)), u"Hallo");
}

// Other resources' language variants are "<name>_<code>": the registry's own fallback.
TEST_F(Resources, ATextureNamedForALanguageIsFoundByItsName)
{
    // The package has no entry called plain "logo", so this client can only load through a
    // language variant: "logo_us" at first, then "logo_d" after the switch and reload.
    auto* logo = Registered(new ("File", 0, BALLOC_ENGINE) CFTextureResource(Crc("p"), "logo"));
    LoadP();
    ASSERT_TRUE(logo->fIsLoaded());
    EXPECT_EQ(logo->fWidth, 4);
    bkSetLanguage(BLANGUAGE_GERMAN);
    logo->Reload();
    EXPECT_EQ(logo->fWidth, 8);
}

TEST_F(Resources, ATextureClientSelectsFrames)
{
    auto* flag = Registered(new ("File", 0, BALLOC_ENGINE) CFTextureResource(Crc("p"), "flag.tex"));
    EXPECT_EQ(flag->SetFrame(1), -1) << "not loaded";
    EXPECT_EQ(flag->SetFrameByTime(0.0f), -1);
    LoadP();
    ASSERT_TRUE(flag->fIsLoaded());
    EXPECT_EQ(flag->fWidth, 4);
    EXPECT_EQ(flag->fHeight, 2);
    EXPECT_EQ(flag->fFormat, flag->fTexture->format);
    // Frame numbers wrap over the three frames in both directions: 4 becomes 4 - 3 = 1, and -1
    // becomes 3 - 1 = 2. The return value is the frame actually selected.
    EXPECT_EQ(flag->SetFrame(2), 2);
    EXPECT_EQ(flag->SetFrame(4), 1) << "wrapped";
    EXPECT_EQ(flag->SetFrame(-1), 2) << "from the end";
    // Frames of 1 ms each: 1.9 ms is cut to 1 ms, the second frame.
    EXPECT_EQ(flag->SetFrameByTime(0.0019f), 1);
    EXPECT_EQ(flag->SetFrameByTime(0.0025f), 2);
    EXPECT_EQ(flag->SetFrameByTime(0.0031f), 0) << "the animation wraps";
}

TEST_F(Resources, SplashDataAndGenericClients)
{
    auto* splash = Registered(new ("File", 0, BALLOC_ENGINE) CFSplashResource(Crc("p"), "title.spl"));
    auto* script = Registered(new ("File", 0, BALLOC_ENGINE) CFDataResource(Crc("p"), "script.txt"));
    auto* absent = Registered(new ("File", 0, BALLOC_ENGINE) CFDataResource(Crc("p"), "absent.txt"));
    auto* generic =
        Registered(new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "flag.tex", FRESOURCECLIENT_TEXTURE));
    // The name exists but the entry is a texture, so a client asking for a splash must stay
    // unloaded instead of receiving data of another type.
    auto* wrongType =
        Registered(new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "flag.tex", FRESOURCECLIENT_SPLASH));
    LoadP();
    ASSERT_TRUE(splash->fIsLoaded());
    EXPECT_EQ(splash->fSplash->width, 16);
    ASSERT_TRUE(script->fIsLoaded());
    EXPECT_EQ(script->fDataLength, 300);
    EXPECT_EQ(script->fData[0], 'w');
    const CFPackage* p = Package("p");
    // With a memory master the data client points straight into the master image and makes no
    // copy, so its pointer has to fall inside the image's bounds.
    const uint8_t* master = fePackageHandler->fMasterPackage->image;
    EXPECT_TRUE(script->fData > master && script->fData < master + fePackageHandler->fMasterPackage->fileLength)
        << "in place, in the master's memory";
    EXPECT_FALSE(absent->fIsLoaded());
    // Missing tells a resource that the package turned out not to hold from one that is still on
    // its way.
    EXPECT_EQ(absent->Missing(), 1);
    ASSERT_TRUE(generic->fIsLoaded());
    EXPECT_TRUE(generic->fFlags & FRESOURCECLIENT_GENERIC);
    EXPECT_EQ(static_cast<_TBTexture*>(generic->fResource)->width, 4);
    EXPECT_FALSE(wrongType->fIsLoaded());

    // Dropping the priority to 0 unloads the package. The clients stay registered, so their
    // resource pointers must be cleared or they would go on pointing at data that has been let go.
    Request("p", 0, mode, 1);
    RunUntilSettled();
    EXPECT_EQ(p->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(splash->fSplash, nullptr);
    EXPECT_EQ(script->fData, nullptr);
    EXPECT_EQ(generic->fResource, nullptr);
}

TEST_F(Resources, EachClientReplicatesAsItsOwnClass)
{
    LoadP();
    CFResourceClient* const clients[] = {
        new ("File", 0, BALLOC_ENGINE) CFDataResource(Crc("p"), "script.txt"),
        new ("File", 0, BALLOC_ENGINE) CFResource(Crc("p"), "flag.tex", FRESOURCECLIENT_TEXTURE),
        new ("File", 0, BALLOC_ENGINE) CFSplashResource(Crc("p"), "title.spl"),
        new ("File", 0, BALLOC_ENGINE) CFStringTableResource(Crc("p"), "strings"),
        new ("File", 0, BALLOC_ENGINE) CFTextureResource(Crc("p"), "flag.tex"),
    };
    // The package is already in, so each copy has to be loaded as soon as it is made, with no
    // frames run in between. Only the generic bit of the flags is compared.
    for (CFResourceClient* client : clients) {
        CFResourceClient* copy = client->ReplicateResourceClient(nullptr, mode);
        // typeid of a dereferenced polymorphic pointer gives the dynamic class, so a copy made as
        // a plain base client would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*client));
        EXPECT_EQ(copy->fType, client->fType);
        EXPECT_EQ(copy->fFlags & FRESOURCECLIENT_GENERIC, client->fFlags & FRESOURCECLIENT_GENERIC);
        EXPECT_TRUE(copy->fIsLoaded()) << typeid(*client).name();
        client->Release();
    }
}

// A mode that wants a package while it is on the stack and keeps its clients.
class UsingMode : public TestMode {
public:
    UsingMode() : TestMode("UsingMode") {}
    void Pushed(void* parameter) override
    {
        TestMode::Pushed(parameter);
        fePackageHandler->SetPackagePriority("p", FPACKAGEPRIORITY_TOP, this, 0);
        // The client is built with package CRC 0 and gets its package from the registration call.
        // The texture below passes 0 in both places and so names no package at all, yet it must
        // still find flag.tex.
        strings = static_cast<CFStringTableResource*>(fRegisterResourceClientEx(
            new ("File", 0, BALLOC_ENGINE) CFStringTableResource(0, "strings"), this, Crc("p"), 0, FDEPLOY_FIRST, 1));
        texture = static_cast<CFTextureResource*>(fRegisterResourceClientEx(
            new ("File", 0, BALLOC_ENGINE) CFTextureResource(0u, "flag.tex"), this, 0, 0, FDEPLOY_ANY, 1));
    }
    // These pointers are good only while the mode is on the stack, because its clients go when it
    // is popped and released.
    CFStringTableResource* strings = nullptr;
    CFTextureResource* texture = nullptr;
};

TEST_F(Resources, AModeLoadsUsesAndLetsGoOfItsPackage)
{
    auto* using_ = new ("File", 0, BALLOC_ENGINE) UsingMode;
    feModeStack->Push(using_, nullptr);
    // Running the queue carries out the push, so Pushed has made its package request and
    // registered its clients before RunUntilSettled waits for them.
    feModeStack->fRunActionQueue();
    RunUntilSettled();
    ASSERT_TRUE(using_->strings->fIsLoaded());
    ASSERT_TRUE(using_->texture->fIsLoaded());
    EXPECT_EQ(std::u16string(using_->strings->FindString("FAREWELL", 0)), u"Bye");
    EXPECT_EQ(using_->texture->SetFrame(1), 1);
    EXPECT_EQ(Package("p")->fHighestPriority, 4);

    // Popped and released: its clients go, its request goes, and so does the package.
    feModeStack->fExtractModeNow(using_, nullptr);
    // The mode's top-priority request has to vanish with the mode. No frame is run first, so the
    // drop from 4 to 0 must happen during the extraction itself.
    EXPECT_EQ(Package("p")->fHighestPriority, 0);
    Request("p", 0, mode, 1);
    RunUntilSettled();
    EXPECT_EQ(Package("p")->fState, FPACKAGESTATE_IDLE);
    // The client list is a ring whose head links to itself when it is empty.
    EXPECT_EQ(feResourceHandler->fClients.fRegNext, &feResourceHandler->fClients) << "no client is left";
}

}   // namespace
