/*
 * Turns time on a driven rev-roll plate into a strength, and that strength into colours, effects
 * and sounds. PostLoadFixup comes first: on pass 0 it makes the sounds and saves the loaded
 * colours that each later blend starts from. Update then raises or lowers the strength, calls
 * Activate once it reaches the class's activation time, and writes the blended colours before the
 * base class updates. The activated flag holds the strength where it is until Deactivate clears
 * it.
 */
#include "Enemies/CMidGameBossCrystalEffect.h"

#include <algorithm>

#include "Characters/CPropGulpo.h"
#include "Enemies/CPropEndBossCrystalPillar.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResourceClient.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

const uint8_t g_chargedDeepColour[3] = {255, 0, 0};
const uint8_t g_chargedColour[3] = {255, 0, 0};
const uint8_t g_chargedReflectionBoostColour[3] = {255, 255, 0};

namespace {

// Strength is counted in seconds of charging, and this much of it is lost per second off the
// plate: a strength of 2 is gone in 0.4 seconds.
constexpr float kDecayRate = 5.0f;
constexpr float kSoundMinRange = 50.0f;
constexpr float kSoundMaxRange = 5000.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr uint32_t kRestartAtSwitchOn = 0x4000000u;

// The effect at the crystal's world transform.
void PlaceAt(CFWorldNode* effect, const CFWorldNode* crystal)
{
    if (!effect->fNextTransform || !crystal->fTransform)
        return;
    bmVectorCopy(effect->fNextTransform->fPosition, crystal->fTransform->fPosition);
    bmQuatCopy(effect->fNextTransform->fOrientation, crystal->fTransform->fOrientation);
    bmVectorCopy(effect->fNextTransform->fScale, crystal->fTransform->fScale);
}

bool Enabled(const CFWorldNode* node) { return node->fFlags & FWORLDNODE_ENABLED; }

}   // namespace

CFWorldNode* NodeFactory_CMidGameBossCrystalEffect() { return new ("File", 0, BALLOC_GAME) CMidGameBossCrystalEffect; }

CMidGameBossCrystalEffect::CMidGameBossCrystalEffect() = default;
CMidGameBossCrystalEffect::~CMidGameBossCrystalEffect() = default;

// The cast gives null for a node without a class as well as for one of another class, so callers
// test the result before reading it.
const CECMidGameBossCrystalEffect* CMidGameBossCrystalEffect::Class() const
{
    return dynamic_cast<const CECMidGameBossCrystalEffect*>(fEntityClass);
}

void CMidGameBossCrystalEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CCrystalEffect::PostLoadFixup(world, pass);
    fFlags &= ~FWORLDNODE_PAUSEHIDDEN;
    const CECMidGameBossCrystalEffect* const cls = Class();
    // The rest must run once: a second run would create both sounds again and replicate another
    // copy of the effect.
    if (pass != 0 || !cls)
        return;
    CSoundUser sounds;
    m_onSound = sounds.CreateSoundPositional(bkStringCRC("s_crystal_on_loop.wav", 0), 0, fTransform, kSoundMinRange,
                                             kSoundMaxRange, 255, kLoopFlags, FPACKAGECRC_ANY);
    m_chargeSound = sounds.CreateSoundPositional(bkStringCRC("s_crystal_charge_up_loop.wav", 0), 0, fTransform,
                                                 kSoundMinRange, kSoundMaxRange, 255, kLoopFlags, FPACKAGECRC_ANY);
    // Update blends from these copies rather than from the colours it wrote last frame, so the
    // blend does not build on itself and a strength of 0 gives the loaded colours back.
    std::copy_n(cls->fColour1, 4, m_savedColour);
    std::copy_n(cls->fColour2, 4, m_savedDeepColour);
    std::copy_n(cls->fColour3, 4, m_savedReflectionBoostColour);
    if (CFWorldNode* const on = cls->fEffectTemplate.node) {
        // The on effect is a copy made as a child of this crystal, while the charge effect below
        // is the referenced node itself, switched on and off in place.
        m_onEffect = dynamic_cast<CFWorldNodeEffect*>(on->ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
        if (m_onEffect) {
            PlaceAt(m_onEffect, this);
            m_onEffect->fEffectFlags |= kRestartAtSwitchOn;
        }
    }
    m_chargeEffect = dynamic_cast<CFWorldNodeEffect*>(cls->fValue4.node);
}

