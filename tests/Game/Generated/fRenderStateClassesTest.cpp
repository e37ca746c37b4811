// Render-state blocks and light groups: every block's defaults as the
// display layer receives them, the record's enables and byte values, the
// light groups' second key, and the spectral-eyes block made before the
// class pool.
#include <string>
#include <vector>

#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "fGameClassesTestSupport.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

using RenderStateClasses = GameClasses;

// What the display layer was asked, in order: "key=value", or "key=value/parameter".
std::vector<std::string> gCalls;

// Stands in for the display layer's setter: it is passed to fApplyRenderStateBlock as the callback
// and only logs the call. The casts to int make sign-extended bytes readable, so 0xFFFFFFFB is
// logged as "6=-5" and not as 4294967291. It reports success each time, so no call is refused.
int Record(unsigned int key, unsigned int value, unsigned int parameter)
{
    std::string call = std::to_string(key) + "=" + std::to_string(int(value));
    // A zero parameter is left out of the text, so an entry without a slash also asserts that the
    // parameter was 0.
    if (parameter)
        call += "/" + std::to_string(int(parameter));
    gCalls.push_back(call);
    return BDRS_APPLIED;
}

// Returns a copy of the calls one block causes. The static_cast is unchecked, so the entity class
// passed in has to derive from CECBaseRenderStateBlock.
std::vector<std::string> Applied(const CFEntityClass* block)
{
    // gCalls is shared by the whole file; without the clear, the previous block's calls would lead
    // this block's list.
    gCalls.clear();
    fApplyRenderStateBlock(static_cast<const CECBaseRenderStateBlock*>(block), Record);
    return gCalls;
}

// Whole lists are compared, so a missing call, an extra one or a changed order fails. The order is
// a fixed one and not ascending: 10 comes first and 7 after 5.
TEST_F(RenderStateClasses, EachBlocksDefaultsReachTheDisplayLayerInKeyOrder)
{
    using Calls = std::vector<std::string>;
    // The field values in the next test show which key is which: 10 is fBlendMode, 6 fAlphaBlend,
    // 4 fCull, 3 fLighting, 2 fTextureWrap, 12 fViewSetup, 5 fZWrite and 7 fZCompare.
    const Calls base = {"10=0", "6=0", "4=0", "2=3", "5=1", "7=3"};
    const Calls overlay = {"10=0", "6=1", "4=0", "2=3", "12=1", "5=0", "7=1"};
    // Unlike the overlay, this sets lighting to 0 and has no entry for key 5, so depth writing
    // stays as the previous state left it.
    const Calls hud = {"10=0", "6=1", "4=0", "3=0", "2=3", "12=1", "7=1"};
    struct Case {
        EFEntityClassId id;
        Calls calls;
    };
    const Case cases[] = {
        {FENTITYCLASSID_BASERENDERSTATEBLOCK, base},
        {FENTITYCLASSID_GHOSTEYESRENDERSTATEBLOCK, base},
        {FENTITYCLASSID_PROPRENDERSTATEBLOCK, {"10=0", "6=0", "4=0", "2=3", "5=1", "7=2"}},
        {FENTITYCLASSID_SKYBOXRENDERSTATEBLOCK, {"10=0", "6=0", "4=0", "2=3", "5=0", "7=1"}},
        {FENTITYCLASSID_EFFECTRENDERSTATEBLOCK, {"10=0", "6=0", "4=0", "2=3", "5=0", "7=2"}},
        {FENTITYCLASSID_SPRITEBATCHRENDERSTATEBLOCK, {"10=0", "6=0", "4=0", "2=12", "5=0", "7=3"}},
        {FENTITYCLASSID_OVERLAYRENDERSTATEBLOCK, overlay},
        {FENTITYCLASSID_FRONTENDFORCEZWRITERENDERBLOCK, overlay},
        // The front end leaves depth alone; its mesh block forces compare 3 and writing.
        {FENTITYCLASSID_FRONTENDRENDERSTATEBLOCK, {"10=0", "6=1", "4=0", "2=3", "12=1"}},
        {FENTITYCLASSID_FRONTENDMESHRENDERSTATEBLOCK, {"10=0", "6=1", "4=0", "3=1", "2=3", "12=1", "5=1", "7=3"}},
        {FENTITYCLASSID_FRONTEND_HUDRENDERSTATE, hud},
        {FENTITYCLASSID_FRONTEND_SUBTRACTIVEHUDRENDERSTATE, {"10=3", "6=1", "4=0", "3=0", "2=3", "12=1", "7=1"}},
        // Its 12 for the wrap is carried but not applied.
        {FENTITYCLASSID_FRONTEND_ADDITIVEHUDRENDERBLOCK, {"10=1", "6=1", "4=0", "3=0", "12=1", "7=1"}},
        {FENTITYCLASSID_SPECTRALEYESRENDERSTATEBLOCK, {"10=0", "6=0", "4=1", "3=1", "2=3", "5=1", "7=3"}},
        {FENTITYCLASSID_SPECTRALTRAILRENDERSTATEBLOCK, {"10=1", "6=0", "4=0", "2=3", "5=1", "7=3"}},
        // 12 clamps in both directions.
        {FENTITYCLASSID_CLAMPEDNOLIGHTING, {"10=0", "6=0", "4=0", "3=0", "2=12", "5=1", "7=3"}},
        {FENTITYCLASSID_GLOSSMAPPEDRENDERSTATEBLOCK, {"10=4", "6=0", "4=0", "2=3", "5=1", "7=3"}},
    };
    // Bits 30 to 27, 23 and 21: six enables, matching the six calls in the base list.
    EXPECT_EQ(Shared<CECBaseRenderStateBlock>(FENTITYCLASSID_BASERENDERSTATEBLOCK)->fOverrides, 0x78A00000u);
    for (const Case& c : cases)
        EXPECT_EQ(Applied(fGlobalEntityClasses[c.id]), c.calls) << fGlobalEntityClasses[c.id]->fName;
    // The editable block has the base's record and defaults, without being a block.
    auto* editable = Shared<CECEditable_RenderStateBlock>(FENTITYCLASSID_EDITABLE_RENDERSTATEBLOCK);
    // Read field by field and not through Applied, whose cast needs a real block.
    EXPECT_EQ(editable->fOverrides, 0x78A00000u);
    // The filter, alpha test and stage value have defaults but are not enabled, which is why the
    // base list has no entry for keys 1, 15 or 13.
    EXPECT_EQ(editable->fTextureFilter, 4);
    EXPECT_EQ(editable->fAlphaTest, 5);
    EXPECT_EQ(editable->fStageValue, 1);
}

