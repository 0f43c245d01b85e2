// A test-only stand-in for the Flash control the player shows its movies in:
// a windowed control whose LoadMovie (dispatch id 142: long layer, BSTR url)
// appends "LoadMovie <layer> <url>" to the file VEXA_FLASH_LOG names and
// then raises the ready-state change (-609) with 4, as a loaded movie does.
// Property puts of any id (the host's initial settings) are taken and
// ignored; it draws a dark panel naming the last movie.
#include "CallLog.h"
#include "ControlBase.h"
#include "FlashStandInIdentity.h"
#include "TestCard.h"

#include <algorithm>

namespace vexa::component {

namespace {

using namespace vexa::flash_standin;

// The last path or URL component of `url`, which is what the panel shows.
std::wstring LastComponent(const std::wstring& url) {
    const size_t slash = url.find_last_of(L"\\/");
    return slash == std::wstring::npos ? url : url.substr(slash + 1);
}

class CFlashStandIn final : public CControlBase {
public:
    CFlashStandIn() noexcept
        : CControlBase(Traits{vexa::component::kClassId, kEventsIid, kViewClass, nullptr, SIZE{320, 240}}) {}
    ~CFlashStandIn() override { DestroyWindows(); }

protected:
    HRESULT InvokeMember(DISPID id, WORD flags, CDispatchCall& call) override {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return S_OK;
        if (id != kLoadMovie) return DISP_E_MEMBERNOTFOUND;
        long layer = 0;
        std::wstring url;
        HRESULT hr = call.ExpectArgs(2);
        if (SUCCEEDED(hr)) hr = call.LongArg(0, layer);
        if (SUCCEEDED(hr)) hr = call.StringArg(1, url);
        if (FAILED(hr)) return hr;
        // One line per call, whatever the URL holds.
        std::wstring logged = url;
        std::replace_if(logged.begin(), logged.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
        AppendLogLine(kLogVariable, L"LoadMovie " + std::to_wstring(layer) + L" " + logged);
        m_movie = url;
        Redraw();
        RaiseNumberEvent(kReadyStateChange, kReadyStateComplete, 0, 0);
        return S_OK;
    }
    bool AcceptsPut(DISPID id) const override { return id != kLoadMovie; }
    DISPID MemberId(const wchar_t* name) const override {
        return ::CompareStringOrdinal(name, -1, L"LoadMovie", -1, TRUE) == CSTR_EQUAL ? kLoadMovie : DISPID_UNKNOWN;
    }
    void Paint(HDC dc, const RECT& rect) override {
        PaintPlaceholder(dc, rect, L"Flash", m_movie.empty() ? std::wstring(L"no movie") : LastComponent(m_movie));
    }

private:
    std::wstring m_movie;
};

}  // namespace

HRESULT CreateComponentObject(REFIID riid, void** ppv) noexcept { return CreateControl<CFlashStandIn>(riid, ppv); }

void OnModuleUnload() noexcept { CControlWindow::UnregisterClass(kViewClass); }

}  // namespace vexa::component
