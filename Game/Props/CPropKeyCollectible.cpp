/*
 * Lets a collected key act at its lock through a separate key object, which stays hidden from load
 * until UseKey shows it. From then on the key state goes from waiting through travelling (only
 * with a spline) and unlocking to used: SetKeyState does the work of entering a state and Update
 * decides when to leave it. The fade-in runs beside these states on its own timer. The lock counts
 * the key in the first fix-up pass, receives it in the last, and is later told when it is
 * collected and when it is used.
 */
#include "Props/CPropKeyCollectible.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CPropLock.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PickUpEffects.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

CFWorldNode* CPropKeyCollectible::ms_pCollectionEffect = nullptr;

CPropKeyCollectible::CPropKeyCollectible() { m_disableWhenGone = 0; }

void CPropKeyCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_LifeCollectNewGlow");
}

const CECKeyCollectible* CPropKeyCollectible::KeyClass() const
{
    return IsClass(FENTITYCLASSID_KEYCOLLECTIBLE) ? static_cast<const CECKeyCollectible*>(fEntityClass) : nullptr;
}

float CPropKeyCollectible::LockFadeTime() const
{
    const CECPropLock* lock = m_pLock ? m_pLock->Class() : nullptr;
    // Without a lock the time is 0, which Update treats as fully opaque at once.
    return lock ? lock->fKeyFadeTime : 0.0f;
}

void CPropKeyCollectible::SetKeyObjectBodyFlags(uint32_t mask, uint32_t value)
{
    if (_TBBody* body = m_pKeyObject ? m_pKeyObject->GetMainBody() : nullptr)
        bcBodySetFlags(body, mask, value);
}

void CPropKeyCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    const CECKeyCollectible* ec = KeyClass();
    if (!ec)
        return;
    // Relies on m_pLock from the first pass, where the key was also counted, so the lock's count
    // comes before the key itself.
    if (pass == fLastFixupPassNumber && m_pLock)
        m_pLock->AddKey(this);
    if (pass != fFirstFixupPassNumber)
        return;
    m_pLock = dynamic_cast<CPropLock*>(ec->fLock.node);
    m_pSpline = dynamic_cast<CWorldNodeSpline*>(ec->fSpline.node);
    m_keyIconType = int32_t(ec->fKeyKind);
    if (m_pLock)
        m_pLock->CountKey();
    auto* keyObject = dynamic_cast<CFWorldNodeSimulationObject*>(ec->fKeyObject.node);
    // The object must be a simulation object and also descend from a prop body base. Otherwise
    // m_pKeyObject stays null, and the key still runs through its states with nothing to show.
    if (!keyObject || !keyObject->fEntityClass || !keyObject->fEntityClass->HasClass(FENTITYCLASSID_PROPBODYBASE)) {
        if (ec->fKeyObject.node)
            DebugMessage("key object referenced by %s doesn't descend from a prop body base, this is very very bad!",
                         fName);
        return;
    }
    m_pKeyObject = keyObject;
    m_pKeyObject->ShowNode(0);
    // Collision comes back only in the used state, and only when the lock's class asks for solid
    // keys.
    SetKeyObjectBodyFlags(BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
}

void CPropKeyCollectible::Collected(int reason)
{
    CCollectible::Collected(reason);
    PlayCollectionGlow(ms_pCollectionEffect, this);
    if (m_pLock)
        m_pLock->KeyCollected(this);
}

void CPropKeyCollectible::UseKey()
{
    // A key already under way or used ignores further calls, so its fade and travel are not
    // restarted.
    if (m_keyState != KEY_WAITING)
        return;
    fFlags &= ~FWORLDNODE_PAUSEROOMHIDDEN;
    if (m_pKeyObject)
        m_pKeyObject->fFlags &= ~FWORLDNODE_PAUSEROOMHIDDEN;
    m_fadeTimer = LockFadeTime();
    SetKeyState(m_pSpline ? KEY_TRAVELLING : KEY_UNLOCKING);
    if (m_pKeyObject)
        m_pKeyObject->ShowNode(1);
    SetKeyObjectBodyFlags(BBODYFLAG_MOVING, 0);
    m_fading = 1;
}

void CPropKeyCollectible::SetKeyState(int32_t state)
{
    m_keyState = state;
    const CECKeyCollectible* ec = KeyClass();
    switch (state) {
    case KEY_TRAVELLING:
        m_travelTimer = ec ? ec->fTravelTime : 0.0f;
        SetKeyObjectBodyFlags(BBODYFLAG_MOVING, BBODYFLAG_MOVING);
        break;
    case KEY_UNLOCKING:
        // With no object there is nothing to animate, and Update moves on to the used state.
        if (!m_pKeyObject)
            break;
        if (auto* actor = dynamic_cast<CFAnimatingActorResource*>(m_pKeyObject->fActorResource)) {
            const uint32_t unlock = bkStringCRC("unlock", 0);
            // The animation is played only when the set has it. Without it, and with no other
            // animation playing, Update takes the key to used at its next step.
            CFAnimationResource* set = actor->GetAnimationResource();
            if (set && set->FindSegment(unlock))
                actor->PlayAnim(unlock, FANIMLOOP_ONCE, 0, 0.12f, 1.0f, 0.0f, nullptr);
        }
        if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCollectiblesManager && m_pKeyObject->fTransform)
            game->m_pCollectiblesManager->PlayPosSoundForCollectible(bkStringCRC("s_ge_key_item_use.wav", 0),
                                                                      m_pKeyObject->fTransform->fPosition);
        break;
    case KEY_USED:
        // Telling the lock here, on entering the state, means it hears of each use once and not on
        // every update.
        if (m_pLock)
            m_pLock->KeyUsed();
        if (m_pLock && m_pLock->Class() && m_pLock->Class()->fSolidKeys)
            SetKeyObjectBodyFlags(BBODYFLAG_NOCOLLISION, 0);
        SetKeyObjectBodyFlags(BBODYFLAG_MOVING, 0);
        break;
    default:
        break;
    }
}

