// The script actions on the current world's sounds and on the global reverb.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/frAnimEvents.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// The CRC that, inside an animation event, names the node whose animation raised it.
constexpr uint32_t FSOUND_EVENTNODE_CRC = 0xDC26D74A;

// The sound context the current world holds (GetSoundContext would make a new one).
CFSoundContext* fCurrentSoundContext()
{
    CFMode_World* world = frCurrentWorld();
    return world ? world->fSoundContext : nullptr;
}

unsigned int fDryFlag(int8_t dry) { return dry ? FSOUNDCONTEXT_NOREVERB : 0u; }

void fEnableReverb(uint32_t preset, uint8_t level, const uint8_t values[2])
{
    const TBGlobalReverbSetting setting = {int32_t(preset), level, {values[0], values[1]}};
    bsEnableGlobalReverb(&setting);
}

}   // namespace

void FaStartAmbientSound(CFFaStartAmbientSound* parms)
{
    CFSoundContext* context = fCurrentSoundContext();
    if (!context)
        return;
    CFSoundResource* sound = context->CreateSound(0xFFFFFFFF, parms->fSound, 0, parms->fVolume, 0);
    if (!sound)
        return;
    sound->SetFadeIn(parms->fFadeTime * 1000.0f);
    sound->Start();
}

void FaStopAmbientSound(CFFaStopAmbientSound* parms)
{
    CFSoundContext* context = fCurrentSoundContext();
    if (!context)
        return;
    // Every sound of the name; the ring's next is taken first, as a stop may change the ring.
    for (CFSoundResource* sound = context->fSounds.fSoundNext; sound != &context->fSounds;) {
        CFSoundResource* next = sound->fSoundNext;
        if (sound->fNameCRC == parms->fSound) {
            sound->SetFadeOut(parms->fFadeTime * 1000.0f);
            sound->Stop();
        }
        sound = next;
    }
}

void FaPlaySound2D(CFFaPlaySound2D* parms)
{
    if (CFSoundContext* context = fCurrentSoundContext())
        context->PlaySound(parms->fSound, parms->fVolume, fDryFlag(parms->fPlayOption));
}

void FaPlaySound3D(CFFaPlaySound3D* parms)
{
    CFSoundContext* context = fCurrentSoundContext();
    if (!context)
        return;
    CFWorldNode* node = parms->fNode.crc ? frScriptNodeLookUp(parms->fNode) : nullptr;
    if (!node && parms->fNode.crc == FSOUND_EVENTNODE_CRC)
        node = frActorInstanceNode(fAnimEventActorInstance);
    if (!node || !node->fTransform) {
        context->PlaySound(parms->fSound, parms->fVolume, fDryFlag(parms->fPlayOption));
        return;
    }
    const unsigned int flags = fDryFlag(parms->fPlayOption) | (parms->fTrack ? FSOUNDCONTEXT_TRACKING : 0u);
    context->PlaySoundPositional(parms->fSound, parms->fVolume, node->fTransform->fPosition, parms->fMinRange,
                                 parms->fMaxRange, flags);
}

void FaSetReverbGeneric(CFFaSetReverbGeneric* parms) { fEnableReverb(parms->fPreset, parms->fLevel, parms->fValues); }

void FaSetReverbGameCube(CFFaSetReverbGameCube* parms)
{
    fEnableReverb(parms->fPreset, parms->fLevel, parms->fValues);
}

// Other platforms' reverb settings: read with the record, not used here.
void FaSetReverbPC(CFFaSetReverbPC*) {}
void FaSetReverbOtherConsoleA(CFFaSetReverbOtherConsoleA*) {}
void FaSetReverbOtherConsoleB(CFFaSetReverbOtherConsoleB*) {}
