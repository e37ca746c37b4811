// The engine's main function: start-up from the settings, the frame loop
// until the system's quit flag is set, and shutdown in the reverse order.
#include "feCore/fMain.h"

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bSound/bSoundUpdate.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/fAlloc.h"
#include "feCore/fEngineClasses.h"
#include "feCore/fStartupCommands.h"
#include "feCore/fSystemVars.h"
#include "feCore/feClient.h"
#include "frRuntime/frRuntime.h"

// Runs the program from start to end: fMain calls fStartup, repeats fFrame until fQuit is set,
// then calls fShutdown; a failed start-up returns without the other two. The kernel comes up first
// because the engine objects live in its heap, followed by the settings list that later steps
// read, the handlers, the class registrations, the display and the first modes. The steps share
// these objects through globals such as feSystem and feModeStack, which a frame expects to be
// non-null.
constexpr float FVIEW_NEAR_CLIP = 20.0f;
constexpr float FVIEW_FAR_CLIP = 50000.0f;

// The result is never null: a failed allocation halts the program with a message naming the
// object.
template <class T, class... Arguments>
static T* fCreateSingleton(const char* what, Arguments... arguments)
{
    return feCheckAllocation(new ("File", 0, BALLOC_ENGINE) T(arguments...), what);
}

// The display did not open: the kernel stops, and the engine objects made so
// far go with its heap, undeleted. Nothing may point at them afterwards: the
// class table the client's classes filled is emptied while the heap stands.
static void fAbandonStartup()
{
    frShutdownRuntime();
    feShutdownPropertyHandler();
    bkShutdown();
    feEnvVars = nullptr;
    feStreamHandler = nullptr;
    feSystem = nullptr;
    feResourceHandler = nullptr;
    fePackageHandler = nullptr;
    feModeStack = nullptr;
    feGlobalDisplayContext = nullptr;
    feCurrentDisplayContext = nullptr;
}

// Returns 0 when the kernel or the display does not start.
static int fStartup()
{
    GetInitInfoFromCommandLine();
    // The client gets pointers to local copies, so it can change the size and flags while
    // feHeapSize and feInitFlags keep the values from the settings.
    int32_t heapSize = feHeapSize;
    uint32_t initFlags = feInitFlags;
    void* heapBase = nullptr;
    feClientInit(&heapSize, &initFlags, &heapBase);
    // The heap size is in kilobytes: 20480 becomes 20971520 bytes. On failure no engine object
    // exists yet, so there is nothing to undo.
    if (!bkInit(heapBase, unsigned(heapSize) * 1024, initFlags)) {
        bkAlert("Error during Korba initialisation");
        plSetExitStatus(1);
        return 0;
    }

    feEnvVars = fCreateSingleton<CFEnvironmentVars>("the settings list");
    // Fills the list before the feEnvVarInt and feEnvVarString calls below look settings up in it.
    feEnvVars->fFromCommandLine();
    bkHeapSetLargeBlockThreshold(4);
    feStreamHandler = fCreateSingleton<CFStreamHandler>("the stream handler");
    feSystem = fCreateSingleton<CFSystem>("the system");
    feResourceHandler = fCreateSingleton<CFResourceHandler>("the resource handler");
    fePackageHandler = fCreateSingleton<CFPackageHandler>("the package handler");
    feModeStack = fCreateSingleton<CFModeStack>("the mode stack");
    feGlobalDisplayContext = fCreateSingleton<CFDisplayContext>("the global display context", "CFDisplayContext");
    bkSetVerboseLevel(EBVerboseLevel(feEnvVarInt(FSYSVAR_VERBOSELEVEL_STR, FSYSVAR_VERBOSELEVEL_SHORTSTR,
                                                 FSYSVAR_VERBOSELEVEL_VAL)),
                      0xFFFFFFFF, 1);
    bkHeapEnablePooling(feEnvVarInt(FSYSVAR_POOLING_STR, FSYSVAR_POOLING_SHORTSTR, FSYSVAR_POOLING_VAL));

    feRegisterEngineClasses();
    feRegisterClientClasses();
    feSystem->fInitialise();
    feInitPropertyHandler(
        feEnvVarInt(FSYSVAR_PROPERTYTASKS_STR, FSYSVAR_PROPERTYTASKS_SHORTSTR, FSYSVAR_PROPERTYTASKS_VAL));
    feStreamHandler->fInitialise();
    fePackageHandler->fInitialise();
    const char* appName = feEnvVarString(FSYSSTR_APPNAME_STR, FSYSSTR_APPNAME_SHORTSTR, FSYSSTR_APPNAME_VAL);
    // A non-empty setting wins over the system's own name.
    bkSetAppName(appName[0] ? appName : feSystem->fAppName);
    if (!feSystem->fStartup()) {
        fAbandonStartup();
        return 0;
    }

    // The vertex buffers are created only after fStartup has succeeded, so fAbandonStartup has
    // none to deal with.
    feSystem->f2DVertexBuffer.Create(BVERTTYPE_SINGLE2D,
                                     feEnvVarInt(FSYSVAR_VERTS2D_STR, FSYSVAR_VERTS2D_SHORTSTR, FSYSVAR_VERTS2D_VAL));
    feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE,
                                     feEnvVarInt(FSYSVAR_VERTS3D_STR, FSYSVAR_VERTS3D_SHORTSTR, FSYSVAR_VERTS3D_VAL));
    // The search path is set before any start-up mode or package is asked for, so that files they
    // open can be found through it.
    ProcessEnvCommands();
    bdSetViewClipPlanes(FVIEW_NEAR_CLIP, FVIEW_FAR_CLIP);
    // The queue is run after each step that may push modes, so that one step's actions are carried
    // out before the next step begins.
    feModeStack->fRunActionQueue();
    ProcessModeEnvCommands();
    feModeStack->fRunActionQueue();
    feClientEnterMainLoop();
    feModeStack->fRunActionQueue();
    feGlobalDisplayContext->fUpdate(0.0f);
    return 1;
}

