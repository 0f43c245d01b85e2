// The in-process COM server shared by the components: self-registration
// under HKEY_CLASSES_ROOT\CLSID, a class factory and the module lock count.
// The file is built once per component; VEXA_COMPONENT_HEADER names the
// header with its identity and the component defines CreateComponentObject.
#include VEXA_COMPONENT_HEADER

#include "ServerModule.h"
#include "framework/Handles.h"

#include <objbase.h>
#include <olectl.h>

#include <string>

namespace vexa::component {

namespace {

HMODULE g_module = nullptr;
// Live objects plus outstanding factory references and LockServer(TRUE) calls.
LONG g_lockCount = 0;

}  // namespace

HINSTANCE ModuleInstance() noexcept { return g_module; }
void LockModule() noexcept { ::InterlockedIncrement(&g_lockCount); }
void UnlockModule() noexcept { ::InterlockedDecrement(&g_lockCount); }

namespace {

// One static factory; its references hold the module like live objects do, so
// a client keeping the factory keeps the library loaded.
class CClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override {
        LockModule();
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        UnlockModule();
        return 1;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return CreateComponentObject(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL lock) noexcept override {
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }
};

CClassFactory g_factory;

// OLEMISC bits a container reads from the registry before the control
// exists; the control's IOleObject::GetMiscStatus answers the same.
constexpr DWORD kControlMiscStatus =
    OLEMISC_SETCLIENTSITEFIRST | OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;

std::wstring ClassKeyPath() { return std::wstring(L"CLSID\\") + kClassIdText; }

// Full path of this library as loaded, which is what COM must load again.
std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(g_module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool CreateKey(HKEY parent, const std::wstring& subKey, UniqueKey& key) {
    return ::RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                             key.put(), nullptr) == ERROR_SUCCESS;
}

// "Control" marks the class as an ActiveX control for containers that list
// them; "MiscStatus\1" holds the OLEMISC bits of the content aspect.
bool WriteControlKeys(HKEY classKey) {
    UniqueKey control;
    UniqueKey misc;
    UniqueKey content;
    return CreateKey(classKey, L"Control", control) && CreateKey(classKey, L"MiscStatus", misc) &&
           SetString(misc.get(), nullptr, L"0") && CreateKey(misc.get(), L"1", content) &&
           SetString(content.get(), nullptr, std::to_wstring(kControlMiscStatus));
}

bool WriteClassKey(const std::wstring& modulePath) {
    UniqueKey classKey;
    UniqueKey serverKey;
    return CreateKey(HKEY_CLASSES_ROOT, ClassKeyPath(), classKey) && SetString(classKey.get(), nullptr, kClassName) &&
           CreateKey(classKey.get(), L"InprocServer32", serverKey) &&
           SetString(serverKey.get(), nullptr, modulePath) &&
           SetString(serverKey.get(), L"ThreadingModel", L"Apartment") &&
           (!kIsControl || WriteControlKeys(classKey.get()));
}

// Removes the class key with everything below it; a missing key counts as done.
bool DeleteClassKey() {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyPath().c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace
}  // namespace vexa::component

using namespace vexa::component;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded by FreeLibrary (not process exit): classes a library
        // registered outlive it unless it removes them itself.
        OnModuleUnload();
    }
    return TRUE;
}

STDAPI DllRegisterServer() {
    try {
        const std::wstring path = ModulePath();
        if (path.empty() || !WriteClassKey(path)) {
            // Leave no half-written class behind for COM to trip over.
            DeleteClassKey();
            return SELFREG_E_CLASS;
        }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDAPI DllUnregisterServer() {
    try {
        return DeleteClassKey() ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!::IsEqualCLSID(rclsid, kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return g_lockCount == 0 ? S_OK : S_FALSE; }
