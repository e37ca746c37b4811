// The engine's registrations with the class factory, in their order.
#include "feCore/fEngineClasses.h"

#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFController.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFSoundContext.h"
#include "frRuntime/CFMode_World.h"

// Gives the class factory a name and a maker function for each engine class listed here. Start-up
// calls it once the kernel and the engine's handlers exist, ahead of the client's registrations
// and of the start-up commands, which push modes by class name, CFMode_World among them.
void feRegisterEngineClasses()
{
    feRegisterClass("CFCamera", ClassFactory_CFCamera);
    feRegisterClass("CFFlyAroundCamera", ClassFactory_CFFlyAroundCamera);
    feRegisterClass("CFPivotCamera", ClassFactory_CFPivotCamera);
    feRegisterClass("CFController", ClassFactory_CFController);
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    feRegisterClass("CFDisplayContext", ClassFactory_CFDisplayContext);
    feRegisterClass("CFCameraContext", ClassFactory_CFCameraContext);
    feRegisterClass("CFLightingContext", ClassFactory_CFLightingContext);
    feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
}
