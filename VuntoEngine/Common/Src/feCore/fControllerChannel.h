// Reading a controller's channels.
#pragma once

class CFController;

// The channel's value as a share of its range (-1 to 1); 0 without a
// controller or for a channel it does not have.
float feChannelFraction(const CFController* controller, int index);
