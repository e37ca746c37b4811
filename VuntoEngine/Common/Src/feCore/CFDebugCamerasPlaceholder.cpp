// Placeholder until the debug cameras are built: cameras of their type and
// name that take no input.
#include <cstring>

#include "bKernel/heap/bHeap.h"
#include "feCore/CFCamera.h"

CFFlyAroundCamera::CFFlyAroundCamera(int) : CFCamera("CFFlyAroundCamera", FCAMERA_DEFAULTFLAGS)
{
    fCameraType = FCAMERATYPE_FLYAROUND;
}

void CFFlyAroundCamera::GetName(char* buffer) { std::strcpy(buffer, "Free Camera"); }

CFPivotCamera::CFPivotCamera(int) : CFCamera("CFPivotCamera", FCAMERA_DEFAULTFLAGS)
{
    fCameraType = FCAMERATYPE_PIVOT;
}

void CFPivotCamera::GetName(char* buffer) { std::strcpy(buffer, "Pivot Camera"); }

CFFactoryClass* ClassFactory_CFFlyAroundCamera() { return new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0); }
CFFactoryClass* ClassFactory_CFPivotCamera() { return new ("File", 0, BALLOC_ENGINE) CFPivotCamera(0); }