void CMidGameBossCrystalEffect::Update()
{
    const CECMidGameBossCrystalEffect* const cls = Class();
    if (!cls) {
        CCrystalEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const float base = cls->fActivationTime;
    // An activated crystal counts as charging, which keeps it out of the decay branch; its
    // strength then neither grows nor falls.
    bool charging = m_activated;
    if (!charging) {
        auto* const plate = dynamic_cast<CPropRevRollPlate*>(cls->fValue1.node);
        if (plate && plate->m_driven) {
            charging = true;
            if (m_chargeEffect && !Enabled(m_chargeEffect))
                m_chargeEffect->SwitchOn();
            m_strength += dt;
            // A base strength of 0 or less activates at once.
            if (m_strength >= base)
                Activate();
        }
    }
    if (!charging) {
        // Clamped at 0: with 0.3 left and a frame of 0.1 seconds the step is 0.5, which would
        // otherwise make the strength negative.
        if (m_strength != 0.0f)
            m_strength = std::max(0.0f, m_strength - kDecayRate * dt);
        if (m_chargeEffect && Enabled(m_chargeEffect))
            m_chargeEffect->SwitchOff();
        if (m_chargeSound)
            m_chargeSound->Stop();
    } else if (!m_activated && m_chargeSound && !m_chargeSound->IsActive()) {
        m_chargeSound->Start();
    }
    // Written into a class of this crystal's own: another crystal may share the loaded one.
    if (auto* const own = dynamic_cast<CECCrystalEffect*>(fOwnCurrentClass())) {
        // With a strength of 1 and a base of 4, f is 0.25, so a saved red of 100 moves toward 255
        // as 75 + 63.75 and is stored as 138. A base of 0 or less would divide badly and counts as
        // fully charged.
        const float f = base > 0.0f ? m_strength / base : 1.0f;
        for (int i = 0; i < 3; i++) {
            own->fColour2[i] = uint8_t(float(m_savedDeepColour[i]) * (1.0f - f) + float(g_chargedDeepColour[i]) * f);
            own->fColour1[i] = uint8_t(float(m_savedColour[i]) * (1.0f - f) + float(g_chargedColour[i]) * f);
            own->fColour3[i] = uint8_t(float(m_savedReflectionBoostColour[i]) * (1.0f - f) +
                                       float(g_chargedReflectionBoostColour[i]) * f);
        }
    }
    CCrystalEffect::Update();
}

int CMidGameBossCrystalEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

void CMidGameBossCrystalEffect::Activate()
{
    if (m_activated)
        return;
    if (m_onSound)
        m_onSound->Start();
    if (m_chargeSound)
        m_chargeSound->Stop();
    m_activated = 1;
    if (m_onEffect) {
        m_onEffect->SwitchOn();
        PlaceAt(m_onEffect, this);
    }
    // Sets the strength to exactly the base. This drops the last frame's overshoot, which would
    // take f above 1 and the colours out of byte range, and it gives full colour when the call
    // does not come from Update.
    if (const CECMidGameBossCrystalEffect* const cls = Class())
        m_strength = cls->fActivationTime;
    if (auto* const hero = dynamic_cast<CPropGulpo*>(CCharacterManager::CurrentCharacter()))
        hero->ExitStaticRevRoll();
}

void CMidGameBossCrystalEffect::Deactivate()
{
    // The strength is left alone, so it decays from full on the next updates; if the plate is
    // still driven, the next Update reaches the base again and reactivates the crystal. The pillar
    // below is told even when the crystal was not active.
    if (m_activated) {
        if (m_onSound)
            m_onSound->Stop();
        m_activated = 0;
        if (m_onEffect)
            m_onEffect->SwitchOff();
    }
    if (fParent && fParent->fEntityClass && fParent->fEntityClass->HasClass(FENTITYCLASSID_ENDBOSSCRYSTALPILLAR))
        if (auto* const pillar = dynamic_cast<CPropEndBossCrystalPillar*>(fParent))
            pillar->CrystalDeactivated();
}