// Here a run ends after the retraces the platform was asked for, or when
// the window is closed.
static void fCheckPlatformQuit()
{
    if (plRunOver())
        feSystem->fQuit = 1;
}

static void fFrame()
{
    // Input is read first, so the modes polled below work with this frame's word.
    const int inputWord = biReadDevices(CFSystem::deltaTDebugSeconds);
    feGlobalDisplayContext->fUpdate(CFSystem::deltaT60ths);
    feModeStack->Poll(inputWord);
    fePackageHandler->fUpdate();
    feStreamHandler->fUpdate();
    bdSetViewport(0, 0, feSystem->fDisplayWidth, feSystem->fDisplayHeight);
    // The lowest mode that qualifies for rendering decides the flip colour; without one, or when
    // it has no display context, the global context does.
    CFMode* mode = feModeStack->FindFirstVisibleMode(FMODEFOCUS_RENDER, FMODEBEHAVIOUR_NORMAL, FFOCUSSENSE_BOTTOMUP);
    const CFDisplayContext* context =
        mode && mode->fDisplayContext ? mode->fDisplayContext : feGlobalDisplayContext;
    // A requested PAL change waits for this point, after the modes have been polled and before the
    // flip.
    if (feSystem->fWantedPALMode != feSystem->fPALMode)
        feSystem->fTogglePALMode();
    bsUpdate();
    const int32_t(&colour)[4] = context->fAppliedFlipColour;
    bdFlip(colour[0], colour[1], colour[2], colour[3], 1);
    feSystem->fUpdate();
    fCheckPlatformQuit();
}

// Takes the pointer by reference so that the global itself is cleared. It still holds the address
// while the destructor runs.
template <class T>
static void fDeleteSingleton(T*& singleton)
{
    delete singleton;
    singleton = nullptr;
}

static void fShutdown()
{
    feClientExitMainLoop();
    // The modes are flushed while the client, the packages and the system they may use are still
    // up.
    feModeStack->fFlushNow(1, nullptr);
    feClientShutdown();
    frShutdownRuntime();
    fePackageHandler->fShutdown();
    feSystem->fShutdown();
    feSystem->fFree();
    // The settings are released here, but the list object stays until just before the kernel
    // stops; the destructors in between should not count on a setting.
    feEnvVars->Free();
    // The order is not an exact mirror of start-up: the resource handler goes before the package
    // handler, and the display context, made last, outlives both.
    fDeleteSingleton(feModeStack);
    fDeleteSingleton(feResourceHandler);
    fDeleteSingleton(fePackageHandler);
    fDeleteSingleton(feGlobalDisplayContext);
    fDeleteSingleton(feStreamHandler);
    fDeleteSingleton(feSystem);
    feShutdownPropertyHandler();
    fDeleteSingleton(feEnvVars);
    // Must come last, as the objects deleted above live in the kernel's heap.
    bkShutdown();
}

void fMain(void*)
{
    if (!fStartup())
        return;
    // Checked before the loop too, so a run that is already over draws no frame yet still shuts
    // down in full.
    fCheckPlatformQuit();
    while (!feSystem->fQuit)
        fFrame();
    // A sound file ends with the frames: the waits of the shutdown are no part of the run.
    plAudioDumpTo("");
    fShutdown();
}
