/*
 * Decides on each update whether a prop offers the hero its action. Each Update runs the prop base
 * first, gets the hero through Hero, and tests the squared distance; the shop and the syphon point
 * go on to PromptFacingPasses. When the tests pass, ShowPrompt puts the text on the HUD, and the
 * prop writes its own pointer and a pending flag into the hero, which is how the offer reaches
 * him. The props' settings come from their entity classes, read through Class, which gives null
 * for a class of another kind.
 */
#include "Props/PromptProps.h"

#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kPromptTime = 0.25f;
// The ranges are squared, to be compared with Distance2 without a root: 14400 is 120 units, 25000
// about 158 and 30000 about 173.
constexpr float kShopRange2 = 25000.0f;
constexpr float kSaveRange2 = 14400.0f;
constexpr float kSyphonRange2 = 30000.0f;
// The limits apply to the acos of a squared cosine, not to the plain angle. For the shop, pi/5
// needs a squared cosine above 0.809, an offset within about 26 degrees of the axis, and pi/4 one
// of at least 0.707, facings within about 33 degrees of opposite.
constexpr SPromptFacing kShopFacing = {158.11f, BM_PI / 5.0f, BM_PI / 4.0f};
constexpr SPromptFacing kSyphonFacing = {173.205f, BM_PI, BM_PI / 2.0f};
// The stock records the class's seven pairs fill, in the class's order.
constexpr int kShopRecords[7] = {2, 4, 6, 7, 12, 11, 13};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// acos taken as pi below -1 and 0 above 1.
float ClampedAcos(float c) { return c < -1.0f ? BM_PI : c > 1.0f ? 0.0f : std::acos(c); }

// The current character when it is the hero, with a transform; else null.
CPropPlayableCharacter* Hero()
{
    CPropCharacter* current = CCharacterManager::CurrentCharacter();
    // The transform is required here because Distance2 and FacingPasses read it unchecked; the
    // prop's own transform is for the caller to test.
    if (!current || !current->fTransform || !current->fEntityClass ||
        current->fEntityClass->fId != FENTITYCLASSID_GULPO)
        return nullptr;
    return dynamic_cast<CPropPlayableCharacter*>(current);
}

// The squared distance from the prop to the hero.
float Distance2(const CFWorldNode* prop, const CPropPlayableCharacter* hero)
{
    TBVector d;
    bmVectorSub(d, hero->fTransform->fPosition, prop->fTransform->fPosition);
    return Dot(d, d);
}

bool FacingPasses(const CFWorldNode* prop, const CPropPlayableCharacter* hero, const SPromptFacing& facing)
{
    return PromptFacingPasses(prop->fTransform->fPosition, prop->fTransform->fOrientation, hero->fTransform->fPosition,
                              hero->fTransform->fOrientation, facing);
}

void ShowPrompt(const char* key)
{
    CMode_Game* game = CMode_Game::Get();
    // Without a game mode or a HUD no text appears, but the caller still registers the prop with
    // the hero.
    if (game && game->m_pHud)
        game->m_pHud->DisplaySubtitleText(CMode_Overlays::m_pStringTable, bkStringCRC(key, 0),
                                          TFColour{127, 127, 127, 127}, kPromptTime, 0, 0.0f, 0.0f, 0.0f);
}

}   // namespace

bool PromptFacingPasses(const float* propPosition, const float* propOrientation, const float* heroPosition,
                        const float* heroOrientation, const SPromptFacing& facing)
{
    TBVector f, h, d;
    bmQuatToForwardVector(f, propOrientation);
    bmQuatToForwardVector(h, heroOrientation);
    for (int i = 0; i < 3; i++) {
        f[i] *= facing.scale;
        h[i] *= facing.scale;
        d[i] = heroPosition[i] - propPosition[i];
    }
    // Squaring below loses the sign, so it is tested first: the hero has to be on the side the
    // prop's forward vector points away from, or level with it, and the two facings must not
    // agree.
    const float a = Dot(d, f), b = Dot(f, h);
    if (a > 0.0f || b > 0.0f)
        return false;
    const float d2 = Dot(d, d), f2 = Dot(f, f), h2 = Dot(h, h);
    // A zero length would make the divisions below 0 / 0.
    if (d2 == 0.0f || f2 == 0.0f || h2 == 0.0f)
        return false;
    // The scale is in both the numerator and the denominator and cancels out, so it does not move
    // the limits. Squared cosines run from 0 to 1, so p and q run from pi/2 down to 0.
    const float p = ClampedAcos(a * a / (d2 * f2));
    const float q = ClampedAcos(b * b / (h2 * f2));
    return q <= facing.facingLimit && 0.0f < p && p < facing.offsetLimit;
}

// ------------------------------------------------------------------- shop

CPropMunShop::CPropMunShop()
{
    // Every record carries its own index as its type, so items the class has no pair for still
    // have a number, with no cost and no stock.
    for (int i = 0; i < SHOP_ITEMS; i++)
        m_stock[i] = {uint32_t(i), 0, 0, 0};
}

CPropMunShop::~CPropMunShop() = default;

const CECMunShop* CPropMunShop::Class() const
{
    // The static_cast checks nothing at run time, so IsClass has to pass first.
    return IsClass(FENTITYCLASSID_MUNSHOP) ? static_cast<const CECMunShop*>(fEntityClass) : nullptr;
}

