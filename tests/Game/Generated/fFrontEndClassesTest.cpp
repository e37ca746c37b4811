// The front end's widget classes: their defaults, plain blends, private
// texture clients, fix-up and copies.
#include <cstring>

#include "fGameClassesTestSupport.h"

namespace {

using FrontEndClasses = GameClasses;

// TearDown compares heap use with the level at the start, so each block gives its instance back
// with Release; one left out would show there as blocks left behind, even with every value right.
TEST_F(FrontEndClasses, WidgetsMadeWithoutARecordHoldTheirDefaults)
{
    auto* button = Made<CECFrontEnd_Button>("FrontEnd_Button");
    EXPECT_EQ(button->fWidgetId, 0);
    // A null client together with CRC 0 is the state before any registration; the deploy location
    // starts at 4, not at 0, so zeroing the whole reference would not give the default.
    for (const TFResourceReference* texture : {&button->fTexture1, &button->fTexture2, &button->fTexture3}) {
        EXPECT_EQ(texture->crc, 0u);
        EXPECT_EQ(texture->client, nullptr);
        EXPECT_EQ(texture->deploy, 4);
    }
    // The rows stand in the order fColour1, fColour2, fColour3, and memcmp takes all four bytes of
    // each, so one wrong channel fails its line.
    const uint8_t colours[3][4] = {{127, 127, 127, 20}, {255, 128, 127, 127}, {255, 253, 127, 127}};
    EXPECT_EQ(0, std::memcmp(button->fColour1, colours[0], 4));
    EXPECT_EQ(0, std::memcmp(button->fColour2, colours[1], 4));
    EXPECT_EQ(0, std::memcmp(button->fColour3, colours[2], 4));
    EXPECT_EQ(button->fActive, 1);
    EXPECT_EQ(button->fByte1, 255);
    button->Release();

    auto* checkbox = Made<CECFrontEnd_Checkbox>("FrontEnd_Checkbox");
    EXPECT_STREQ(checkbox->fString1, "CS_001_001");
    EXPECT_EQ(checkbox->fValue1, 2);
    checkbox->Release();

    auto* mesh = Made<CECFrontEnd_CollectibleMesh>("FrontEnd_CollectibleMesh");
    EXPECT_EQ(mesh->fHex2, 0x9F011414u);
    EXPECT_EQ(mesh->fHex4, 0x448630CEu);
    EXPECT_EQ(mesh->fValue5, 1.0f);   // the mesh's
    mesh->Release();

    // The briefing scroll box changes its base's second value.
    auto* text = Made<CECFrontEnd_TextScrollBox>("FrontEnd_TextScrollBox");
    // Base and derived class are made side by side, so that a 32 written into the base's default
    // by mistake would show in the scroll box, which must still hold 0.
    auto* briefing = Made<CECFrontEnd_BriefingScrollBox>("FrontEnd_BriefingScrollBox");
    EXPECT_EQ(text->fValue2, 0.0f);
    EXPECT_EQ(briefing->fValue2, 32.0f);
    EXPECT_EQ(briefing->fValue4, 1.0f);
    EXPECT_EQ(briefing->fByte1, 3);
    text->Release();
    briefing->Release();

    auto* menu = Made<CECFrontEnd_Menu>("FrontEnd_Menu");
    EXPECT_EQ(menu->fColour3[0], 192);
    EXPECT_EQ(menu->fColour3[3], 255);
    EXPECT_EQ(menu->fValue3, 30.0f);
    menu->Release();

    auto* item = Made<CECFrontEnd_ShopItem>("FrontEnd_ShopItem");
    EXPECT_EQ(item->fColour2[1], 255);   // the icon's 255, 255, 0, 255
    EXPECT_EQ(item->fColour2[2], 0);
    EXPECT_EQ(item->fItemShort, 100);
    EXPECT_EQ(item->fItemByte, 1);
    item->Release();

    auto* bar = Made<CECFrontEnd_ProgressBar>("FrontEnd_ProgressBar");
    EXPECT_EQ(bar->fColour3[0], 40);
    EXPECT_EQ(bar->fColour4[2], 100);
    EXPECT_EQ(bar->fShort1, 1);
    bar->Release();

    auto* splash = Made<CECFrontEnd_SplashScreen>("FrontEnd_SplashScreen");
    // Unlike the button's textures, this reference starts with a CRC already set, so a splash
    // screen without a record still names something.
    EXPECT_EQ(splash->fSplash.crc, 0x12656A27u);
    EXPECT_EQ(splash->fSplash.deploy, 4);
    EXPECT_EQ(splash->fValue1, 10.0f);
    splash->Release();
}

TEST_F(FrontEndClasses, AShopScrollBoxsVectorsHaveWOneAfterReadingAndInitialising)
{
    // The same values go through both encodings, since the text and the binary reader must fill
    // the same fields.
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        // A vector takes three numbers from the record and never its w. The token counts agree: 27
        // for this class against 15 for the mesh scroll box leaves 12, which is four vectors of
        // three.
        auto* box = Read<CECFrontEnd_ShopScrollBox>(
            "FrontEnd_ShopScrollBox", {{"fWidgetId", 5}, {"fValue8", 2.5}, {"fVector3", {1.0, -2.0, 3.5}}}, form);
        EXPECT_EQ(box->fWidgetId, 5);
        EXPECT_EQ(box->fValue8, 2.5f);   // the mesh scroll box's last field, then the four vectors
        const float third[4] = {1.0f, -2.0f, 3.5f, 1.0f};
        EXPECT_EQ(0, std::memcmp(box->fVector3, third, sizeof third));
        for (const float* v : {box->fVector1, box->fVector2, box->fVector4})
            EXPECT_EQ(v[3], 1.0f);
        // Spoiling w by hand shows that InitEntityClass itself sets it to 1; without this line the
        // value left from reading would pass the check.
        box->fVector1[3] = 0.0f;
        box->InitEntityClass();
        EXPECT_EQ(box->fVector1[3], 1.0f);
        box->Release();
    }
}

