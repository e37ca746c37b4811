// A mode's view of a pad: named input channels bound to pad controls on one
// input map, and up to two analogue sticks read as a smoothed direction and
// strength. The map is live only while the controller is enabled and its mode
// is visible for input.
#pragma once
#include <cstdint>

#include "feCore/CFFactoryClass.h"

struct _TBIChannelMap;
struct _TBIInputChannel;

enum EFInputStickID : int { FINPUTSTICK_0 = 0, FINPUTSTICK_1 = 1, FINPUTSTICKS = 2 };

struct TFInputStick {
    float angle;       // radians, -pi to pi
    float strength;    // 0 to 1
    float smoothing;   // share of the new reading taken each update (1: none)
    uint8_t pushed;    // 1 on the update the stick left its rest zone
    int8_t xChannel;   // -1: none
    int8_t yChannel;
};

struct _TFInputChannelDesc {
    const char* name;
    const char* description;
    uint32_t flags;
    int32_t range;         // 0: 32760
    int32_t repeatDelay;   // milliseconds; with a rate of 0 too: no auto-repeat
    int32_t repeatRate;
};

// A binding list ends with a channel of -1.
struct _TFInputBindingDesc {
    int32_t channel;
    int32_t control;
    int32_t secondControl;   // 0: none
    int32_t scale;           // percent, 0 means 100
};

class CFController : public CFFactoryClass {
public:
    CFController();
    ~CFController() override;

    virtual void Update();

    void CreateControllerMap(int pad, int channels, _TFInputChannelDesc* descs, _TFInputBindingDesc* bindings);
    // The channel's index, or -1 when the map has no room for it.
    int CreateChannel(_TFInputChannelDesc* desc);
    int CreateChannel(const char* name, const char* description, unsigned int flags, int range, int repeatDelay,
                      int repeatRate);
    // 1 when bound; 0 for a channel that does not exist or is full, or a pad
    // or scale that does not fit its field of the control codes.
    int BindInput(_TFInputBindingDesc* binding);
    int BindInput(int channel, int control, int secondControl, int scale);
    void Reset();
    void ForceDebounce();
    void Enable(int enable);
    void fGainedVisibility();
    void fLostVisibility();
    // Sets a stick's channels and smoothing; a stick other than 0 and 1 is
    // refused with a message, a channel index past 127 reads as none.
    void SetInputStick(EFInputStickID stick, int xChannel, int yChannel, float smoothing);

    // The mode's ring of controllers.
    void fInsertBefore(CFController* other);
    void fUnlink();

    int32_t fEnabled;
    int32_t fVisible;
    TFInputStick fSticks[FINPUTSTICKS];
    CFController* fPrev;
    CFController* fNext;
    int32_t fChannelCapacity;
    int32_t fChannelCount;
    _TBIChannelMap* fMap;
    _TBIInputChannel** fChannels;
    int32_t fPad;   // -1: no pad

private:
    void fEnableMap(int enable);
    void fUpdateStick(TFInputStick& stick);
};

CFFactoryClass* ClassFactory_CFController();
