/*
 * Fades a platform through its actor's alpha, by the distance to the current character.
 * PostLoadFixup squares the class's radius once; Update then runs a state machine that compares
 * squared distances and moves the opacity by the frame time. The polling bits are cleared on the
 * way into hidden and set on the way out, and a checkpoint brings back the state, the bits and the
 * opacity together.
 */
#include "Props/CPropProximityPlatform.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

const CECProximityPlatform* CPropProximityPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_PROXIMITYPLATFORM) ? static_cast<const CECProximityPlatform*>(fEntityClass)
                                                     : nullptr;
}

float CPropProximityPlatform::Opacity() const { return fActorResource ? fActorResource->fAlpha : 0.0f; }

void CPropProximityPlatform::SetOpacity(float opacity)
{
    if (fActorResource)
        fActorResource->SetActorAlpha(opacity);
}

void CPropProximityPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECProximityPlatform* ec = Class();
    if (pass != 0 || !ec)
        return;
    // Until this pass the squared radius is 0, and CharacterNear asks for strictly less, so
    // without the class nobody counts as near.
    m_radiusSquared = ec->fRadius * ec->fRadius;
    PlatformSetCollisionGroups(GetMainBody());
}

bool CPropProximityPlatform::CharacterNear() const
{
    const CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character || !character->fTransform || !fTransform)
        return false;
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float d = character->fTransform->fPosition[i] - fTransform->fPosition[i];
        squared += d * d;
    }
    // Height counts as well: with a radius of 300, offsets of 200, 100 and 200 sum to 90000, which
    // equals the limit and is not near.
    return squared < m_radiusSquared;
}

void CPropProximityPlatform::PlayAt(uint32_t soundCrc)
{
    if (fTransform)
        m_soundUser.PlayPropSound(soundCrc, fTransform->fPosition);
}

void CPropProximityPlatform::Update()
{
    CPropObjectBase::Update();
    const CECProximityPlatform* ec = Class();
    if (!ec)
        return;
    const float dt = CFSystem::deltaTSeconds;
    switch (m_state) {
    case PROXIMITY_FADING_OUT: {
        // The opacity is the fade's own timer: 0.01 left and a step of 0.016 give -0.006, which is
        // clamped to 0 and ends the fade.
        float opacity = Opacity() - dt;
        if (opacity < 0.0f) {
            opacity = 0.0f;
            m_state = PROXIMITY_FADED_OUT;
        }
        SetOpacity(opacity);
        // Tested after the clamp, so a character who returns on the last frame overrides the
        // faded-out state. The polling bits are still set at this point, so this way into the fade
        // need not set them.
        if (CharacterNear()) {
            m_state = PROXIMITY_FADING_IN;
            PlayAt(ec->fAppearSound);
        }
        return;
    }
    case PROXIMITY_FADED_OUT:
        SetOpacity(0.0f);
        m_state = PROXIMITY_HIDDEN;
        SetPollingFlags(0, PROPPOLL_PROXIMITY_SHOWN);
        return;
    case PROXIMITY_HIDDEN:
        if (CharacterNear()) {
            m_state = PROXIMITY_FADING_IN;
            SetPollingFlags(PROPPOLL_PROXIMITY_SHOWN, PROPPOLL_PROXIMITY_SHOWN);
            PlayAt(ec->fAppearSound);
        }
        return;
    case PROXIMITY_FADING_IN: {
        float opacity = Opacity() + dt;
        if (opacity > 1.0f) {
            opacity = 1.0f;
            m_state = PROXIMITY_SHOWN;
        }
        SetOpacity(opacity);
        // The shown case's test also serves here, so leaving midway turns the fade round from the
        // opacity just set.
        [[fallthrough]];
    }
    case PROXIMITY_SHOWN:
        if (!CharacterNear()) {
            m_state = PROXIMITY_FADING_OUT;
            PlayAt(ec->fFadeSound);
        }
        return;
    default:
        return;
    }
}

int CPropProximityPlatform::SaveNode(char** cursor)
{
    UtilWriteChar(cursor, char(m_state));
    // LoadNode reads the opacity under the same two states; the conditions must change together or
    // the record is misread.
    if (m_state == PROXIMITY_FADING_OUT || m_state == PROXIMITY_FADING_IN)
        UtilWriteFloat(cursor, Opacity());
    return 1;
}

void CPropProximityPlatform::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    if (!in.State(m_state, PROXIMITY_SHOWN))
        return;
    float opacity = 1.0f;
    if (m_state == PROXIMITY_HIDDEN) {
        opacity = 0.0f;
        SetPollingFlags(0, PROPPOLL_PROXIMITY_SHOWN);
    } else {
        if (m_state == PROXIMITY_FADING_OUT || m_state == PROXIMITY_FADING_IN) {
            opacity = Opacity();
            in.Float(opacity);
        }
        SetPollingFlags(PROPPOLL_PROXIMITY_SHOWN, PROPPOLL_PROXIMITY_SHOWN);
    }
    SetOpacity(opacity);
}

CFWorldNode* NodeFactory_CPropProximityPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropProximityPlatform;
}
