// Level-logic nodes that designers place and that scripts drive and test:
//
//  - CRandomPulseGen fires at random intervals, uniform between its class's
//    minimum and maximum: IsOn holds for the one frame after the time to the
//    next pulse runs below 0;
//  - CCounter keeps an integer count, reset to its class's start value;
//  - CTimer counts seconds up while started;
//  - CCountdown counts seconds down from its class's start time once
//    started, shows a clock overlay ("m:ss:hh") and the HUD's countdown,
//    ticks once a second (twice below 5 s) with two alternating samples, and
//    fades its clock out when stopped or run out.
//
// The counter, timer and countdown keep checkpoint records; the pulse
// generator saves nothing.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class COverlaySet;
class CSoundUser;
class CStringOverlay;

// The countdown's samples: two ticks, completion and time-out.
extern const char* const g_countdownSampleNames[4];

constexpr int COUNTDOWN_TEXT_SIZE = 16;

class CRandomPulseGen : public CRefPoint {
public:
    // Updated every frame.
    CRandomPulseGen();
    // The interval from the class, and the time to the first pulse; on every pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A due pulse draws the next interval; the frame's time runs off.
    void Update() override;
    // Whether a pulse is due: the time to it has run below 0.
    virtual int IsOn();

    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    float m_remaining = 0.0f;   // seconds to the next pulse

private:
    // A uniform interval between the minimum and the maximum.
    float Interval() const;
};

class CCounter : public CRefPoint {
public:
    // The count and its reset value from the class, on the first pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The count alone (no base record).
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    int32_t m_value = 0;
    int32_t m_resetValue = 0;
};

class CTimer : public CRefPoint {
public:
    // Stopped; updated every frame.
    CTimer();
    // The time and its reset value from the class, on the first pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The engine node's update; a started timer counts the frame's seconds.
    void Update() override;
    // The base record, the stopped byte, the time.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    int32_t m_stopped = 1;
    float m_time = 0.0f;
    float m_resetValue = 0.0f;
};

class CCountdown : public CRefPoint {
public:
    // Stopped, updated every frame; its clock overlay "0:00:00" in an overlay set of its own, faded out.
    CCountdown();
    // Deletes the clock overlay, its set and the sound user.
    ~CCountdown() override;
    // The time left and the start time from the class, on the first pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // While running: the clock, the ticks and the end (see the source).
    void Update() override;
    // The base record, the tick index, the time left, the stopped byte.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Runs from the full start time, the clock fading in and the HUD told.
    void StartCountdown();
    // Stops a running countdown, keeping its time: the clock fades out, the completion sample plays when asked.
    void StopCountdown();

    int32_t m_tickIndex = 0;
    float m_remaining = 0.0f;
    float m_startTime = 0.0f;
    int32_t m_stopped = 1;
    CStringOverlay* m_pOverlay = nullptr;
    COverlaySet* m_pOverlaySet = nullptr;
    char16_t m_text[COUNTDOWN_TEXT_SIZE] = {};
    CSoundUser* m_pSoundUser = nullptr;

private:
    // Plays the sample of the row.
    void PlaySample(int row);
    // Cancels the clock's tasks and fades it out after three seconds.
    void FadeOut();
    // The clock text of the time left, into the overlay and the HUD.
    void ShowClock();
};
