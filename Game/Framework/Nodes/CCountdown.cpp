/*
 * Counts a time down and shows it as a clock, both in a string overlay of its own and through the
 * HUD when there is one. StartCountdown refills the time and fades the clock in; Update takes the
 * frame time off, plays the ticks and ends the count at zero; StopCountdown ends it early. The
 * stopped flag ties these together: both endings set it, and Update and StopCountdown do nothing
 * more once it is set. The overlay, its set and the sound user belong to the node from constructor
 * to destructor.
 */
#include <cinttypes>
#include <cstdio>

#include "Audio/CSoundUser.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Nodes/LevelLogicRecords.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

const char* const g_countdownSampleNames[4] = {"ghost_gun_fire.wav", "ghost_gun_impact.wav", "complete_puzzle.wav",
                                               "puzzle_time_out.wav"};

namespace {

// The first 2 is a count, the tick samples in rows 0 and 1 of the name table; the second is the
// row that follows them.
enum { SAMPLE_TICKS = 2, SAMPLE_COMPLETE = 2, SAMPLE_TIMEOUT = 3 };

constexpr uint32_t kSetFlags = 0xC0000000;
constexpr uint32_t kAlphaBlended = 0x1000000;
constexpr float kClockX = 0.0f;
constexpr float kClockY = 180.0f;
constexpr float kFadeDuration = 60.0f;
constexpr float kFadeOutDelay = 180.0f;
constexpr float kFastTicksBelow = 5.0f;
constexpr int kSampleVolume = 255;
constexpr int kAlpha = 3;

const CECCountDown* CountdownClass(const CFWorldNode* node)
{
    return node->fEntityClass && node->fEntityClass->fId == FENTITYCLASSID_COUNTDOWN
               ? static_cast<const CECCountDown*>(node->fEntityClass)
               : nullptr;
}

CComponent_Hud* CountdownHud() { return CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pHud : nullptr; }

// The clock text of the seconds: minutes, seconds and hundredths, cut to the buffer.
void ClockText(float seconds, char16_t (&text)[COUNTDOWN_TEXT_SIZE])
{
    // Fractions are cut, not rounded: 75.5 seconds give 7550 hundredths, 75 whole seconds and the
    // text 1:15:50.
    const int64_t hundredths = int64_t(seconds * 100.0f);
    const int64_t whole = hundredths / 100;
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, "%" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 60, whole % 60,
                  hundredths - whole * 100);
    // At most COUNTDOWN_TEXT_SIZE - 1 characters are copied, so the closing zero always fits.
    int i = 0;
    for (; narrow[i] && i < COUNTDOWN_TEXT_SIZE - 1; i++)
        text[i] = char16_t(static_cast<unsigned char>(narrow[i]));
    text[i] = 0;
}

}   // namespace

CCountdown::CCountdown()
{
    SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
    // The text is filled first because the string overlay below is built on this buffer.
    ClockText(0.0f, m_text);
    // The 16 extra bytes hold the 12-character prefix and the terminator.
    char name[FWORLDNODE_NAME_SIZE + 16];
    std::snprintf(name, sizeof name, "coundownSet %s", fName);
    m_pOverlaySet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, name, kSetFlags);
    if (CMode_Overlays::m_pOverlayManager)
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(m_pOverlaySet, 1);
    m_pOverlay = new ("File", 0, BALLOC_GAME)
        CStringOverlay(kClockX, kClockY, m_text, CMode_Overlays::m_pMainFont, 1.0f, 1.0f, 0.0f, 0.0f, kAlphaBlended, 0);
    m_pOverlaySet->AddOverlay(m_pOverlay, 1);
    m_pOverlay->m_stringFlags |= STRINGFLAG_SHADOW;
    m_pOverlay->m_shadowOffsetX = 2.0f;
    m_pOverlay->m_shadowOffsetY = 2.0f;
    m_pOverlay->m_shadowAlpha = 1.0f;
    m_pSoundUser = new ("File", 0, BALLOC_GAME) CSoundUser;
}

CCountdown::~CCountdown()
{
    delete m_pOverlay;
    delete m_pOverlaySet;
    delete m_pSoundUser;
}

void CCountdown::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // A node of another class, or of none, keeps its times unchanged.
    if (const CECCountDown* countdownClass = CountdownClass(this))
        m_remaining = m_startTime = countdownClass->fStartTime;
}

void CCountdown::PlaySample(int row)
{
    m_pSoundUser->PlaySound(bkStringCRC(g_countdownSampleNames[row], 0), kSampleVolume, 0);
}

