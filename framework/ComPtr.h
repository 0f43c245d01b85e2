// A minimal owning pointer for COM interfaces and scope guards for COM and
// OLE initialisation of the calling thread.
#pragma once

#include <ole2.h>
#include <utility>

namespace vexa {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr& other) noexcept : m_p(other.m_p) { if (m_p) m_p->AddRef(); }
    ComPtr& operator=(const ComPtr& other) noexcept {
        if (other.m_p) other.m_p->AddRef();
        reset();
        m_p = other.m_p;
        return *this;
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) { reset(); m_p = std::exchange(other.m_p, nullptr); }
        return *this;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    void reset() noexcept {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }
    // Releases the held interface and returns the address for an out-parameter.
    T** put() noexcept { reset(); return &m_p; }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    template <typename U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        if (!m_p) return E_POINTER;
        return m_p->QueryInterface(__uuidof(U), out.put_void());
    }

private:
    T* m_p = nullptr;
};

// CoInitialize for the lifetime of the scope; uninitialises only when the
// initialisation succeeded (S_FALSE included, as COM counts those too).
class ComInit {
public:
    ComInit() noexcept : m_hr(::CoInitialize(nullptr)) {}
    ~ComInit() { if (SUCCEEDED(m_hr)) ::CoUninitialize(); }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;
    bool ok() const noexcept { return SUCCEEDED(m_hr); }

private:
    HRESULT m_hr;
};

// OLE (COM with the clipboard, drag and drop and control hosting) for the
// calling thread from Start() until destroyed.
class OleInit {
public:
    OleInit() noexcept = default;
    ~OleInit() { if (SUCCEEDED(m_hr)) ::OleUninitialize(); }
    OleInit(const OleInit&) = delete;
    OleInit& operator=(const OleInit&) = delete;
    void Start() noexcept {
        if (FAILED(m_hr)) m_hr = ::OleInitialize(nullptr);
    }

private:
    HRESULT m_hr = E_FAIL;
};

}  // namespace vexa
