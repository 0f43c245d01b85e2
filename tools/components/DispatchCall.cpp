// Arguments and results of IDispatch::Invoke.
#include "DispatchCall.h"

#include <oleauto.h>

namespace vexa::component {

namespace {

// A VARIANT cleared on scope exit.
class CScopedVariant {
public:
    CScopedVariant() noexcept { ::VariantInit(&m_v); }
    ~CScopedVariant() { ::VariantClear(&m_v); }
    CScopedVariant(const CScopedVariant&) = delete;
    CScopedVariant& operator=(const CScopedVariant&) = delete;
    VARIANT& get() noexcept { return m_v; }

private:
    VARIANT m_v;
};

}  // namespace

HRESULT CDispatchCall::ExpectArgs(UINT count) const noexcept {
    if (m_params.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (m_params.cArgs != count) return DISP_E_BADPARAMCOUNT;
    if (count != 0 && !m_params.rgvarg) return E_INVALIDARG;
    return S_OK;
}

HRESULT CDispatchCall::Coerce(UINT index, VARTYPE type, VARIANT& value) const noexcept {
    if (index >= m_params.cArgs || !m_params.rgvarg) return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS holds the arguments last first.
    const UINT position = m_params.cArgs - 1 - index;
    CScopedVariant direct;
    HRESULT hr = ::VariantCopyInd(&direct.get(), &m_params.rgvarg[position]);
    if (SUCCEEDED(hr)) hr = ::VariantChangeType(&value, &direct.get(), 0, type);
    if (FAILED(hr)) {
        if (m_argErr) *m_argErr = position;
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT CDispatchCall::StringArg(UINT index, std::wstring& value) const noexcept {
    CScopedVariant converted;
    const HRESULT hr = Coerce(index, VT_BSTR, converted.get());
    if (FAILED(hr)) return hr;
    try {
        const BSTR text = converted.get().bstrVal;
        value.assign(text ? text : L"", text ? ::SysStringLen(text) : 0);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CDispatchCall::LongArg(UINT index, long& value) const noexcept {
    CScopedVariant converted;
    const HRESULT hr = Coerce(index, VT_I4, converted.get());
    if (FAILED(hr)) return hr;
    value = converted.get().lVal;
    return S_OK;
}

HRESULT CDispatchCall::ReturnBool(bool value) noexcept {
    if (!m_result) return S_OK;
    ::VariantClear(m_result);
    m_result->vt = VT_BOOL;
    m_result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CDispatchCall::ReturnShort(short value) noexcept {
    if (!m_result) return S_OK;
    ::VariantClear(m_result);
    m_result->vt = VT_I2;
    m_result->iVal = value;
    return S_OK;
}

HRESULT CDispatchCall::ReturnLong(long value) noexcept {
    if (!m_result) return S_OK;
    ::VariantClear(m_result);
    m_result->vt = VT_I4;
    m_result->lVal = value;
    return S_OK;
}

HRESULT CDispatchCall::ReturnString(const std::wstring& value) noexcept {
    if (!m_result) return S_OK;
    ::VariantClear(m_result);
    const BSTR text = ::SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (!text) return E_OUTOFMEMORY;
    m_result->vt = VT_BSTR;
    m_result->bstrVal = text;
    return S_OK;
}

}  // namespace vexa::component
