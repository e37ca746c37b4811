// System settings, the display, the PAL switch and frame pacing.
#include "feCore/CFSystem.h"

#include <strings.h>

#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/fSystemVars.h"

CFSystem* feSystem;

float CFSystem::deltaTSeconds = 1.0f / 60.0f;
float CFSystem::deltaT60ths = 1.0f;
float CFSystem::timeRunningSeconds = 0.0f;
float CFSystem::timeRunning60ths = 0.0f;
float CFSystem::deltaTDebugSeconds = 1.0f / 60.0f;
float CFSystem::deltaTDebug60ths = 1.0f;

CFSystem::CFSystem()
    : fPreviousFrameStamp(0), fCurrentFrameStamp(0), fStartStamp(0), fTargetFrameRate(float(FSYSVAR_TARGET_FPS_VAL)),
      fCapFrameRate(1), fTimeScale(1.0f), fTimeScaleOn(0), fStepMode(0), fDisplayWidth(FSYSVAR_XRES_VAL),
      fDisplayHeight(FSYSVAR_YRES_VAL), fBitsPerPixel(FSYSVAR_BPP_VAL), fDepthBits(FSYSVAR_ZDEPTH_VAL),
      fDisplayFlags(0), fPALMode(0), fWantedPALMode(0), fHalfWidth(0.0f), fHalfHeight(0.0f), fAppName("VuntoEngine"),
      fQuit(0)
{
    fResetFrameTimes();
}

void CFSystem::fResetFrameTimes()
{
    deltaTSeconds = 1.0f / 60.0f;
    deltaT60ths = 1.0f;
    deltaTDebugSeconds = 1.0f / 60.0f;
    deltaTDebug60ths = 1.0f;
    timeRunningSeconds = 0.0f;
    timeRunning60ths = 0.0f;
}

CFSystem::~CFSystem() { fFree(); }

// The language code of the settings, else the console's own language.
static EBLanguageID fLanguageFromSettings()
{
    const char* code = feEnvVarString(FSYSSTR_LANGUAGE_STR, FSYSSTR_LANGUAGE_SHORTSTR, FSYSSTR_LANGUAGE_VAL);
    for (int language = 0; language < BLANGUAGE_UNKNOWN; language++) {
        if (strcasecmp(code, bLanguageCode[language]) == 0)
            return EBLanguageID(language);
    }
    return bkGetSystemLanguage();
}

// A display size setting, at least the smallest size the display opens (a
// size of 0, negative or not a number becomes it, said here once rather than
// again by the display); sizes above the largest it supports are clamped
// when it opens.
static int fDisplaySize(const char* longKey, const char* shortKey, int defaultValue, char axis, int smallest)
{
    const int size = feEnvVarInt(longKey, shortKey, defaultValue);
    if (size >= smallest)
        return size;
    bkPrintf("CFSystem: Unsupported %c-res (%d), defaulting to min: %d\n", axis, size, smallest);
    return smallest;
}