void CPropKeyCollectible::Update()
{
    CCollectible::Update();
    const CECKeyCollectible* ec = KeyClass();
    const float dt = CFSystem::deltaTSeconds;
    if (m_keyState == KEY_TRAVELLING) {
        m_travelTimer -= dt;
        if (m_travelTimer < 0.0f) {
            // Held at 0 so that the placement below, which still runs in this update, puts the key
            // exactly at the spline's start although the state has already moved on.
            m_travelTimer = 0.0f;
            SetKeyState(KEY_UNLOCKING);
        }
        // From the spline's end to its start; a travel time of 0 puts the key at the start.
        const float travel = ec ? ec->fTravelTime : 0.0f;
        // The share falls from 1 to 0: with a travel time of 2 s and 0.5 s left, the key is a
        // quarter of the length from the start.
        const float share = travel > 0.0f ? m_travelTimer / travel : 0.0f;
        TBVector at = {0.0f, 0.0f, 0.0f, 1.0f};
        if (m_pSpline && m_pKeyObject &&
            m_pSpline->EvalSpline(at, nullptr, m_pSpline->length * share, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 0,
                                  nullptr) >= 0) {
            // A key with a physics body is placed through the body; the transform is set directly
            // only when there is none.
            if (_TBBody* body = m_pKeyObject->GetMainBody())
                PlatformPlaceBody(body, at);
            else if (m_pKeyObject->fTransform)
                m_pKeyObject->fTransform->SetPosition(at);
        }
    } else if (m_keyState == KEY_UNLOCKING) {
        // Unlocking lasts as long as the actor's animation plays; a missing object or actor ends
        // it at once.
        if (!m_pKeyObject || !m_pKeyObject->fActorResource || !m_pKeyObject->fActorResource->IsAnimPlaying())
            SetKeyState(KEY_USED);
    }
    if (!m_fading)
        return;
    m_fadeTimer -= dt;
    if (m_fadeTimer <= 0.0f) {
        m_fadeTimer = 0.0f;
        // This update still goes on to write the alpha, so the fade ends at exactly 1.
        m_fading = 0;
    }
    const float fade = LockFadeTime();
    if (m_pKeyObject && m_pKeyObject->fActorResource) {
        // With a fade time of 0.5 s and 0.2 s left, the alpha is 0.6.
        m_pKeyObject->fActorResource->fAlpha = fade > 0.0f ? 1.0f - m_fadeTimer / fade : 1.0f;
        m_pKeyObject->fActorResource->RefreshRenderPassFlags();
    }
}

void CPropKeyCollectible::FinishFadingOut()
{
    CCollectible::FinishFadingOut();
    fFlags &= ~FWORLDNODE_ENABLED;
}

int CPropKeyCollectible::SaveNode(char** cursor)
{
    CCollectible::SaveNode(cursor);
    // Each timer is written only while its state or flag needs it, so the record's length varies.
    // LoadNode must read under the same conditions and in the same order, or the data after it is
    // misread.
    UtilWriteChar(cursor, char(m_keyState));
    if (m_keyState == KEY_TRAVELLING)
        UtilWriteFloat(cursor, m_travelTimer);
    UtilWriteChar(cursor, char(m_fading));
    if (m_fading)
        UtilWriteFloat(cursor, m_fadeTimer);
    return 1;
}

void CPropKeyCollectible::LoadNode(char** cursor)
{
    CCollectible::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    // Read straight into the field, without SetKeyState, so loading a used key does not tell the
    // lock again or replay the animation and sound.
    in.State(m_keyState, KEY_USED);
    if (m_keyState == KEY_TRAVELLING)
        in.Float(m_travelTimer);
    in.Char(m_fading);
    // The timer is read only if the flag before it was read successfully.
    if (in.ok && m_fading)
        in.Float(m_fadeTimer);
    CMode_Game* game = CMode_Game::Get();
    // A collected key whose lock is still closed is still being carried, so its icon has to be put
    // back on the HUD.
    if (m_collected && m_pLock && !m_pLock->m_unlocked && game && game->m_pHud)
        game->m_pHud->SetKeyTexturesByType(m_keyIconType);
}

CFWorldNode* NodeFactory_CPropKeyCollectible() { return new ("File", 0, BALLOC_GAME) CPropKeyCollectible; }
