// Sound and audio-stream emitter nodes.
#include "frRuntime/CFWorldNodeSoundEmitter.h"

#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"

namespace {

// Turns two kinds of world record into audio. ParseNode reads the tokens, pass 0 of PostLoadFixup
// makes the engine object from them, and pass 0 of PreShutdown gives it up, so in between a
// non-null pointer is what the other methods act on. The sound node decides for itself when to
// play, comparing the listener's distance with its far range and keeping the last answer in
// fInRange. The stream node registers an emitter and sets its state bits, leaving the playing to
// the stream handler.
constexpr uint8_t kStartUpdates = 20;

// The case-sensitive CRC of the next token; 0 for an empty one.
uint32_t NextNameCRC(CFWorldFileParser& parser)
{
    char name[256] = {};
    parser.fGetNextToken(name, sizeof name);
    // The 0 doubles as "no name": both fix-ups return early on it.
    return name[0] ? bkStringCRC(name, 0) : 0;
}

}   // namespace

CFWorldNodeSoundEmitter::CFWorldNodeSoundEmitter()
    : CFWorldNode(FWORLDNODETYPE_SOUNDEMITTER, FWORLDNODESUBTYPE_DEFAULT), fVolume(0), fNearRange(0), fFarRange(0),
      fMinDelay(0), fMaxDelay(0), fRepeatCount(0), fNoReverb(0), fInRange(0), fStartCountdown(kStartUpdates),
      fPositionMode(0), fSoundCRC(0), fSoundResource(nullptr)
{
    SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

CFWorldNodeSoundEmitter::~CFWorldNodeSoundEmitter() = default;

void CFWorldNodeSoundEmitter::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // The parser hands out tokens in file order, so these reads must keep the record's order; one
    // moved or dropped would shift every value after it.
    fVolume = parser.fGetNextInt();
    fNearRange = parser.fGetNextFloat();
    fFarRange = parser.fGetNextFloat();
    fMinDelay = parser.fGetNextFloat();
    fMaxDelay = parser.fGetNextFloat();
    fRepeatCount = parser.fGetNextInt();
    fSoundCRC = NextNameCRC(parser);
    fPositionMode = parser.fGetNextInt();
    fNoReverb = uint8_t(parser.fGetNextInt() ? 1 : 0);
}

void CFWorldNodeSoundEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    if (pass != 0 || !fSoundCRC)
        return;
    // The world's own context (GetSoundContext would make a new one).
    CFSoundContext* context = world->fSoundContext;
    if (!context)
        return;
    fSoundResource = context->CreateSoundPositional(0xFFFFFFFF, fSoundCRC, 0, fTransform, fVolume, 0);
    if (!fSoundResource)
        return;
    // Settings and flags go in before the Start below, so the first play already has them.
    fSoundResource->SetRange(fNearRange, fFarRange);
    fSoundResource->SetVolume(fVolume);
    fSoundResource->SetDelayRange(fMinDelay, fMaxDelay);
    fSoundResource->SetRepeatCount(fRepeatCount);
    if (fNoReverb)
        fSoundResource->fSoundFlags |= FSOUND_NOREVERB;
    // The mode combines two choices. Modes 0 and 2 set the position once, here, while 1 and 3 set
    // the tracking flag instead; 0 and 1 also set FSOUND_FLAG1024. Another value does none of
    // this.
    switch (fPositionMode) {
    case 0:
        fSoundResource->fSoundFlags |= FSOUND_FLAG1024;
        fSoundResource->SetPosition(fTransform ? fTransform->fPosition : nullptr);
        break;
    case 1:
        fSoundResource->fSoundFlags |= FSOUND_TRACKING | FSOUND_FLAG1024;
        break;
    case 2:
        fSoundResource->SetPosition(fTransform ? fTransform->fPosition : nullptr);
        break;
    case 3:
        fSoundResource->fSoundFlags |= FSOUND_TRACKING;
        break;
    default:
        break;
    }
    // With the listener too far off, fInRange stays 0 and Update starts the sound on approach.
    if ((fFlags & FWORLDNODE_ENABLED) && IsInListenerRange()) {
        fSoundResource->Start();
        fInRange = 1;
    }
}

void CFWorldNodeSoundEmitter::PreShutdown(int pass)
{
    if (pass == 0 && fSoundResource) {
        if (fFlags & FWORLDNODE_ENABLED)
            fSoundResource->Stop();
        fSoundResource->Release();
        // Cleared so that a later Update or EnableNode finds no sound to touch.
        fSoundResource = nullptr;
    }
    CFWorldNode::PreShutdown(pass);
}

void CFWorldNodeSoundEmitter::Update()
{
    // Counts 20, 19 and so on down to 0 over the first 20 updates, each returning here; the range
    // is first compared on the 21st.
    if (fStartCountdown > 0) {
        fStartCountdown--;
        return;
    }
    if (!fSoundResource)
        return;
    const bool inRange = IsInListenerRange();
    // Only a change of range acts. While the listener stays on one side, fInRange agrees with the
    // new answer and the sound is left alone.
    if (fInRange && !inRange) {
        fSoundResource->Stop();
        fInRange = 0;
    } else if (!fInRange && inRange) {
        // A sound enabled out of range starts again from here; it is
        // stopped first, else its first voice would play on beyond reach.
        fSoundResource->Stop();
        fSoundResource->Start();
        fInRange = 1;
    }
}