TEST_F(FrontEndClasses, WidgetsBlendTheirMarkedFieldsPlainly)
{
    auto* a = Read<CECFrontEnd_Menu>("FrontEnd_Menu", {{"fByte1", 13}, {"fByte2", 5}, {"fValue3", 10.0},
                                                      {"fColour1", {0, 100, 255, 10}}, {"fFocusUp", "Quit"}});
    auto* b = Read<CECFrontEnd_Menu>("FrontEnd_Menu", {{"fByte1", 3}, {"fByte2", 9}, {"fValue3", 20.0},
                                                      {"fColour1", {255, 200, 0, 30}}, {"fFocusUp", "Play"}});
    auto* menu = Made<CECFrontEnd_Menu>("FrontEnd_Menu");
    // The receiver is a third instance with defaults of its own, so a field that comes out neither
    // blended nor copied can be told from one taken from a or b.
    menu->BlendValues(a, b, 0.5f);
    EXPECT_EQ(menu->fValue3, 15.0f);
    const uint8_t half[4] = {127, 150, 127, 20};   // 127.5 truncated, 150, 127.5 truncated, 20
    EXPECT_EQ(0, std::memcmp(menu->fColour1, half, 4));
    // A blend of 5 and 9 at one half would give 7, and a copy would give 5 or 9; 0 is the menu's
    // own default.
    EXPECT_EQ(menu->fByte2, 0);            // not blended: as it was
    EXPECT_EQ(menu->fFocusUp.crc, 0u);     // references neither
    // 13 and 3 at 0.3: 9.99999905 with both products rounded, so 9 (a fused
    // blend gives exactly 10).
    menu->BlendValues(a, b, 0.3f);
    // The factor is the weight of the second instance and the first gets the rest: 13 * 0.7 + 3 *
    // 0.3, which is 9.1 + 0.9. Conversion to a byte truncates, so a sum a hair under 10 becomes 9.
    // The swapped weights would give about 6, so this also fixes the order of the arguments.
    EXPECT_EQ(menu->fByte1, 9);

    // A mesh's own values blend, its collectible mesh's hex words do not.
    auto* meshA = Read<CECFrontEnd_CollectibleMesh>("FrontEnd_CollectibleMesh", {{"fValue2", 2.0}, {"fHex1", 7u}});
    auto* meshB = Read<CECFrontEnd_CollectibleMesh>("FrontEnd_CollectibleMesh", {{"fValue2", 4.0}, {"fHex1", 9u}});
    auto* mesh = Made<CECFrontEnd_CollectibleMesh>("FrontEnd_CollectibleMesh");
    // At one half 2 and 4 give 3, while 7 and 9 in fHex1 would give 8 if the words were blended;
    // the 0 is the default kept.
    mesh->BlendValues(meshA, meshB, 0.5f);
    EXPECT_EQ(mesh->fValue2, 3.0f);
    EXPECT_EQ(mesh->fHex1, 0u);

    // The component blends nothing.
    auto* partA = Read<CECFrontEnd_Component>("FrontEnd_Component", {{"fValue1", 4}, {"fByte1", 8}});
    auto* part = Made<CECFrontEnd_Component>("FrontEnd_Component");
    // With one instance at both ends any blend would give its values, 4 and 8, whatever the
    // factor, so the defaults 0 and 1 can only mean that nothing was written.
    part->BlendValues(partA, partA, 0.5f);
    EXPECT_EQ(part->fValue1, 0);
    EXPECT_EQ(part->fByte1, 1);

    // The list's type is spelled out because the pointers are of different classes, and a plain
    // braced list could not settle on one element type.
    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{a, b, menu, meshA, meshB, mesh, partA, part})
        c->Release();
}

