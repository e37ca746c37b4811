// The game controller's channels as the screens read them beside the panel check.
#pragma once
#include <cstdint>

class CControllers;

// The channel's value and whether it registered a press (or a repeat) this frame; 0 without controllers.
int32_t FrontEndChannelValue(const CControllers* controllers, int channel, bool* pressed);
