// The mode base class.
#include "feCore/CFMode.h"

#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFController.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSystem.h"

// Gives a mode its default life on the stack: empty event hooks, plus an update, a render and an
// input step that drive whichever contexts and controllers it has. Contexts are optional and are
// skipped when null. The mode owns them, its ring of controllers and its resource clients, and
// lets go of them in its destructor. Changes to the poll or opaque flags also mark the stack's
// flags for recomputing.
static const int8_t fDefaultPhaseOrder[FMODE_PHASES] = {-60, -20, 20, 60, 100};

CFMode::CFMode(const char* className) : CFFactoryClass(className) { fConstruct(); }

void CFMode::fConstruct()
{
    fControllers = nullptr;
    // Each mode gets its own copy of the phase orders, so changing one mode's order leaves the
    // others alone.
    for (int phase = 0; phase < FMODE_PHASES; phase++)
        fPhaseOrder[phase] = fDefaultPhaseOrder[phase];
    for (EFModeBehaviour& behaviour : fBehaviour)
        behaviour = FMODEBEHAVIOUR_NORMAL;
    fOpaqueFlags = fPollFlags = 0;
    fFocusNow = fFocusBefore = fVisibleNow = fVisibleBefore = 0;
    fSuppressionClass = FMODE_SUPPRESSIONCLASS;
    fModeFlags = 0;
    fCameraContext = nullptr;
    fDisplayContext = nullptr;
    fLightingContext = nullptr;
    fSoundContext = nullptr;
    fModeTime = 0.0f;
}

template <class T>
static void fDeleteContext(T*& context)
{
    // Deleted outright, whatever the reference count says, so a context set on a mode must have no
    // other owner. Clearing the pointer keeps the rest of the teardown from finding a dead
    // context.
    delete context;
    context = nullptr;
}

CFMode::~CFMode()
{
    fDeleteContext(fDisplayContext);
    fDeleteContext(fLightingContext);
    fDeleteContext(fCameraContext);
    fDeleteContext(fSoundContext);
    ReleaseAllControllers();
    RemoveAllResourceClients(FRESOURCECLIENT_ALL, 1);
    if (fePackageHandler)
        fePackageHandler->ClearPriorites(this);
}

void CFMode::Pushed(void*) {}
void CFMode::PrePop(void*) {}
void CFMode::PostPop(void*) {}
void CFMode::PreRender() {}
void CFMode::PostRender() {}
void CFMode::GainedFocus(TFModeStackFocusFlags) {}
void CFMode::LostFocus(TFModeStackFocusFlags) {}
void CFMode::PackageCallback(EFPackageReason, CFPackage*) {}

void CFMode::Update()
{
    const float dt = CFSystem::deltaT60ths;
    // The view is set up before the camera context advances, so this step works with the camera as
    // the last one left it.
    if (fCameraContext)
        fCameraContext->SetupView();
    fModeTime += dt;
    if (fCameraContext)
        fCameraContext->fUpdate(dt);
    if (fDisplayContext)
        fDisplayContext->fUpdate(dt);
    if (fLightingContext)
        fLightingContext->fUpdate(dt);
    if (fSoundContext)
        fSoundContext->fUpdate(dt);
}

void CFMode::Render()
{
    if (fCameraContext)
        fCameraContext->SetupView();
    if (fDisplayContext)
        fDisplayContext->fSetupDisplay();
    // Called at every render, not just the first, because this is what carries the current ambient
    // colour to the actor layer.
    if (fLightingContext)
        fLightingContext->fActivate();
}

// Calls the operation on every controller of the ring, from the first.
template <class Operation>
static void fForEachController(CFController* first, Operation operation)
{
    CFController* controller = first;
    if (!controller)
        return;
    do {
        // Read before the call, so the operation may unlink the controller it is given, as long as
        // that is not the first one, which marks the end of the round.
        CFController* next = controller->fNext;
        operation(controller);
        controller = next;
    } while (controller != first);
}

void CFMode::Input(int)
{
    if (fCameraContext)
        fCameraContext->fInput(CFSystem::deltaT60ths);
    fForEachController(fControllers, [](CFController* controller) { controller->Update(); });
}

void CFMode::GainedVisibility(TFModeStackFocusFlags flags)
{
    // Sound follows the sound bit, 1 << 26, and controllers follow the input bit, 1 << 31. A
    // change in other focus types touches neither.
    if ((flags & fFocusBit(FMODEFOCUS_SOUND)) && fSoundContext)
        fSoundContext->fActivate();
    if (flags & fFocusBit(FMODEFOCUS_INPUT))
        fForEachController(fControllers, [](CFController* controller) { controller->fGainedVisibility(); });
}

void CFMode::LostVisibility(TFModeStackFocusFlags flags)
{
    if ((flags & fFocusBit(FMODEFOCUS_SOUND)) && fSoundContext)
        fSoundContext->fDeactivate();
    if (flags & fFocusBit(FMODEFOCUS_INPUT))
        fForEachController(fControllers, [](CFController* controller) { controller->fLostVisibility(); });
}