TEST_F(FrontEndClasses, TexturedWidgetsRegisterAPrivateClientPerNamedTextureAndReleaseIt)
{
    // The name "frame" is used three times over two widgets on purpose, to see whether clients get
    // shared by name. A texture value is either a name, which leaves the deploy location to its
    // default, or a pair of CRC and deploy location.
    auto* button = Read<CECFrontEnd_Button>("FrontEnd_Button", {{"fTexture1", "frame"}, {"fTexture3", "frame"}});
    auto* checkbox = Read<CECFrontEnd_Checkbox>("FrontEnd_Checkbox", {{"fTexture2", "tick"}});
    auto* item = Read<CECFrontEnd_ShopItem>("FrontEnd_ShopItem", {{"fTexture1", "frame"}, {"fTexture2", {0x55u, 2}}});
    auto* card = Read<CECFrontEnd_CollectorsCard>("FrontEnd_CollectorsCard", {{"fTexture3", "card"}});
    auto* splash = Read<CECFrontEnd_SplashScreen>("FrontEnd_SplashScreen", {{"fSplash", "title"}});
    const std::initializer_list<CFEntityClass*> all = {button, checkbox, item, card, splash};
    for (CFEntityClass* c : all)
        c->RegisterResourceClients(world, 1, 2);

    // Two private clients of one name, none for CRC 0.
    ASSERT_NE(button->fTexture1.client, nullptr);
    ASSERT_NE(button->fTexture3.client, nullptr);
    // This is where textures differ from environment maps, which share one client between classes
    // naming the same map.
    EXPECT_NE(button->fTexture1.client, button->fTexture3.client);
    EXPECT_EQ(button->fTexture2.client, nullptr);
    for (CFResourceClient* client : {button->fTexture1.client, checkbox->fTexture2.client, item->fTexture1.client,
                                     item->fTexture2.client, card->fTexture3.client}) {
        // The assertion ends the test here on a null client, before the lines below follow the
        // pointer.
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->fType, FRESOURCECLIENT_TEXTURE);
        // A count of 1 on both "frame" clients, the button's and the item's, rules out sharing
        // between widgets; a shared client would count every user.
        EXPECT_EQ(client->fRefCount, 1);
        EXPECT_TRUE(client->fIsRegistered());
    }
    // A CRC given as a number reaches the client as it stands, with no hashing.
    EXPECT_EQ(item->fTexture2.client->fNameCRC, 0x55u);
    EXPECT_EQ(checkbox->fTexture1.client, nullptr);
    // The splash screen's reference is its node's to use: no client, whatever its name.
    EXPECT_EQ(splash->fSplash.client, nullptr);
    EXPECT_EQ(splash->fSplash.crc, bkStringLwrCRC("title", 0));
    // The flag records that registration ran, not that a client came of it: here it is set with
    // the only reference checked still null.
    EXPECT_TRUE(splash->fFlags & FENTITYCLASS_CLIENTSREGISTERED);

    // Unregistering and releasing are separate loops because the null pointers are read in
    // between, while the instances are still alive.
    for (CFEntityClass* c : all)
        c->UnregisterResourceClients();
    EXPECT_EQ(button->fTexture1.client, nullptr);
    EXPECT_EQ(item->fTexture2.client, nullptr);
    EXPECT_EQ(card->fTexture3.client, nullptr);
    for (CFEntityClass* c : all)
        c->Release();
}

// A deploy location outside 1 to 4 registers nothing: the client the class
// made is its own, freed when the class unregisters.
TEST_F(FrontEndClasses, ATextureOfAnUnknownDeployLocationIsAClientOfTheClassAlone)
{
    // The two deploy locations lie on either side of the valid range, 7 above 4 and 0 below 1, so
    // both ends of the check are covered.
    auto* icon = Read<CECFrontEnd_Icon>("FrontEnd_Icon", {{"fTexture1", {0x1234u, 7}}, {"fTexture2", {0x99u, 0}}});
    icon->RegisterResourceClients(world, 1, 2);
    for (CFResourceClient* client : {icon->fTexture1.client, icon->fTexture2.client}) {
        ASSERT_NE(client, nullptr);
        EXPECT_FALSE(client->fIsRegistered());
    }
    icon->Release();   // unregisters the class, freeing both
}