void CCountdown::FadeOut()
{
    // Dropping the pending tasks first keeps a fade-in that is still running from working against
    // this one. The clock then stays up for the delay of 180 before its alpha goes to 0 over 60.
    m_pOverlay->CancelAllTasks(OVERLAYINFO_ALL);
    m_pOverlay->AlterToIdx(OVERLAYINFO_COLOUR, kAlpha, 0.0f, kFadeDuration, kFadeOutDelay, 0, 0);
}

void CCountdown::ShowClock()
{
    ClockText(m_remaining, m_text);
    m_pOverlay->SetString(m_text);
    if (CComponent_Hud* hud = CountdownHud())
        hud->SetCountdownTimerString(this, m_text);
}

// Calling this during a count starts it afresh from the full time. Alpha is put to 0 at once, so
// the fade-in starts from an invisible clock even if a fade-out was pending.
void CCountdown::StartCountdown()
{
    m_remaining = m_startTime;
    m_stopped = 0;
    m_pOverlay->m_dirty = 2;
    m_pOverlay->m_info[OVERLAYINFO_COLOUR].value[kAlpha] = 0.0f;
    m_pOverlay->CancelAllTasks(OVERLAYINFO_ALL);
    m_pOverlay->AlterToIdx(OVERLAYINFO_COLOUR, kAlpha, 1.0f, kFadeDuration, 0.0f, 0, 0);
    m_tickIndex = 0;
    if (CComponent_Hud* hud = CountdownHud())
        hud->SetCountdownActive(this, 1);
}

void CCountdown::Update()
{
    CRefPoint::Update();
    if (m_stopped)
        return;
    // The text is made before this frame's time comes off, so it shows what the previous update
    // left.
    ShowClock();
    // Ticks fall where the whole seconds (half seconds near the end) change.
    const float before = m_remaining;
    m_remaining -= CFSystem::deltaTSeconds;
    const float scale = before < kFastTicksBelow ? 2.0f : 1.0f;
    // A change of parity marks a crossed boundary. From 7.01 to 6.99 the whole part goes from 7 to
    // 6 and a tick sounds; below 5 the doubled values also catch 4.51 to 4.49, as 9 becomes 8.
    // Both sides use the scale chosen from the earlier time, so passing 5 itself causes no false
    // tick.
    if ((int64_t(before * scale) & 1) != (int64_t(m_remaining * scale) & 1)) {
        PlaySample(m_tickIndex);
        // The index swaps between 0 and 1, so the two tick samples alternate.
        m_tickIndex = (m_tickIndex + 1) % SAMPLE_TICKS;
    }
    if (m_remaining > 0.0f)
        return;
    // Holding the time at zero keeps a negative remainder out of the saved state.
    m_remaining = 0.0f;
    m_stopped = 1;
    FadeOut();
    if (const CECCountDown* countdownClass = CountdownClass(this); countdownClass && countdownClass->fTimeoutSound)
        PlaySample(SAMPLE_TIMEOUT);
}

void CCountdown::StopCountdown()
{
    // After a timeout this returns at once, so the completion sound can't follow the timeout
    // sound.
    if (m_stopped)
        return;
    m_stopped = 1;
    FadeOut();
    if (const CECCountDown* countdownClass = CountdownClass(this); countdownClass && countdownClass->fCompleteSound)
        PlaySample(SAMPLE_COMPLETE);
    if (CComponent_Hud* hud = CountdownHud())
        hud->SetCountdownActive(this, 0);
}

int CCountdown::SaveNode(char** cursor)
{
    CRefPoint::SaveNode(cursor);
    // The order and types here must match LoadNode: the base part, then tick index, time left and
    // stopped flag.
    UtilWriteInt(cursor, m_tickIndex);
    UtilWriteFloat(cursor, m_remaining);
    UtilWriteChar(cursor, char(m_stopped));
    return 1;
}

void CCountdown::LoadNode(char** cursor)
{
    CRefPoint::LoadNode(cursor);
    // The size is checked before the first read, so a record that doesn't fit leaves the
    // countdown's own fields as they were.
    if (!RecordHolds(*cursor, [](CStreamExtent& e) { e.Word(), e.Word(), e.Char(); }))
        return;
    UtilReadInt(cursor, &m_tickIndex);
    UtilReadFloat(cursor, &m_remaining);
    m_stopped = ReadStoppedByte(cursor);
}

CFWorldNode* NodeFactory_CCountdown() { return new ("File", 0, BALLOC_GAME) CCountdown; }