void CFSystem::fInitialise()
{
    fTargetFrameRate = float(feEnvVarInt(FSYSVAR_TARGET_FPS_STR, FSYSVAR_TARGET_FPS_SHORTSTR, FSYSVAR_TARGET_FPS_VAL));
    fDisplayWidth = fDisplaySize(FSYSVAR_XRES_STR, FSYSVAR_XRES_SHORTSTR, FSYSVAR_XRES_VAL, 'X', BDISPLAY_MIN_WIDTH);
    fDisplayHeight = fDisplaySize(FSYSVAR_YRES_STR, FSYSVAR_YRES_SHORTSTR, FSYSVAR_YRES_VAL, 'Y', BDISPLAY_MIN_HEIGHT);
    fBitsPerPixel = feEnvVarInt(FSYSVAR_BPP_STR, FSYSVAR_BPP_SHORTSTR, FSYSVAR_BPP_VAL);
    fDepthBits = feEnvVarInt(FSYSVAR_ZDEPTH_STR, FSYSVAR_ZDEPTH_SHORTSTR, FSYSVAR_ZDEPTH_VAL);
    fDisplayFlags = uint32_t(feEnvVarInt(FSYSVAR_DISPFLAGS_STR, FSYSVAR_DISPFLAGS_SHORTSTR, FSYSVAR_DISPFLAGS_VAL));
    if (feEnvVarInt(FSYSVAR_PSPCLIPPING_STR, FSYSVAR_PSPCLIPPING_SHORTSTR, FSYSVAR_PSPCLIPPING_VAL))
        fDisplayFlags |= FDISPFLAG_PSPCLIPPING;
    fHalfWidth = float(fDisplayWidth) * 0.5f;
    fHalfHeight = float(fDisplayHeight) * 0.5f;
    fPALMode = feEnvVarInt(FSYSVAR_PALMODE_STR, FSYSVAR_PALMODE_SHORTSTR, FSYSVAR_PALMODE_VAL);
    fDisplayFlags |= fPALMode ? FDISPFLAG_PAL : FDISPFLAG_NTSC;
    fWantedPALMode = fPALMode;
    bkSetLanguage(fLanguageFromSettings());
    fCurrentFrameStamp = fStartStamp = bkTimerRead();
}

// Opens the display with the fields and reads back what it chose.
static int fOpenDisplay(CFSystem* system)
{
    if (!bdOpenDisplay(system->fDisplayWidth, system->fDisplayHeight, system->fBitsPerPixel, system->fDepthBits,
                       system->fDisplayFlags))
        return 0;
    bdGetDisplayInfo(&system->fDisplayWidth, &system->fDisplayHeight, &system->fBitsPerPixel, &system->fDepthBits);
    return 1;
}

int CFSystem::fStartup() { return fOpenDisplay(this); }

void CFSystem::fShutdown() { bdCloseDisplay(); }

void CFSystem::fFree()
{
    f2DVertexBuffer.Destroy();
    f3DVertexBuffer.Destroy();
}

void CFSystem::fTogglePALMode()
{
    if (fWantedPALMode == fPALMode)
        return;
    bdFlip(0, 0, 0, 127, 1);
    bdFlip(0, 0, 0, 127, 1);
    bdCloseDisplay();
    fPALMode = fWantedPALMode;
    if (fPALMode)
        fDisplayFlags = (fDisplayFlags & ~FDISPFLAG_NTSC) | FDISPFLAG_PAL;
    else
        fDisplayFlags = (fDisplayFlags & ~FDISPFLAG_PAL) | FDISPFLAG_NTSC;
    // A display that does not reopen stays closed.
    fOpenDisplay(this);
}

float CFSystem::fMeasuredRate() const { return bkTimerToFPS(bkTimerDelta(fPreviousFrameStamp, fCurrentFrameStamp)); }

void CFSystem::fUpdate()
{
    f2DVertexBuffer.Flip();
    f3DVertexBuffer.Flip();
    fPreviousFrameStamp = fCurrentFrameStamp;
    fCurrentFrameStamp = bkTimerRead();
    float rate = fMeasuredRate();
    // A target of 0 or less (a non-numeric or negative fps) would never be
    // reached: such frames are not held back.
    const bool capped = fCapFrameRate && fTargetFrameRate > 0.0f;
    while (capped && rate > fTargetFrameRate) {
        fWaitForFrame();
        fCurrentFrameStamp = bkTimerRead();
        rate = fMeasuredRate();
    }
    if (fStepMode || rate < 2.0f)
        rate = fTargetFrameRate > 0.0f ? fTargetFrameRate : float(FSYSVAR_TARGET_FPS_VAL);
    deltaTSeconds = deltaTDebugSeconds = 1.0f / rate;
    if (fTimeScaleOn && fTimeScale != 0.0f)
        deltaTSeconds *= fTimeScale;
    deltaTDebug60ths = deltaTDebugSeconds * 60.0f;
    deltaT60ths = deltaTSeconds * 60.0f;
    timeRunning60ths += deltaT60ths;
    timeRunningSeconds += deltaTSeconds;
}
