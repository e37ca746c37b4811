// Placeholder until cameras are built: named objects that do nothing.
#include "bKernel/heap/bHeap.h"
#include "feCore/CFCamera.h"

// Lets the factories create camera objects whose constructors store just a name and flags. It
// defines some of the same symbols as CFCamera.cpp, so one program can link only one of the two.
// Nothing here assigns fCurrentCamera, which starts null.
CFCamera* fCurrentCamera;

CFCamera::CFCamera(const char* className, unsigned int flags) : CFFactoryClass(className), fFlags(flags) {}

CFFlyAroundCamera::CFFlyAroundCamera(unsigned int flags) : CFCamera("CFFlyAroundCamera", flags) {}

CFPivotCamera::CFPivotCamera(unsigned int flags) : CFCamera("CFPivotCamera", flags) {}

CFFactoryClass* ClassFactory_CFCamera() { return new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0xE0000000); }
CFFactoryClass* ClassFactory_CFFlyAroundCamera() { return new ("File", 0, BALLOC_ENGINE) CFFlyAroundCamera(0); }
CFFactoryClass* ClassFactory_CFPivotCamera() { return new ("File", 0, BALLOC_ENGINE) CFPivotCamera(0); }