void CFMode::ForceDebounce()
{
    fForEachController(fControllers, [](CFController* controller) { controller->ForceDebounce(); });
}

CFCameraContext* CFMode::GetCameraContext() { return static_cast<CFCameraContext*>(feCreateClass("CFCameraContext")); }

CFLightingContext* CFMode::GetLightingContext()
{
    return static_cast<CFLightingContext*>(feCreateClass("CFLightingContext"));
}

CFDisplayContext* CFMode::GetDisplayContext()
{
    return static_cast<CFDisplayContext*>(feCreateClass("CFDisplayContext"));
}

CFSoundContext* CFMode::GetSoundContext() { return static_cast<CFSoundContext*>(feCreateClass("CFSoundContext")); }

// The first and last client type that a type argument stands for; none for a
// type that has no list.
static void fClientTypes(int type, int& first, int& last)
{
    const bool all = type == FRESOURCECLIENT_ALL;
    const bool one = type >= 0 && type < int(FRESOURCECLIENT_TYPES);
    // An unknown type gives the range 0 to -1, so the callers' loops do not run at all.
    first = one ? type : 0;
    last = all ? FRESOURCECLIENT_TYPES - 1 : one ? type : -1;
}

void CFMode::RemoveAllResourceClients(int type, int release)
{
    int first, last;
    fClientTypes(type, first, last);
    for (int t = first; t <= last; t++) {
        CFResourceClient& head = fResourceClients[t];
        // Starts again from the head each time, since the client just handled is gone from the
        // ring. Both calls must take the client out, or the loop would not end.
        while (!head.fRingIsEmpty()) {
            CFResourceClient* client = head.fNext;
            if (release)
                client->Release();
            else
                feResourceHandler->UnregisterClient(client);
        }
    }
}

CFResourceClient* CFMode::FindResourceClient(unsigned int nameKey, unsigned int packageKey, int type)
{
    int first, last;
    fClientTypes(type, first, last);
    for (int t = first; t <= last; t++) {
        CFResourceClient& head = fResourceClients[t];
        // The head is a sentinel, not a client, so the walk begins after it and stops on coming
        // back to it.
        for (CFResourceClient* client = head.fNext; client != &head; client = client->fNext) {
            if (client->fNameCRC == nameKey && (packageKey == 0 || client->fPackageCRC == packageKey))
                return client;
        }
    }
    return nullptr;
}

// The setters overwrite the pointer and do not delete the context that was there. The destructor
// deletes whichever one is set at the end.
void CFMode::SetCameraContext(CFCameraContext* context) { fCameraContext = context; }
void CFMode::SetDisplayContext(CFDisplayContext* context) { fDisplayContext = context; }
void CFMode::SetLightingContext(CFLightingContext* context) { fLightingContext = context; }

void CFMode::SetSoundContext(CFSoundContext* context)
{
    fSoundContext = context;
    if (context)
        context->fOwner = this;
}

CFController* CFMode::CreateController()
{
    CFController* controller = static_cast<CFController*>(feCreateClass("CFController"));
    if (!controller)
        return nullptr;
    // In a ring, the place before the first controller is the end, so controllers are updated in
    // the order they were created.
    if (fControllers)
        controller->fInsertBefore(fControllers);
    else
        fControllers = controller;
    // LostVisibility reaches just the controllers that exist when it is called. One made while the
    // mode has no input visibility is told here instead.
    if (!(fVisibleNow & fFocusBit(FMODEFOCUS_INPUT)))
        controller->fLostVisibility();
    return controller;
}

int CFMode::ReleaseController(CFController* controller)
{
    // The first pointer moves on before the unlink, while fNext still leads to the neighbour. A
    // controller that is its own neighbour was the last, and the ring becomes null.
    if (fControllers == controller)
        fControllers = controller->fNext == controller ? nullptr : controller->fNext;
    controller->fUnlink();
    return controller->Release();
}

void CFMode::ReleaseAllControllers()
{
    while (fControllers)
        ReleaseController(fControllers);
}

void CFMode::SetPollFlags(unsigned int value, unsigned int mask)
{
    // Bits outside the mask keep their value. With flags 0xC0000000, value 0 and mask 0x80000000,
    // the input bit goes and 0x40000000 remains.
    fPollFlags = (fPollFlags & ~mask) | (value & mask);
    CFModeStack::ForceUpdateFlags();
}

void CFMode::SetOpaqueFlags(unsigned int value, unsigned int mask)
{
    fOpaqueFlags = (fOpaqueFlags & ~mask) | (value & mask);
    CFModeStack::ForceUpdateFlags();
}

// fCurrentCamera is not a field of the mode, so the answer is the same whichever mode is asked.
CFCamera* CFMode::GetCurrentCamera() { return fCurrentCamera; }
