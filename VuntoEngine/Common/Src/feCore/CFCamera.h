// Cameras, made by class name.
#pragma once
#include "feCore/CFFactoryClass.h"

class CFCamera : public CFFactoryClass {
public:
    CFCamera(const char* className, unsigned int flags);
    unsigned int fFlags;
};

// Debug cameras steered with a pad.
class CFFlyAroundCamera : public CFCamera {
public:
    explicit CFFlyAroundCamera(unsigned int flags);
};

class CFPivotCamera : public CFCamera {
public:
    explicit CFPivotCamera(unsigned int flags);
};

// The camera last set up for drawing.
extern CFCamera* fCurrentCamera;

CFFactoryClass* ClassFactory_CFCamera();
CFFactoryClass* ClassFactory_CFFlyAroundCamera();
CFFactoryClass* ClassFactory_CFPivotCamera();
