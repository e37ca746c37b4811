/*
 * Runs a particle system of gas that hurts the characters it touches, feeds young particles to a
 * parent CGasCloud, plays a loop sound and draws a jet. The class settings are cached on the first
 * fix-up pass, and a part whose setting or node is absent is skipped. Starting and stopping arrive
 * through EffectCallBack, while a start delay holds back both this emitter and the particle
 * systems attached to it. Update runs damage, feeding and jet flicker before the particle system's
 * own step.
 */
#include "Effects/CGasEmitter.h"

#include <cmath>
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Effects/CGasCloud.h"
#include "Effects/CGasJet.h"
#include "Effects/GasDamage.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

CFWorldNode* NodeFactory_CGasEmitter() { return new ("File", 0, BALLOC_GAME) CGasEmitter; }

namespace {

constexpr float kGasEmitterEmpty = 3.4028235e38f;
constexpr float kGasEmitterSoundNear = 50.0f;
constexpr float kGasEmitterSoundFar = 5000.0f;
constexpr float kGasEmitterCallbackNear = 50.0f;
constexpr float kGasEmitterCallbackFar = 1000.0f;
constexpr int kGasEmitterSoundVolume = 255;
constexpr unsigned int kGasEmitterSoundFlags = 0xC0000000u;
constexpr float kGasEmitterYoung = 0.1f;      // of a particle's life: young enough to feed a cloud
constexpr float kGasEmitterFlicker = 0.2f;

// Whether the node's class is a particle system's.
bool IsParticleSystem(const CFWorldNode* node)
{
    CFEntityClass* const entityClass = node->fEntityClass;
    return entityClass && (entityClass->fId == FENTITYCLASSID_DEFAULTPARTICLESYSTEM ||
                           entityClass->HasParentClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM));
}

}   // namespace

CGasEmitter::CGasEmitter()
{
    fPollingFlags |= 0x89800000u;
    EmptyBounds();
}

CGasEmitter::~CGasEmitter() = default;

CECGasEmitter* CGasEmitter::Settings() const { return dynamic_cast<CECGasEmitter*>(fCurrentClass); }

CGasJet* CGasEmitter::Jet() const
{
    // A jet node that is not a gas jet draws no jet.
    return m_pSettings ? dynamic_cast<CGasJet*>(m_pSettings->fJetNode.node) : nullptr;
}

void CGasEmitter::EmptyBounds()
{
    for (int axis = 0; axis < 3; axis++) {
        m_gasMin[axis] = kGasEmitterEmpty;
        m_gasMax[axis] = -kGasEmitterEmpty;
    }
}

void CGasEmitter::SwitchAttached(bool on)
{
    for (CFWorldNodeAdvanced* node = fFirstDependant; node; node = node->fNextDependant)
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(node)) {
            if (on)
                effect->SwitchOn();
            else
                effect->SwitchOff();
        }
}

// Clears or sets the update bit alone, so a held system keeps its other polling and its on or off
// state.
void CGasEmitter::HoldAttachedSystems(bool hold)
{
    for (CFWorldNodeAdvanced* node = fFirstDependant; node; node = node->fNextDependant)
        if (IsParticleSystem(node)) {
            if (hold)
                node->fPollingFlags &= ~FNODEPOLL_UPDATE;
            else
                node->fPollingFlags |= FNODEPOLL_UPDATE;
        }
}

void CGasEmitter::StartLoop()
{
    if (!m_pLoopSound || !fSector || !fSector->IsLoaded())
        return;
    if (m_pLoopSound->fRepeatCount == 0)
        m_pLoopSound->SetRepeatCount(-1);
    m_pLoopSound->Start();
}

// A static function, so the emitter comes back through the user pointer that PostLoadFixup stores
// next to the callback. It switches the dependants and the sound together.
void CGasEmitter::EffectCallBack(CFWorldNodeEffect*, void* user, EFEffectCallbackReason reason)
{
    auto* const emitter = static_cast<CGasEmitter*>(user);
    if (!emitter)
        return;
    // The sound is created with a far range of 5000; from the first callback on it is 1000.
    if (emitter->m_pLoopSound)
        emitter->m_pLoopSound->SetRange(kGasEmitterCallbackNear, kGasEmitterCallbackFar);
    if (reason == FEFFECTCALLBACK_STARTED) {
        emitter->SwitchAttached(true);
        emitter->StartLoop();
    } else if (reason == FEFFECTCALLBACK_STOPPING) {
        emitter->SwitchAttached(false);
        // A sound that does not loop is left to finish.
        CAudioManager* const audio = CAudioManager::m_audioManager;
        if (emitter->m_pLoopSound && audio && audio->IsSoundResourceLooping(emitter->m_pLoopSound))
            emitter->m_pLoopSound->Stop();
    }
}

void CGasEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeParticleSystem::PostLoadFixup(world, pass);
    // Reads the delay that the first pass stored, so the passes depend on each other.
    if (pass == fLastFixupPassNumber && m_startDelay > 0.0f)
        HoldAttachedSystems(true);
    if (pass != fFirstFixupPassNumber)
        return;
    m_pSettings = Settings();
    if (!m_pSettings)
        return;
    const float damageDraw = bmRandf();
    // Random starts spread the damage tests and feeds of emitters loaded together over different
    // frames.
    m_damageCountdown = damageDraw * m_pSettings->fDamageInterval;
    const float feedDraw = bmRandf();
    m_feedCountdown = feedDraw * m_pSettings->fFeedInterval;
    EmptyBounds();
    m_jetOffset = m_pSettings->fJetOffset;
    m_pCloud = nullptr;
    // The direct parent alone is looked at, and its class must be the gas cloud itself; an emitter
    // placed elsewhere feeds nothing.
    if (fParent && fParent->fEntityClass && fParent->fEntityClass->fId == FENTITYCLASSID_GASCLOUD)
        m_pCloud = dynamic_cast<CGasCloud*>(fParent);
    fCallback = EffectCallBack;
    fCallbackData = this;
    m_startDelay = m_pSettings->fStartDelay;
    m_pLoopSound = nullptr;
    if (m_pSettings->fLoopSound)
        m_pLoopSound = m_soundUser.CreateSoundPositional(m_pSettings->fLoopSound, fNameCRC, fTransform,
                                                         kGasEmitterSoundNear, kGasEmitterSoundFar,
                                                         kGasEmitterSoundVolume, kGasEmitterSoundFlags, unsigned(-1));
    m_switchedOn = 0;
}

void CGasEmitter::PreShutdown(int pass)
{
    CFWorldNodeParticleSystem::PreShutdown(pass);
    // The sound is the world's sound context's; it goes with it.
    if (pass == fLastShutdownPassNumber)
        m_pLoopSound = nullptr;
}

void CGasEmitter::Update()
{
    // While idle the particle system's step is skipped, and m_switchedOn is kept at 1 so that a
    // later update outside idle time starts the dependants and the sound.
    if (fEffectFlags & FEFFECT_IDLE) {
        CFWorldNodeEffect::Update();
        m_switchedOn = 1;
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    // Nothing below runs until the update after the delay ends. m_switchedOn stays set meanwhile,
    // so the switch-on comes late but is not lost.
    if (m_startDelay > 0.0f) {
        m_startDelay -= dt;
        if (m_startDelay <= 0.0f)
            HoldAttachedSystems(false);
        return;
    }
    if (m_switchedOn == 1) {
        SwitchAttached(true);
        StartLoop();
    }
    if (m_pSettings && m_pSettings->fDamages) {
        m_damageCountdown -= dt;
        if (m_damageCountdown <= 0.0f) {
            CheckForDamagingEntities();
            m_damageCountdown = m_pSettings->fDamageInterval;
        }
    }
    if (m_pCloud && m_pSettings)
        Feed();
    // Signed draws of -0.5 and 1 give flickers of 0.9 and 1.2. They are stored on the jet node
    // named by the class settings, so emitters sharing those settings write to the same jet.
    if (CGasJet* const jet = Jet(); jet && fEmissionTimer > 0.0f) {
        const float widthDraw = bmRandfSigned();
        jet->m_widthFlicker = 1.0f + widthDraw * kGasEmitterFlicker;
        const float lengthDraw = bmRandfSigned();
        jet->m_lengthFlicker = 1.0f + lengthDraw * kGasEmitterFlicker;
        m_jetOffset = bmRandf();
    }
    m_switchedOn = 0;
    CFWorldNodeParticleSystem::Update();
}

// Offers particles in the first tenth of their life: with a total of 4, 3.7 left is an age of
// 0.075 and is offered, 3.5 left is 0.125 and is not.
void CGasEmitter::Feed()
{
    m_feedCountdown -= CFSystem::deltaTSeconds;
    if (m_feedCountdown > 0.0f)
        return;
    m_feedCountdown = m_pSettings->fFeedInterval;
    // Each particle taken counts two against the feed count.
    int taken = 0;
    // A feed count of 5 lets three particles go, as taken runs 2, 4, 6. The cloud can stop it
    // sooner, since each zone accepts one particle between its updates.
    for (int i = 0; i < fParticleCount && taken < m_pSettings->fFeedCount; i++) {
        TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f || !(particle.totalLife > 0.0f) ||
            (particle.totalLife - particle.lifeLeft) / particle.totalLife >= kGasEmitterYoung)
            continue;
        if (m_pCloud->SpawnParticle(&particle)) {
            // The cloud now has its own copy, so the emitter's must die or the same gas would be
            // drawn and hurt twice.
            particle.lifeLeft = 0.0f;
            taken += 2;
        }
    }
}