TEST_F(RenderStateClasses, EveryOverrideGoesInKeyOrderWithBytesSignExtendedAndTheStageValueAsParameter)
{
    WsValues values;
    // Each field gets a value of its own, so a logged call can be traced to one field: 104 can
    // only be fBlendMode, and it arrives under key 10.
    const char* const words[] = {"fTextureFilter", "fTextureWrap", "fCull", "fZCompare", "fBlendMode", "fAlphaTest"};
    const char* const bytes[] = {"fLighting", "fKey0", "fZWrite", "fWriteMask", "fAlphaBlend",
                                 "fFog", "fViewSetup", "fStageValue", "fKey14"};
    const char* const enables[] = {"fTextureFilterOn", "fTextureWrapOn", "fCullOn", "fZCompareOn", "fBlendModeOn",
                                   "fAlphaTestOn", "fLightingOn", "fKey0On", "fZWriteOn", "fWriteMaskOn",
                                   "fAlphaBlendOn", "fFogOn", "fViewSetupOn", "fStageValueOn", "fKey14On"};
    for (int i = 0; i < 6; i++)
        values.push_back({words[i], 100 + i});
    for (int i = 0; i < 9; i++)
        values.push_back({bytes[i], 255 - i});   // -1 to -9 as bytes
    for (const char* enable : enables)
        values.push_back({enable, 3});   // only bit 0 counts
    auto* block = Read<CECBaseRenderStateBlock>("BaseRenderStateBlock", values);
    // The fifteen enables fill bits 31 to 17. The tokens' second bit (3 is binary 11) must not
    // spill into a neighbouring flag or the low 17 bits.
    EXPECT_EQ(block->fOverrides, 0xFFFE0000u);
    // Words arrive unchanged, while bytes are sign-extended: fAlphaBlend was given 251, and 251 -
    // 256 = -5. The stage value is the exception in form: key 13 is sent with value 0 and the
    // byte, 248 or -8, as the parameter.
    EXPECT_EQ(Applied(block), (std::vector<std::string>{"10=104", "6=-5", "15=105", "0=-2", "4=102", "8=-6",
                                                        "14=-9", "11=-4", "3=-1", "1=100", "2=101", "12=-7",
                                                        "5=-3", "7=103", "13=0/-8"}));
    block->Release();

    // Even enable tokens leave every override off.
    values.clear();
    for (const char* enable : enables)
        values.push_back({enable, 2});
    // The base block enables six overrides by default, so a result of 0 also shows that an even
    // token switches a default off.
    block = Read<CECBaseRenderStateBlock>("BaseRenderStateBlock", values);
    EXPECT_EQ(block->fOverrides, 0u);
    EXPECT_TRUE(Applied(block).empty());
    block->Release();
}

