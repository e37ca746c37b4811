// A mode's cameras and the one it draws from.
#pragma once
#include "feCore/CFFactoryClass.h"

class CFCameraContext : public CFFactoryClass {
public:
    explicit CFCameraContext(const char* className);
    void SetupView();
    void fUpdate(float dt60ths);
    void fInput(float dt60ths);
};

CFFactoryClass* ClassFactory_CFCameraContext();
