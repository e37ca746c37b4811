// The camera stick's channels of the game's pad controller.
#include "Cameras/CameraStick.h"

#include "Framework/Player/CControllers.h"
#include "bInput/bInput.h"
#include "feCore/CFController.h"

// Looks up a channel of the game's pad by index and turns its value into a share of its full
// scale; without a controller, channel table or valid index the share is 0.
const _TBIInputChannel* CameraStickChannel(int channel)
{
    const CControllers* controllers = CControllers::ms_pControllers;
    const CFController* pad = controllers ? &controllers->m_controller : nullptr;
    if (!pad || !pad->fChannels || channel < 0 || channel >= pad->fChannelCount)
        return nullptr;
    return pad->fChannels[channel];
}

float CameraStickShare(int channel)
{
    const _TBIInputChannel* c = CameraStickChannel(channel);
    // A value of 64 on a full scale of 128 gives 0.5.
    return c && c->fullScale != 0 ? float(c->value) / float(c->fullScale) : 0.0f;
}