// Goes through frSetRenderStateBlock and reads the display layer's own current state, where the
// tests above use the recorder.
TEST_F(RenderStateClasses, ABlockReachesTheDisplayLayer)
{
    auto* block = Read<CECBaseRenderStateBlock>(
        "PropRenderStateBlock", {{"fBlendMode", int(BDBLEND_ADDITIVE)}, {"fAlphaBlend", 1}, {"fFogOn", 1}, {"fFog", 200}});
    // Known values are set first: the blend mode must be seen to change, and lighting must be seen
    // to keep its 1.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    frSetRenderStateBlock(block);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_ADDITIVE));
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 1u);
    // Not among the values read, so the 2 is the prop block's own default.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZCOMPARE].value, 2u);
    // The byte is sign-extended on the way: 200 - 256 = -56.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, uint32_t(-56));   // a stored 200
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_LIGHTING].value, 1u);         // not enabled: left alone
    block->Release();
}

TEST_F(RenderStateClasses, TheLightGroupsReadTwelveBytesAndTheirSecondKeyMakesThemAtId107)
{
    auto* groups = Read<CECBaseLightGroups>(
        "BaseLightGroups", {{"fLightGroups", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 300}}}, WsForm::Binary);
    EXPECT_EQ(groups->fLightGroups[0], 1);
    EXPECT_EQ(groups->fLightGroups[11], 44);   // 300's low 8 bits
    groups->Release();

    // With 0 as second argument the lookup yields the shared object in the global table, as the
    // comparison with entry 107 shows; the reference it gives is released at the end.
    CFEntityClass* second = frGetEntityClass(0x2e7fee26, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, fGlobalEntityClasses[107]);
    // Two separate objects report the same fId, so fId cannot be relied on to find an object's
    // slot in the table.
    EXPECT_NE(second, fGlobalEntityClasses[FENTITYCLASSID_BASELIGHTGROUPS]);
    EXPECT_EQ(second->fId, FENTITYCLASSID_BASELIGHTGROUPS);   // a quirk kept: it reports id 29
    EXPECT_TRUE(second->HasClass(FENTITYCLASSID_BASELIGHTGROUPS));
    second->Release();
}

TEST_F(RenderStateClasses, TheSpectralEyesBlockIsMadeBeforeThePoolAndKeptThroughAPartialFree)
{
    CFEntityClass* eyes = fGlobalEntityClasses[FENTITYCLASSID_SPECTRALEYESRENDERSTATEBLOCK];
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->fFlags, FENTITYCLASS_SHARED | FENTITYCLASS_KEPT);
    // Tells whether an address lies in one of the heap's pools. The range is half-open, so
    // pool.end itself is outside, and pools without a base are skipped.
    auto inAPool = [](const void* pointer) {
        const auto* address = static_cast<const uint8_t*>(pointer);
        for (const _TBHeapPool& pool : bHeap.pools)
            if (pool.base && address >= pool.base && address < pool.end)
                return true;
        return false;
    };
    EXPECT_FALSE(inAPool(eyes));
    EXPECT_TRUE(inAPool(fGlobalEntityClasses[FENTITYCLASSID_GHOSTEYESRENDERSTATEBLOCK]));
    // A private copy is the runtime's to mark: neither shared nor kept.
    CFEntityClass* copy = frGetEntityClass(eyes->fKey, 1);
    EXPECT_EQ(copy->fFlags, 0u);
    copy->Release();

    // Comes last because it empties table entries that the checks above read. The kept block must
    // stay at the same address, while the ghost-eyes block, made in a pool, leaves a null entry.
    frFreeGlobalEntityClassTable(0);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_SPECTRALEYESRENDERSTATEBLOCK], eyes);
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_GHOSTEYESRENDERSTATEBLOCK], nullptr);
}

}   // namespace
