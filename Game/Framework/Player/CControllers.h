// The game's pad input: one controller on pad 0 with sixteen named channels.
#pragma once
#include "feCore/CFController.h"

// The channels, named by their place on the pad.
enum EControllerChannel : int {
    CONTROLLERCHANNEL_STICK1X = 0,
    CONTROLLERCHANNEL_STICK1Y = 1,
    CONTROLLERCHANNEL_STICK2X = 2,
    CONTROLLERCHANNEL_STICK2Y = 3,
    CONTROLLERCHANNEL_BUTTONTOP = 4,
    CONTROLLERCHANNEL_BUTTONRIGHT = 5,
    CONTROLLERCHANNEL_BUTTONBOTTOM = 6,
    CONTROLLERCHANNEL_BUTTONLEFT = 7,
    CONTROLLERCHANNEL_START = 8,
    CONTROLLERCHANNEL_SELECT = 9,
    CONTROLLERCHANNEL_LEFT1 = 10,
    CONTROLLERCHANNEL_LEFT2 = 11,
    CONTROLLERCHANNEL_LEFT3 = 12,
    CONTROLLERCHANNEL_RIGHT1 = 13,
    CONTROLLERCHANNEL_RIGHT2 = 14,
    CONTROLLERCHANNEL_RIGHT3 = 15,
    CONTROLLERCHANNEL_COUNT = 16,
};

class CControllers {
public:
    // The controller with its channels, bindings and sticks, disabled; sets ms_pControllers.
    CControllers();
    // Disables the controller and clears ms_pControllers.
    virtual ~CControllers();

    void Enable(bool enable);
    // Sets or clears auto-repeat on both channels of each stick.
    void SetAutoRepeat(int on);
    // Reads the channels, then corrects each stick's magnitude for the pad's octagonal gate.
    void Update();

    // A stick's magnitude lifted towards the diagonals, where the pad's
    // octagonal gate stops it short of the circle, at most 1; 0 stays 0.
    static float CorrectedMagnitude(float angle, float magnitude);

    static CControllers* ms_pControllers;

    CFController m_controller;
};
