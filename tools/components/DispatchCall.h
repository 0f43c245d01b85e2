// One call through IDispatch::Invoke as a member sees it: its arguments by
// position (first argument first, VT_BYREF variants followed, coerced with
// VariantChangeType) and its result, which may be absent.
#pragma once

#include <oaidl.h>

#include <string>

namespace vexa::component {

class CDispatchCall {
public:
    CDispatchCall(const DISPPARAMS& params, VARIANT* result, UINT* argErr) noexcept
        : m_params(params), m_result(result), m_argErr(argErr) {}
    CDispatchCall(const CDispatchCall&) = delete;
    CDispatchCall& operator=(const CDispatchCall&) = delete;

    // S_OK when the call has exactly `count` positional arguments and no
    // named ones (DISP_E_BADPARAMCOUNT, DISP_E_NONAMEDARGS otherwise).
    HRESULT ExpectArgs(UINT count) const noexcept;
    // Argument `index` (0 = first) as a string or a long; DISP_E_TYPEMISMATCH
    // (with the argument's position reported) when it does not convert.
    HRESULT StringArg(UINT index, std::wstring& value) const noexcept;
    HRESULT LongArg(UINT index, long& value) const noexcept;

    // The result, when the caller asked for one.
    HRESULT ReturnBool(bool value) noexcept;
    HRESULT ReturnShort(short value) noexcept;
    HRESULT ReturnLong(long value) noexcept;
    HRESULT ReturnString(const std::wstring& value) noexcept;

private:
    HRESULT Coerce(UINT index, VARTYPE type, VARIANT& value) const noexcept;

    const DISPPARAMS& m_params;
    VARIANT* m_result;
    UINT* m_argErr;
};

}  // namespace vexa::component
