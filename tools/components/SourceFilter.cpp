// The stand-in media source filter's object: it answers for IUnknown only, so
// that the class can be registered, created and released.
#include "ServerModule.h"

#include <objbase.h>

#include <new>

namespace vexa::component {

namespace {

class CSourceFilter final : public IUnknown {
public:
    CSourceFilter() = default;
    CSourceFilter(const CSourceFilter&) = delete;
    CSourceFilter& operator=(const CSourceFilter&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        if (::IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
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

private:
    ~CSourceFilter() = default;

    CModuleLock m_lock;
    LONG m_cRef = 1;
};

}  // namespace

HRESULT CreateComponentObject(REFIID riid, void** ppv) noexcept {
    CSourceFilter* object = new (std::nothrow) CSourceFilter;
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

void OnModuleUnload() noexcept {}

}  // namespace vexa::component
