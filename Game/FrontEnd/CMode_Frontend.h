// The front end's mode.
#pragma once
#include "feCore/CFMode.h"

class CMode_Frontend : public CFMode {
public:
    CMode_Frontend();
};

CFFactoryClass* ClassFactory_CMode_Frontend();