TEST_F(FrontEndClasses, ScrollBoxesPanelsButtonsAndMenusFixUpTheirNodesOnPassZeroOnly)
{
    auto* icons = Read<CECFrontEnd_IconScrollBox>("FrontEnd_IconScrollBox",
                                                  {{"fFocusUp", "Up"}, {"fFocusDown", "Down"}, {"fNode3", "Bar"}});
    auto* shop = Read<CECFrontEnd_ShopScrollBox>("FrontEnd_ShopScrollBox", {{"fNode1", "List"}, {"fFocusUp", "Up"}});
    auto* briefing = Read<CECFrontEnd_BriefingScrollBox>("FrontEnd_BriefingScrollBox", {{"fLinkedNode", "Text"}});
    auto* panel = Read<CECFrontEnd_Panel>("FrontEnd_Panel", {{"fLinkedNode", "Root"}});
    auto* button = Read<CECFrontEnd_Button>("FrontEnd_Button", {{"fFocusDown", "Next"}});
    auto* menu = Read<CECFrontEnd_Menu>("FrontEnd_Menu", {{"fFocusUp", "Back"}});
    // The list also holds references that no record above names, such as the shop's fFocusDown and
    // the button's fFocusUp. Fix-up has to clear these too, or a stale node pointer would survive
    // in them.
    const std::vector<TFNodeReference*> references = {
        &icons->fFocusUp, &icons->fFocusDown, &icons->fNode3,      &shop->fNode1,       &shop->fFocusUp,
        &shop->fFocusDown, &briefing->fLinkedNode, &panel->fLinkedNode, &button->fFocusUp, &button->fFocusDown,
        &menu->fFocusUp,  &menu->fFocusDown,
    };
    const std::initializer_list<CFEntityClass*> all = {icons, shop, briefing, panel, button, menu};
    ExpectNodesFixedUpOnPassZeroOnly(all, references);
    // Fix-up writes the node and leaves the CRC, so the same reference can be looked up again on a
    // later pass. The CRC is that of the lower-cased name, so "Bar" and "bar" are one name.
    EXPECT_EQ(icons->fNode3.crc, bkStringLwrCRC("Bar", 0));
    for (CFEntityClass* c : all)
        c->Release();
}

TEST_F(FrontEndClasses, ACopyTakesEveryFieldTheChangedDefaultsAndTheStringsIncluded)
{
    // The value 4.5 is neither this class's default of 32 nor the base's 0, so a copy that ran the
    // constructor and missed the field cannot pass.
    auto* briefing = Read<CECFrontEnd_BriefingScrollBox>(
        "FrontEnd_BriefingScrollBox", {{"fValue2", 4.5}, {"fString1", "BRIEF_1"}, {"fLinkedNode", "Text"}});
    auto* copy = static_cast<CECFrontEnd_BriefingScrollBox*>(frReplicateEntityClass(briefing));
    EXPECT_NE(copy, briefing);
    EXPECT_EQ(copy->fFlags, 0u);
    EXPECT_EQ(copy->fValue2, 4.5f);
    EXPECT_STREQ(copy->fString1, "BRIEF_1");
    EXPECT_EQ(copy->fLinkedNode.crc, bkStringLwrCRC("Text", 0));
    // The record does not give fValue4, so this is the changed default arriving in the copy beside
    // the values that were read.
    EXPECT_EQ(copy->fValue4, 1.0f);

    // The text differs from the default "CS_001_001", which a copy that skipped the string would
    // still show.
    auto* checkbox = Read<CECFrontEnd_Checkbox>("FrontEnd_Checkbox", {{"fString1", "CS_002_004"}});
    auto* checkboxCopy = static_cast<CECFrontEnd_Checkbox*>(frReplicateEntityClass(checkbox));
    EXPECT_STREQ(checkboxCopy->fString1, "CS_002_004");

    // A vector's w stays the copy's own.
    auto* box = Read<CECFrontEnd_ShopScrollBox>("FrontEnd_ShopScrollBox", {{"fVector2", {1.0, 2.0, 3.0}}});
    auto* bare = static_cast<CECFrontEnd_ShopScrollBox*>(box->ReplicateEntityClass());
    // The box has w at 1 after reading, so 0.25 marks the copy's own: taking all four floats would
    // end with 1, taking three leaves 0.25. The mark must be set before CopyEntityClass, the call
    // under test.
    bare->fVector2[3] = 0.25f;
    bare->CopyEntityClass(box);
    const float copied[4] = {1.0f, 2.0f, 3.0f, 0.25f};
    EXPECT_EQ(0, std::memcmp(bare->fVector2, copied, sizeof copied));

    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{briefing, copy, checkbox, checkboxCopy, box, bare})
        c->Release();
}

}   // namespace
