// Placeholder until sound resources are built: none is ever registered.
#pragma once

class CFSoundResource {
public:
    // Stops every sound resource registered with the resource handler.
    static void StopAll() {}
};
