// The camera stick: the second analogue stick of the game's pad controller,
// which the follow and spline cameras read.
#pragma once
#include <cstdint>

struct _TBIInputChannel;

// The pad controller's channel, or null without controllers or that channel.
const _TBIInputChannel* CameraStickChannel(int channel);
// The channel's value over its range: 0 without it or for a range of 0.
float CameraStickShare(int channel);
