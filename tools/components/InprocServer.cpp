// A minimal in-process COM server standing in for the player control and the
// media source filter: self-registration under HKEY_CLASSES_ROOT\CLSID, a
// class factory, and an object that does nothing. The file is built once per
// component; VEXA_COMPONENT_HEADER names the header with its identity.
#include VEXA_COMPONENT_HEADER

#include "framework/Handles.h"

#include <objbase.h>
#include <olectl.h>

#include <new>
#include <string>

namespace {

using namespace vexa::component;

HMODULE g_module = nullptr;
// Live objects plus outstanding factory references and LockServer(TRUE) calls.
LONG g_lockCount = 0;

void LockModule() noexcept { ::InterlockedIncrement(&g_lockCount); }
void UnlockModule() noexcept { ::InterlockedDecrement(&g_lockCount); }

// The component's object. Every build implements IDispatch so there is one
// vtable layout, but only a component that offers it answers for it.
class CStandInObject final : public IDispatch {
public:
    CStandInObject() noexcept { LockModule(); }
    CStandInObject(const CStandInObject&) = delete;
    CStandInObject& operator=(const CStandInObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        if (::IsEqualIID(riid, IID_IUnknown) || (kOffersDispatch && ::IsEqualIID(riid, IID_IDispatch))) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        const LONG count = ::InterlockedDecrement(&m_cRef);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    // No type information and no members: callers that bind by name or id
    // learn that the stand-in does nothing.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) noexcept override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }

private:
    ~CStandInObject() { UnlockModule(); }

    LONG m_cRef = 1;
};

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
        CStandInObject* object = new (std::nothrow) CStandInObject;
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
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
        path.resize(path.size() * 2);
    }
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool CreateKey(HKEY parent, const std::wstring& subKey, vexa::UniqueKey& key) {
    return ::RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                             key.put(), nullptr) == ERROR_SUCCESS;
}

bool WriteClassKey(const std::wstring& modulePath) {
    vexa::UniqueKey classKey;
    vexa::UniqueKey serverKey;
    return CreateKey(HKEY_CLASSES_ROOT, ClassKeyPath(), classKey) && SetString(classKey.get(), nullptr, kClassName) &&
           CreateKey(classKey.get(), L"InprocServer32", serverKey) &&
           SetString(serverKey.get(), nullptr, modulePath) &&
           SetString(serverKey.get(), L"ThreadingModel", L"Apartment");
}

// Removes the class key with everything below it; a missing key counts as done.
bool DeleteClassKey() {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyPath().c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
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
