/*
 * Carries a character from loading to drawing. Fix-up pass 0 builds what later calls rely on: the
 * state manager, which updates and draws after the base does, the size taken from the bounds, and
 * the lip-sync nodes StartLipSync hands to the audio manager. Until then those pointers are null,
 * so their users test them first. The node's enabled and shown flags tie the rest together:
 * activation sets them, cutscene entry reads one, and the foreground pass draws the shadow only
 * while the node is shown.
 */
#include "Framework/Props/CPropCharacter.h"

#include "Audio/CAudioManager.h"
#include "Enemies/CEnemyStateManager.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"

TBRenderStateBlock CPropCharacter::ms_RenderStateBlock_Shadow;
float g_PLAYERVERTICALDAMPING = 0.2f;

namespace {

constexpr const char* kShadowPackage = "s1_world";
constexpr const char* kShadowTexture = "T_BlobShadow";
constexpr int kStateSlots = 4;
constexpr int kFootStepVolume = 255;
constexpr unsigned int kFootStepFlags = 0xC0000000;

// The character's class when it is a Character, else null.
const CECCharacter* CharacterClass(const CFEntityClass* entityClass)
{
    return entityClass && const_cast<CFEntityClass*>(entityClass)->HasClass(FENTITYCLASSID_CHARACTER)
               ? static_cast<const CECCharacter*>(entityClass)
               : nullptr;
}

}   // namespace

CPropCharacter::CPropCharacter()
{
    m_pShadowTexture = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kShadowPackage, 0), kShadowTexture), nullptr);
    // This block is static, so each new character sets it up again for all of them. Only values
    // common to every character belong here; the blend mode differs per character and is written
    // by DrawBlobShadow just before use.
    bdInitRenderStateBlock(&ms_RenderStateBlock_Shadow);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Shadow, BDRENDERSTATE_WRITEMASK, 14, 0);
    bdInitRenderStateBlock(&m_renderStateBlock);
}

CPropCharacter::~CPropCharacter()
{
    ReleaseGameClient(m_pShadowTexture);
    delete m_pStateManager;
}

void CPropCharacter::ParseNode(CFMode_World* world) { CFWorldNodeSimulationObject::ParseNode(world); }

void CPropCharacter::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    // The base runs on every pass, but the work below belongs to pass 0 alone.
    if (pass != 0)
        return;
    if (!m_pStateManager)
        m_pStateManager = IsClass(FENTITYCLASSID_MASTERENEMY)
                              ? new ("File", 0, BALLOC_GAME) CEnemyStateManager(this, fName, kStateSlots)
                              : new ("File", 0, BALLOC_GAME) CStateManager(this, fName, kStateSlots);
    if (fTransform)
        fTransform->fFlags |= FTRANSFORM_ROOTMOTION;
    const float halfX = (fBounds.max[0] - fBounds.min[0]) * 0.5f;
    const float halfZ = (fBounds.max[2] - fBounds.min[2]) * 0.5f;
    // The radius is the larger half-width, so the circle reaches the bounds' furthest side on both
    // axes. Bounds of -30 to 30 in x and -20 to 50 in z give 30 and 35, so the radius is 35.
    m_radius = halfX > halfZ ? halfX : halfZ;
    m_height = fBounds.max[1] - fBounds.min[1];
    const CECCharacter* characterClass = CharacterClass(fEntityClass);
    if (!characterClass)
        return;
    // A node CRC of 0 means the class names no node. That slot stays null, as both do without an
    // actor, and StartLipSync passes the null on.
    if (fActorResource) {
        const uint32_t nodes[2] = {characterClass->fLipSyncNode1, characterClass->fLipSyncNode2};
        for (int i = 0; i < 2; i++)
            if (nodes[i])
                m_pLipSyncNodes[i] = fActorResource->GetNewNodeInstancePtr(nodes[i]);
    }
    m_shadowSize = characterClass->fBlobShadowSize;
}

void CPropCharacter::Update()
{
    CPropObjectBase::Update();
    // The hold stops only the state machine; the base's update above still runs.
    if (!m_stateMachineHeld && m_pStateManager)
        m_pStateManager->Update();
}

void CPropCharacter::Render_Midground(TFRoomViewInfo* view)
{
    bdSetTexture(0, nullptr);
    CPropObjectBase::Render_Midground(view);
    if (m_pStateManager)
        m_pStateManager->Draw();
}