bool CFWorldNodeSoundEmitter::IsInListenerRange()
{
    if (!fTransform)
        return false;
    TBVector offset;
    bmVectorSub(offset, fTransform->fPosition, bSoundListenerPosition);
    // Clears the fourth component, so that only x, y and z can count towards the distance.
    offset[3] = 0;
    // The comparison is strict: at exactly the far range the listener is outside, and a far range
    // of 0 is never entered.
    return bmVectorLen(offset) < fFarRange;
}

void CFWorldNodeSoundEmitter::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* emitter = dynamic_cast<CFWorldNodeSoundEmitter*>(copy);
    // A node of another kind has received the common data by now and takes nothing more.
    if (!emitter)
        return;
    emitter->fVolume = fVolume;
    emitter->fNearRange = fNearRange;
    emitter->fFarRange = fFarRange;
    emitter->fPositionMode = fPositionMode;
    emitter->fMinDelay = fMinDelay;
    emitter->fMaxDelay = fMaxDelay;
    emitter->fRepeatCount = fRepeatCount;
}

void CFWorldNodeSoundEmitter::EnableNode(int enable)
{
    // Read before the base call at the end, so that the old state is compared with the new one.
    // Enabling an enabled node therefore does not restart its sound. fInRange is left as it was,
    // for Update to settle at the next crossing.
    const bool enabled = fFlags & FWORLDNODE_ENABLED;
    if (fSoundResource) {
        if (enabled && !enable)
            fSoundResource->Stop();
        else if (!enabled && enable)
            fSoundResource->Start();
    }
    CFWorldNode::EnableNode(enable);
}

CFWorldNodeAudioStreamEmitter::CFWorldNodeAudioStreamEmitter()
    : CFWorldNode(FWORLDNODETYPE_AUDIOSTREAMEMITTER, FWORLDNODESUBTYPE_DEFAULT), fFirstWord(0), fEmitterFlags(0),
      fNearRange(0), fFarRange(0), fExtra{}, fMode(0), fStreamCRC(0), fGroupCRC(0), fSpare(0), fEmitter(nullptr)
{
}

void CFWorldNodeAudioStreamEmitter::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fFirstWord = parser.fGetNextInt();
    fEmitterFlags = uint32_t(parser.fGetNextInt());
    fNearRange = parser.fGetNextFloat();
    fFarRange = parser.fGetNextFloat();
    fExtra[0] = parser.fGetNextFloat();
    fExtra[1] = parser.fGetNextFloat();
    fStreamCRC = NextNameCRC(parser);
    fGroupCRC = NextNameCRC(parser);
    fMode = parser.fGetNextInt();
}

void CFWorldNodeAudioStreamEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    // Without a transform there is no position to register, so the node then stays without an
    // emitter.
    if (pass != 0 || !fStreamCRC || !fGroupCRC || !feStreamHandler || !fTransform)
        return;
    fEmitter = feStreamHandler->AddStreamEmitter(reinterpret_cast<float(*)[4]>(fTransform->fPosition), fStreamCRC,
                                                 fGroupCRC, fEmitterFlags, fNearRange, fFarRange);
    if (!fEmitter)
        return;
    // EnableNode skips the state bits while there is no emitter, so the node's own flag is carried
    // over here.
    if (fFlags & FWORLDNODE_ENABLED)
        fEmitter->stateBits |= FSTREAMEMITTER_ENABLED;
    // Modes 0 and 1 ask for volume alone, 2 and 3 for volume and pan; another value sets neither
    // bit.
    switch (fMode) {
    case 0:
    case 1:
        fEmitter->stateBits |= FSTREAMEMITTER_VOLUME;
        break;
    case 2:
    case 3:
        fEmitter->stateBits |= FSTREAMEMITTER_VOLUME | FSTREAMEMITTER_PAN;
        break;
    default:
        break;
    }
}

void CFWorldNodeAudioStreamEmitter::PreShutdown(int pass)
{
    if (pass == 0 && fEmitter) {
        // The handler is a global and is tested again here; the pointer is dropped whether or not
        // the handler still exists.
        if (feStreamHandler)
            feStreamHandler->RemoveStreamEmitter(fEmitter);
        fEmitter = nullptr;
    }
    CFWorldNode::PreShutdown(pass);
}

void CFWorldNodeAudioStreamEmitter::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* emitter = dynamic_cast<CFWorldNodeAudioStreamEmitter*>(copy);
    if (!emitter)
        return;
    // The two name CRCs are not copied. A copy fresh from the constructor keeps them at 0, so its
    // own fix-up registers nothing.
    emitter->fFirstWord = fFirstWord;
    emitter->fEmitterFlags = fEmitterFlags;
    emitter->fNearRange = fNearRange;
    emitter->fFarRange = fFarRange;
    emitter->fExtra[0] = fExtra[0];
    emitter->fExtra[1] = fExtra[1];
    emitter->fMode = fMode;
}

void CFWorldNodeAudioStreamEmitter::EnableNode(int enable)
{
    if (fEmitter)
        fEmitter->stateBits = enable ? fEmitter->stateBits | FSTREAMEMITTER_ENABLED
                                     : fEmitter->stateBits & ~FSTREAMEMITTER_ENABLED;
    CFWorldNode::EnableNode(enable);
}