// Fading in is tested before fading out: an age of 0.5 with a fade-in of 2 gives 0.25, and so does
// 0.5 left with a fade-out of 2. It needs m_pSettings, which the caller checks.
float CGasEmitter::Visibility(const TFParticle& particle) const
{
    const float age = particle.totalLife - particle.lifeLeft;
    const float fadeIn = m_pSettings->fFadeInTime;
    const float fadeOut = m_pSettings->fFadeOutTime;
    if (age < fadeIn)
        return age / fadeIn;
    if (age + fadeOut > particle.totalLife)
        return particle.lifeLeft / fadeOut;
    // A particle of no life never counts.
    return particle.totalLife > 0.0f ? age / particle.totalLife : 0.0f;
}

// Characters are sought with the bounds gathered by the previous test; new bounds are gathered
// afterwards for the next one.
void CGasEmitter::CheckForDamagingEntities()
{
    GasVisitCharacters(fRoom, m_gasMin, m_gasMax,
                       [this](CPropCharacter* character) { CheckForDamagingCharacter(character); });
    if (m_boundsTime == CFSystem::timeRunningSeconds)
        return;
    m_boundsTime = CFSystem::timeRunningSeconds;
    // Emptied first, so the bounds can shrink as particles die.
    EmptyBounds();
    for (int i = 0; i < fParticleCount; i++) {
        const TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f)
            continue;
        for (int axis = 0; axis < 3; axis++) {
            m_gasMin[axis] = std::fmin(m_gasMin[axis], particle.position[axis] - particle.size);
            m_gasMax[axis] = std::fmax(m_gasMax[axis], particle.position[axis] + particle.size);
        }
    }
}

void CGasEmitter::CheckForDamagingCharacter(CPropCharacter* character)
{
    if (!m_pSettings || !character || !character->fTransform)
        return;
    float low[3], high[3];
    GasCharacterBox(character, low, high);
    // An fAlphaRef of 51 makes the threshold 0.2, and particles no more visible than that do no
    // harm; 0 turns the test off.
    const float threshold = float(m_pSettings->fAlphaRef) / 255.0f;
    for (int i = 0; i < fParticleCount; i++) {
        const TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f || (m_pSettings->fAlphaRef && !(Visibility(particle) > threshold)))
            continue;
        const float half = particle.size * 0.5f;
        const float cubeMin[3] = {particle.position[0] - half, particle.position[1] - half,
                                  particle.position[2] - half};
        const float cubeMax[3] = {particle.position[0] + half, particle.position[1] + half,
                                  particle.position[2] + half};
        if (!GasBoxesMeet(cubeMin, cubeMax, low, high))
            continue;
        GasHurt(character, particle.position, particle.position, character->fTransform->fPosition);
        // One hit per test, however many particles touch the character.
        return;
    }
}

void CGasEmitter::Render_Foreground(TFRoomViewInfo* view)
{
    const CECGasEmitter* const s = m_pSettings;
    if (s && s->fAlphaRef)
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, unsigned(s->fAlphaRef / 2));
    CFWorldNodeParticleSystem::Render_Foreground(view);
    // Set again before the jet, so neither it nor later drawing inherits this emitter's alpha
    // reference.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    if (s && Jet() && fEmissionTimer > 0.0f) {
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(s->fBlendMode), 0);
        DrawJet();
    }
}

void CGasEmitter::DrawJet()
{
    CGasJet* const jet = Jet();
    if (!jet || !fTransform)
        return;
    TBMatrix orientation;
    fTransform->GetOrientationMatrix(orientation);
    TBMatrix matrix;
    std::memcpy(matrix, bIdentityMatrix, sizeof matrix);
    // The third axis and the position come from the node; the first two rows stay identity, so the
    // node's roll about that axis does not reach the jet.
    for (int axis = 0; axis < 3; axis++) {
        matrix[2][axis] = orientation[2][axis];
        matrix[3][axis] = fTransform->fPosition[axis];
    }
    jet->Draw(this, m_jetOffset, matrix);
}
