/*
 * Runs a disc that brightens when a counter node reaches the class's required count and can then
 * be struck. Damage() just records the strike in m_state; the next Update() adds one to the
 * counter and starts the loop and the glow. Update() notices counter changes by comparing with the
 * last value it saw. The opacity moves by m_fadeSpeed every frame and is clamped, so the speed may
 * stay set once a limit is reached.
 */
#include "Props/CPropRibbonPuzzle.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Player/SDamage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropTimedCollectible.h"
#include "Props/DiscGlow.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

// The ribbon attack's damage cause.
constexpr int kRibbonCause = 22;
// The dimmest a faded puzzle gets.
constexpr float kRibbonPuzzleFloor = 0.2f;

}   // namespace

const CECRibbonPuzzle* CPropRibbonPuzzle::Class() const { return dynamic_cast<const CECRibbonPuzzle*>(fEntityClass); }

CCounter* CPropRibbonPuzzle::Counter() const
{
    const CECRibbonPuzzle* ec = Class();
    return ec ? dynamic_cast<CCounter*>(ec->fCounter.node) : nullptr;
}

// Needs an exact match: with a required count of 3 the puzzle is lit at 3 but not at 4, where its
// own strike puts the counter, so a second hit is then ignored.
bool CPropRibbonPuzzle::Lit() const
{
    const CCounter* counter = Counter();
    return counter && Class() && counter->m_value == int32_t(Class()->fRequiredCount);
}

void CPropRibbonPuzzle::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber)
        m_pLoopSound = CreateDiscLoop(m_soundUser, this);
}

void CPropRibbonPuzzle::Update()
{
    if (m_firstUpdate) {
        m_firstUpdate = 0;
        m_pGlowEffect = TakeDiscGlow(this);
    }
    CPropObjectBase::Update();
    CCounter* counter = Counter();
    // The last count starts at -1, so a counter already at the required count on the first update
    // still starts the fade up.
    if (counter && counter->m_value != m_lastSeenCount) {
        if (Lit())
            m_fadeSpeed = 1.0f;
        m_lastSeenCount = counter->m_value;
    }
    // One step per update: switching off turns the glow off first and stops the loop a frame
    // later.
    switch (m_state) {
    case RIBBONPUZZLE_STRUCK:
        if (counter)
            counter->m_value++;
        PlayDiscLoop(m_pLoopSound, true);
        SwitchDiscGlow(m_pGlowEffect, true);
        SetDiscGlowSize(m_pGlowEffect, DISC_GLOW_SIZE);
        m_state = RIBBONPUZZLE_ON;
        break;
    case RIBBONPUZZLE_SWITCHINGOFF:
        SwitchDiscGlow(m_pGlowEffect, false);
        m_state = RIBBONPUZZLE_OFF;
        m_fadeSpeed = -1.0f;
        break;
    case RIBBONPUZZLE_OFF:
        PlayDiscLoop(m_pLoopSound, false);
        m_state = RIBBONPUZZLE_IDLE;
        break;
    default:
        break;
    }
    // From 0.3 at a fade speed of 1 the disc is fully opaque after 0.7 seconds.
    m_opacity += m_fadeSpeed * CFSystem::deltaTSeconds;
    if (m_opacity > 1.0f) {
        m_opacity = 1.0f;
    } else if (m_opacity < kRibbonPuzzleFloor) {
        PlayDiscLoop(m_pLoopSound, false);
        m_opacity = kRibbonPuzzleFloor;
    }
    SetDiscOpacity(this, m_opacity);
}

int CPropRibbonPuzzle::Damage(SDamage* damage)
{
    if (damage && damage->m_cause == kRibbonCause && Lit())
        m_state = RIBBONPUZZLE_STRUCK;
    return 0;
}

// Leaves m_state alone; Update() does the dimming and stops the loop below the floor.
void CPropRibbonPuzzle::FadeOff(float time) { m_fadeSpeed = -DiscFadeSpeed(time); }

int CPropRibbonPuzzle::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteInt(cursor, m_state);
    UtilWriteFloat(cursor, m_opacity);
    UtilWriteFloat(cursor, m_fadeSpeed);
    return 1;
}

void CPropRibbonPuzzle::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Int(m_state);
    in.Float(m_opacity);
    in.Float(m_fadeSpeed);
    // The record holds no sound state, so the loop is stopped and then restarted from the loaded
    // state.
    PlayDiscLoop(m_pLoopSound, false);
    if (m_state == RIBBONPUZZLE_ON)
        PlayDiscLoop(m_pLoopSound, true);
}

CFWorldNode* NodeFactory_CPropRibbonPuzzle() { return new ("File", 0, BALLOC_GAME) CPropRibbonPuzzle; }
