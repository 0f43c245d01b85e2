// The connection point of a control's event interface: sinks that answer for
// the interface or for IDispatch are kept by cookie and called through
// IDispatch::Invoke. The point lives inside its control and shares the
// control's reference count.
#pragma once

#include "framework/ComPtr.h"

#include <ocidl.h>

#include <vector>

namespace vexa::component {

class CConnectionPoint final : public IConnectionPoint {
public:
    // Told after each sink that connected.
    class Listener {
    public:
        virtual void OnSinkConnected() noexcept = 0;

    protected:
        ~Listener() = default;
    };

    CConnectionPoint(IConnectionPointContainer& container, const IID& iid, Listener& listener) noexcept
        : m_container(container), m_iid(iid), m_listener(listener) {}
    CConnectionPoint(const CConnectionPoint&) = delete;
    CConnectionPoint& operator=(const CConnectionPoint&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_container.AddRef(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return m_container.Release(); }

    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID* piid) noexcept override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** ppCPC) noexcept override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
    STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
    STDMETHODIMP EnumConnections(IEnumConnections** ppEnum) noexcept override;

    const IID& Iid() const noexcept { return m_iid; }
    // The sinks connected now, copied: a sink may disconnect itself (or
    // another) while it is called.
    std::vector<ComPtr<IDispatch>> Sinks() const;
    bool HasSinks() const noexcept { return !m_connections.empty(); }
    // Drops every connection (the control is going away). The sinks are
    // released after the list is empty, so one that unadvises from its
    // Release finds nothing half-removed.
    void Clear() noexcept {
        std::vector<Connection> dropped;
        dropped.swap(m_connections);
    }

    static constexpr size_t kMaxConnections = 16;

private:
    struct Connection {
        DWORD cookie;
        ComPtr<IDispatch> sink;
    };

    IConnectionPointContainer& m_container;
    const IID m_iid;
    Listener& m_listener;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};

// An enumerator over the one connection point of a control.
HRESULT CreateConnectionPointEnum(IConnectionPoint* point, IEnumConnectionPoints** ppEnum) noexcept;

}  // namespace vexa::component