void CPropMunShop::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECMunShop* ec = Class();
    // The stock and the sound are set up on the last pass alone; earlier passes only run the base.
    if (pass != fLastFixupPassNumber || !ec)
        return;
    // The order must match kShopRecords entry by entry, and it is not ascending: pair 4 goes to
    // record 12 and pair 5 to record 11.
    const struct {
        uint8_t onSale;
        uint16_t price;
    } pairs[7] = {{ec->fOnSale2, ec->fPrice2},  {ec->fOnSale4, ec->fPrice4},   {ec->fOnSale6, ec->fPrice6},
                  {ec->fOnSale7, ec->fPrice7},  {ec->fOnSale12, ec->fPrice12}, {ec->fOnSale11, ec->fPrice11},
                  {ec->fOnSale13, ec->fPrice13}};
    for (int i = 0; i < 7; i++) {
        m_stock[kShopRecords[i]].stock = pairs[i].onSale;
        m_stock[kShopRecords[i]].cost = pairs[i].price;
    }
    if (fTransform) {
        const unsigned loop = bkStringCRC("s_shop_loop.wav", 0);
        m_pLoopSound =
            m_soundUser.CreateSoundPositional(loop, loop, fTransform, 5.0f, 2000.0f, 255, 0xC0000000u, unsigned(-1));
    }
    // Cleared so that Update starts the new loop once it has loaded.
    m_soundStarted = 0;
}

void CPropMunShop::PreShutdown(int pass)
{
    CPropObjectBase::PreShutdown(pass);
    if (pass != 0 || !m_pLoopSound)
        return;
    // The sound context that made the loop frees it.
    if (m_pLoopSound->IsActive())
        m_pLoopSound->Stop();
    // Cleared so that a later Update or shutdown pass no longer touches the sound.
    m_pLoopSound = nullptr;
}

void CPropMunShop::Update()
{
    CPropObjectBase::Update();
    // The sound may not be loaded yet, so this is tried on each update until it starts. It comes
    // before the hero tests, so the loop does not wait for him to come near.
    if (m_pLoopSound && !m_soundStarted && m_pLoopSound->fIsLoaded()) {
        m_pLoopSound->Start();
        m_soundStarted = 1;
    }
    CPropPlayableCharacter* hero = Hero();
    if (!hero || !fTransform || Distance2(this, hero) > kShopRange2 || !FacingPasses(this, hero, kShopFacing))
        return;
    ShowPrompt("PRESS_X_TO_USESHOP");
    hero->m_pShop = this;
    hero->m_shopPending = 1;
}

// ------------------------------------------------------------- save point

CPropSavePoint::~CPropSavePoint() = default;

const CECSavePoint* CPropSavePoint::Class() const
{
    return IsClass(FENTITYCLASSID_SAVEPOINT) ? static_cast<const CECSavePoint*>(fEntityClass) : nullptr;
}

void CPropSavePoint::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECSavePoint* ec = Class();
    if (pass == fLastFixupPassNumber && ec)
        m_pLinkedNode = ec->fSavePosition.node;
}

void CPropSavePoint::Update()
{
    CPropObjectBase::Update();
    // Tried again while the link is null, in case the class's node was not there at the last
    // fix-up pass.
    if (!m_pLinkedNode)
        if (const CECSavePoint* ec = Class())
            m_pLinkedNode = ec->fSavePosition.node;
    CPropPlayableCharacter* hero = Hero();
    if (!hero || !fTransform)
        return;
    if (Distance2(this, hero) <= kSaveRange2) {
        // A point that is not available stays silent while the hero remains in range; no facing is
        // asked of him here.
        if (!m_available)
            return;
        ShowPrompt("PRESS_SAVE");
        hero->m_pSavePoint = this;
        hero->m_savePointPending = 1;
    } else if (m_used) {
        m_available = 1;
        m_used = 0;
    }
}

// ----------------------------------------------------- syphon control point

CPropSyphonControlPoint::~CPropSyphonControlPoint() = default;

const CECSyphonControl* CPropSyphonControlPoint::Class() const
{
    return IsClass(FENTITYCLASSID_SYPHONCONTROL) ? static_cast<const CECSyphonControl*>(fEntityClass) : nullptr;
}

CFWorldNode* CPropSyphonControlPoint::MazeCells() const
{
    const CECSyphonControl* ec = Class();
    // Null also for a class of another kind, which keeps Update from making an offer.
    return ec ? ec->fNode2.node : nullptr;
}

int32_t CPropSyphonControlPoint::MazeType() const
{
    const CECSyphonControl* ec = Class();
    return ec ? int32_t(ec->fValue1) : 0;
}

void CPropSyphonControlPoint::PostLoadFixup(CFMode_World* world, int pass)
{
    // Nothing is stored here: MazeCells and MazeType read the class on each call.
    CPropObjectBase::PostLoadFixup(world, pass);
}

void CPropSyphonControlPoint::Update()
{
    CPropObjectBase::Update();
    // A point whose class names no cell array has no maze to offer.
    if (!m_active || !MazeCells())
        return;
    CPropPlayableCharacter* hero = Hero();
    if (!hero || !fTransform || Distance2(this, hero) > kSyphonRange2 || !FacingPasses(this, hero, kSyphonFacing))
        return;
    ShowPrompt("PRESS_X_TO_USE");
    // The hero gets the point itself, not the maze, so MazeCells and MazeType can be asked through
    // it.
    hero->m_pMazeEntry = this;
    hero->m_mazeEntryPending = 1;
}

// The three factories allocate from the game heap and hand the new node over as its base type.
CFWorldNode* NodeFactory_CPropMunShop() { return new ("File", 0, BALLOC_GAME) CPropMunShop; }
CFWorldNode* NodeFactory_CPropSavePoint() { return new ("File", 0, BALLOC_GAME) CPropSavePoint; }
CFWorldNode* NodeFactory_CPropSyphonControlPoint() { return new ("File", 0, BALLOC_GAME) CPropSyphonControlPoint; }
