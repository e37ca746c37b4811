// The system: display settings, the application name, the target frame rate,
// the time scale and the quit flag; opening the display, switching between
// PAL and NTSC, and pacing each frame. The frame times are readable by all.
#pragma once
#include <cstdint>

#include "feCore/CFSharedVertexBuffer.h"

class CFSystem {
public:
    CFSystem();
    ~CFSystem();

    void fInitialise();
    int fStartup();
    void fShutdown();
    void fFree();
    // End of a frame: waits until the target rate allows the next one and
    // computes the frame times the next frame uses.
    void fUpdate();
    void fTogglePALMode();
    // Sets the frame times to a frame of a sixtieth of a second and the time running to 0.
    static void fResetFrameTimes();

    uint64_t fPreviousFrameStamp;
    uint64_t fCurrentFrameStamp;
    uint64_t fStartStamp;
    float fTargetFrameRate;
    int32_t fCapFrameRate;
    float fTimeScale;
    int32_t fTimeScaleOn;
    int32_t fStepMode;
    int32_t fDisplayWidth;
    int32_t fDisplayHeight;
    int32_t fBitsPerPixel;
    int32_t fDepthBits;
    uint32_t fDisplayFlags;
    int32_t fPALMode;
    int32_t fWantedPALMode;
    float fHalfWidth;
    float fHalfHeight;
    const char* fAppName;
    int32_t fQuit;
    CFSharedVertexBuffer f2DVertexBuffer;
    CFSharedVertexBuffer f3DVertexBuffer;

    static float deltaTSeconds;        // scaled by the time scale while it is on
    static float deltaT60ths;
    static float timeRunningSeconds;
    static float timeRunning60ths;
    static float deltaTDebugSeconds;   // never scaled
    static float deltaTDebug60ths;

private:
    // One step of the wait for the target rate.
    void fWaitForFrame();
    float fMeasuredRate() const;
};

extern CFSystem* feSystem;

// Display flags the system adds to the setting.
enum : uint32_t {
    FDISPFLAG_NTSC = 0x2,
    FDISPFLAG_PAL = 0x4,
    FDISPFLAG_PSPCLIPPING = 0x400000,
};
