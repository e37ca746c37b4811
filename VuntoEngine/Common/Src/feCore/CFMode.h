// The base of everything that lives on the mode stack: its phases, the focus
// types it takes part in, hides and holds, its contexts, its controllers and
// its resource clients.
#pragma once
#include <cstdint>

#include "feCore/CFFactoryClass.h"
#include "feCore/CFResourceClient.h"

class CFCamera;
class CFCameraContext;
class CFController;
class CFDisplayContext;
class CFLightingContext;
class CFPackage;
class CFSoundContext;

// Focus type t is the bit 1 << (31 - t) of every focus word; types 0 to 4 are
// also the poll phases.
enum EFModeStackFocusType : int {
    FMODEFOCUS_INPUT = 0,
    FMODEFOCUS_UPDATE = 1,
    FMODEFOCUS_PRERENDER = 2,
    FMODEFOCUS_RENDER = 3,
    FMODEFOCUS_POSTRENDER = 4,
    FMODEFOCUS_SOUND = 5,
};
constexpr int FMODEFOCUS_TYPES = 12;
constexpr int FMODE_PHASES = 5;
using TFModeStackFocusFlags = uint32_t;
constexpr uint32_t fFocusBit(int type) { return 1u << (31 - type); }

enum EFModeBehaviour : int {
    FMODEBEHAVIOUR_NORMAL = 0,   // hidden by an opaque mode above
    FMODEBEHAVIOUR_ALWAYS = 1,   // opacity above does not hide it
    FMODEBEHAVIOUR_NEVER = 2,    // no focus, no visibility, no poll
    FMODEBEHAVIOUR_ANY = 4,      // in queries only
};

enum EFPackageReason : int;

enum : uint32_t {
    FMODEFLAG_WORLD = 0x10000000,
    FMODEFLAG_FAILED = 0x20000000,      // deleted instead of pushed
    FMODEFLAG_DEFERPOP = 0x40000000,    // pops, extracts and flushes that reach it wait
    FMODEFLAG_FLUSHSTOP = 0x80000000,   // a partial flush stops here
};

constexpr uint32_t FMODE_SUPPRESSIONCLASS = 0x40000000;

class CFMode : public CFFactoryClass {
public:
    explicit CFMode(const char* className);
    ~CFMode() override;

    virtual void Pushed(void* parameter);
    virtual void PrePop(void* parameter);
    virtual void PostPop(void* parameter);
    virtual void Update();
    virtual void PreRender();
    virtual void Render();
    virtual void PostRender();
    virtual void Input(int inputWord);
    virtual void GainedFocus(TFModeStackFocusFlags flags);
    virtual void LostFocus(TFModeStackFocusFlags flags);
    virtual void GainedVisibility(TFModeStackFocusFlags flags);
    virtual void LostVisibility(TFModeStackFocusFlags flags);
    virtual void PackageCallback(EFPackageReason reason, CFPackage* package);
    virtual void ForceDebounce();
    // New contexts made by class name; the caller owns them.
    virtual CFCameraContext* GetCameraContext();
    virtual CFLightingContext* GetLightingContext();
    virtual CFDisplayContext* GetDisplayContext();
    virtual CFSoundContext* GetSoundContext();

    void fConstruct();
    // For one type, or every type with FRESOURCECLIENT_ALL: releases the
    // clients (release set) or unregisters them.
    void RemoveAllResourceClients(int type, int release);
    // The first client of the type (or of every type, lowest first) with the
    // name key and, unless packageKey is 0, the package key.
    CFResourceClient* FindResourceClient(unsigned int nameKey, unsigned int packageKey, int type);

    void SetCameraContext(CFCameraContext* context);
    void SetDisplayContext(CFDisplayContext* context);
    void SetLightingContext(CFLightingContext* context);
    void SetSoundContext(CFSoundContext* context);

    // A controller held by this mode; null when none could be made.
    CFController* CreateController();
    // The controller's new reference count.
    int ReleaseController(CFController* controller);
    void ReleaseAllControllers();

    void SetPollFlags(unsigned int value, unsigned int mask);
    void SetOpaqueFlags(unsigned int value, unsigned int mask);
    CFCamera* GetCurrentCamera();

    CFController* fControllers;
    CFResourceClient fResourceClients[FRESOURCECLIENT_TYPES];
    int8_t fPhaseOrder[FMODE_PHASES];
    EFModeBehaviour fBehaviour[FMODEFOCUS_TYPES];
    uint32_t fOpaqueFlags;
    uint32_t fPollFlags;
    uint32_t fFocusNow;
    uint32_t fFocusBefore;
    uint32_t fVisibleNow;
    uint32_t fVisibleBefore;
    uint32_t fSuppressionClass;
    uint32_t fModeFlags;
    CFCameraContext* fCameraContext;
    CFDisplayContext* fDisplayContext;
    CFLightingContext* fLightingContext;
    CFSoundContext* fSoundContext;
    float fModeTime;   // sixtieths of a second updated
};
