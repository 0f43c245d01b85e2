// Keeping and enumerating the event sinks of a control.
#include "ConnectionPoint.h"

#include <olectl.h>

#include <new>

namespace vexa::component {

STDMETHODIMP CConnectionPoint::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IConnectionPoint)) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CConnectionPoint::GetConnectionInterface(IID* piid) noexcept {
    if (!piid) return E_POINTER;
    *piid = m_iid;
    return S_OK;
}

STDMETHODIMP CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) noexcept {
    if (!ppCPC) return E_POINTER;
    *ppCPC = &m_container;
    m_container.AddRef();
    return S_OK;
}

STDMETHODIMP CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    if (m_connections.size() >= kMaxConnections) return CONNECT_E_ADVISELIMIT;
    // The event interface is a dispatch interface, so either answer gives
    // a pointer that takes IDispatch::Invoke.
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(m_iid, dispatch.put_void())) || !dispatch) {
        if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.put_void())) || !dispatch)
            return CONNECT_E_CANNOTCONNECT;
    }
    try {
        m_connections.push_back(Connection{m_nextCookie, std::move(dispatch)});
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    *cookie = m_nextCookie++;
    if (m_nextCookie == 0) m_nextCookie = 1;
    m_listener.OnSinkConnected();
    return S_OK;
}

STDMETHODIMP CConnectionPoint::Unadvise(DWORD cookie) noexcept {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->cookie == cookie) {
            // Released after it left the list: its Release may call back.
            ComPtr<IDispatch> sink = std::move(it->sink);
            m_connections.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CConnectionPoint::EnumConnections(IEnumConnections** ppEnum) noexcept {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;
}

std::vector<ComPtr<IDispatch>> CConnectionPoint::Sinks() const {
    std::vector<ComPtr<IDispatch>> sinks;
    sinks.reserve(m_connections.size());
    for (const Connection& connection : m_connections) sinks.push_back(connection.sink);
    return sinks;
}

namespace {

class CEnumConnectionPoints final : public IEnumConnectionPoints {
public:
    CEnumConnectionPoints(IConnectionPoint* point, ULONG position) noexcept : m_position(position) {
        point->AddRef();
        *m_point.put() = point;
    }
    CEnumConnectionPoints(const CEnumConnectionPoints&) = delete;
    CEnumConnectionPoints& operator=(const CEnumConnectionPoints&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IEnumConnectionPoints)) {
            *ppv = static_cast<IEnumConnectionPoints*>(this);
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

    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) noexcept override {
        if (!points || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        if (count > 0 && m_position == 0) {
            points[0] = m_point.get();
            points[0]->AddRef();
            m_position = 1;
            given = 1;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) noexcept override {
        const ULONG left = 1 - m_position;
        m_position = count >= left ? 1 : m_position + count;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() noexcept override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints** ppEnum) noexcept override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = new (std::nothrow) CEnumConnectionPoints(m_point.get(), m_position);
        return *ppEnum ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~CEnumConnectionPoints() = default;

    ComPtr<IConnectionPoint> m_point;
    ULONG m_position;  // 0 before the one point, 1 after it
    LONG m_cRef = 1;
};

}  // namespace

HRESULT CreateConnectionPointEnum(IConnectionPoint* point, IEnumConnectionPoints** ppEnum) noexcept {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumConnectionPoints(point, 0);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vexa::component
