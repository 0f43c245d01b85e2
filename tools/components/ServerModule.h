// What the objects of an in-process server share with the server itself: the
// module handle, the lock count behind DllCanUnloadNow, and the one function
// each component defines to create its object.
#pragma once

#include <windows.h>

namespace vexa::component {

// The library's own instance (window classes are registered under it).
HINSTANCE ModuleInstance() noexcept;

void LockModule() noexcept;
void UnlockModule() noexcept;

// Holds the module loaded for the lifetime of the owner (one per live object).
class CModuleLock {
public:
    CModuleLock() noexcept { LockModule(); }
    ~CModuleLock() { UnlockModule(); }
    CModuleLock(const CModuleLock&) = delete;
    CModuleLock& operator=(const CModuleLock&) = delete;
};

// Creates the component's object and asks it for `riid`; defined once per
// component.
HRESULT CreateComponentObject(REFIID riid, void** ppv) noexcept;

// Called when the library is unloaded on purpose (FreeLibrary); a component
// undoes here what it registered with the system for its windows.
void OnModuleUnload() noexcept;

}  // namespace vexa::component
