// Objects made by class name: a reference-counted base that remembers the
// name it was made under, and the table of registered class factories.
#pragma once
#include <cstdint>

class CFFactoryClass {
public:
    // The name is kept, not copied: callers pass literals.
    explicit CFFactoryClass(const char* className);
    virtual ~CFFactoryClass();

    void AddRef();
    // The new count; at 0 the object is deleted.
    int Release();

    int32_t fRefCount;
    const char* fClassName;
    uint32_t fNameKey;   // lower-case CRC of the class name
};

using TFClassFactory = CFFactoryClass* (*)();

struct TFRegisteredClass {
    const char* name;   // as first registered under this key
    uint32_t key;
    TFClassFactory factory;
};

constexpr int FMAX_REGISTERED_CLASSES = 256;
// Sorted by key as an unsigned number; the first noofRegisteredClasses are in use.
extern TFRegisteredClass registeredClasses[FMAX_REGISTERED_CLASSES];
extern int noofRegisteredClasses;

// Registers a factory, or replaces the one registered under the same key.
// 0 when the table is full (the class is refused with a message), else 1.
int feRegisterClass(const char* className, TFClassFactory factory);
// A new object of the class (reference count 1), or null when none is registered.
CFFactoryClass* feCreateClass(const char* className);
CFFactoryClass* feCreateClass(unsigned int key);