void CPropCharacter::Render_Foreground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&m_renderStateBlock);
    CPropObjectBase::Render_Foreground(view);
    if (m_pStateManager)
        m_pStateManager->DrawAlpha();
    // A hidden character leaves here, after the states' translucent drawing but before the shadow
    // and the fog setting.
    if (!(fFlags & FWORLDNODE_SHOWN))
        return;
    if (m_shadowOn)
        DrawBlobShadow();
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

CFActorResource* CPropCharacter::CreateActorResource(unsigned int packageCrc, char* name)
{
    // Unlike the base's version, this makes no plain actor when the animation count is 0.
    return new ("File", 0, BALLOC_GAME)
        CAnimatingActorResource(packageCrc, name, fAnimationCount, 0, ACTORRESOURCE_ANIMATEDFLAGS);
}

void CPropCharacter::EnterCutScene(sCutsceneSaveData* record, const float* position, int n)
{
    CPropObjectBase::EnterCutScene(record, position, n);
    m_inCutscene = 1;
    // Taken from the flags as they stand at entry. ExitCutScene leaves this value alone and clears
    // only m_inCutscene.
    m_disabledAtCutsceneEntry = (fFlags & FWORLDNODE_ENABLED) ? 0 : 1;
}

void CPropCharacter::ExitCutScene(sCutsceneSaveData*) { m_inCutscene = 0; }

void CPropCharacter::ActivateCharacter()
{
    m_inactive = 0;
    fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
}

void CPropCharacter::DeactivateCharacter()
{
    m_inactive = 1;
    // Both flags go together with the inactive word, and ActivateCharacter reverses all three;
    // keep the two methods matched.
    fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
}

void CPropCharacter::StartLipSync(unsigned int lipSyncCrc)
{
    CAudioManager* audio = CAudioManager::m_audioManager;
    if (!audio)
        return;
    const CECCharacter* characterClass = CharacterClass(fEntityClass);
    audio->m_pLipSync->StartLipsync(fActorResource ? fActorResource->fInstance : nullptr,
                                  m_pLipSyncNodes[0] ? m_pLipSyncNodes[0]->node : nullptr,
                                  m_pLipSyncNodes[1] ? m_pLipSyncNodes[1]->node : nullptr, lipSyncCrc, 0,
                                  characterClass ? characterClass->fLipSyncRotation1 : 0.0f,
                                  characterClass ? characterClass->fLipSyncRotation2 : 0.0f);
}

void CPropCharacter::FootStep(EPSEFootType foot, float a, float b)
{
    // The foot's range is tested before it indexes the sound array. A sound of 0 means none is set
    // for that foot, and a standing time of 0 means the character is on nothing.
    if (m_standingTime == 0.0f || foot < 0 || foot >= FOOTTYPE_COUNT || !m_footStepSounds[foot] || !fTransform)
        return;
    m_soundUser.PlaySoundPositional(m_footStepSounds[foot], fTransform->fPosition, a, b, kFootStepVolume,
                                    kFootStepFlags);
}

int CPropCharacter::IsAnimSegOrTypePlaying(unsigned int crc)
{
    if (!fActorResource)
        return 0;
    // Tree actors have no queue to read here, so they answer through their own query.
    if (fActorResource->fActorFlags & FACTOR_ANIMTREE) {
        auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
        return tree ? tree->IsAnimPlaying(crc) : 0;
    }
    const _TBActorInstance* instance = fActorResource->fInstance;
    // A head at or past the count means the queue has run out, so the entry must not be read.
    if (!instance || !instance->queue || instance->head >= instance->count)
        return 0;
    const _TBQueuedAnim& entry = instance->queue[instance->head];
    // One CRC is compared with both the segment's name and its type, so callers can ask for
    // either.
    return entry.used && entry.segment && (entry.segment->crc == crc || entry.segment->typeCrc == crc);
}

void CPropCharacter::DampVerticalVelocity(CPropCharacter* other)
{
    _TBBody* body = other ? other->fGetBody() : nullptr;
    // Only upward motion is cut; a falling or resting body keeps its speed. With the damping at
    // 0.2, an upward speed of 10 becomes 8 after one call and 6.4 after two.
    if (body && body->velocity[1] > 0.0f)
        body->velocity[1] *= 1.0f - g_PLAYERVERTICALDAMPING;
}
