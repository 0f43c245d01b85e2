// An in-process ActiveX control for the host's tests: a windowed control
// that records every container-facing call, counts its own references and
// the references it holds on the container's site, answers a few dispatch
// ids and raises events through its connection point. How it describes its
// events and initialises itself is chosen per test.
#pragma once

#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <vector>

namespace vexa::test {

// The test class and its event interface.
extern const CLSID CLSID_FakeControl;
extern const IID DIID_FakeEvents;

// Dispatch ids the fake answers.
constexpr DISPID kDispPlay = 12;        // (VARIANT id) -> bool: id == "ch1"
constexpr DISPID kDispJoin = 30;        // (long, BSTR, bool) -> BSTR "long|text|bool"
constexpr DISPID kDispLoadMovie = 142;  // (long layer, BSTR url), recorded
constexpr DISPID kDispFail = 40;        // raises an exception with a description
constexpr DISPID kDispBuffer = 7;       // property, short

struct FakeOptions {
    // How the default source interface is found.
    enum class Events { ClassInfo2, TypeInfo, ConnectionPoints, None };
    enum class Persist { StreamInit, PropertyBag, None };
    DWORD misc = OLEMISC_ACTIVATEWHENVISIBLE;
    Events events = Events::ClassInfo2;
    Persist persist = Persist::StreamInit;
    // Activates (window and all) and then reports failure.
    bool failActivate = false;
    // Answers every SetObjectRects by asking for a place of its own.
    bool asksForItsOwnPlace = false;
};

class FakeControl;

// The options for the next object the class factory creates, and every
// object it created (each with one reference held for the test).
FakeOptions& NextOptions();
const std::vector<FakeControl*>& CreatedFakes();
// Releases the test's references and forgets the objects.
void ReleaseFakes();

// Registers the class factory for CLSID_FakeControl (or, to stand in for a
// system class, for `clsid`) with COM for the lifetime of the object.
class FakeClassRegistration {
public:
    explicit FakeClassRegistration(REFCLSID clsid = CLSID_FakeControl);
    ~FakeClassRegistration();
    FakeClassRegistration(const FakeClassRegistration&) = delete;
    FakeClassRegistration& operator=(const FakeClassRegistration&) = delete;
    bool ok() const { return m_cookie != 0; }

private:
    DWORD m_cookie = 0;
};

class FakeControl {
public:
    virtual ~FakeControl() = default;

    // Calls in the order they arrived: "GetMiscStatus", "SetClientSite",
    // "SetClientSite(null)", "InitNew(stream)", "InitNew(bag)",
    // "SetHostNames", "Advise", "DoVerb", "InPlaceDeactivate",
    // "UIDeactivate", "Unadvise", "Close", "SetObjectRects",
    // "TranslateAccelerator".
    virtual const std::vector<std::string>& Log() const = 0;
    // The object's reference count; 1 is the test's own reference.
    virtual ULONG Refs() const = 0;
    // References the object holds on the container (client site, in-place
    // site, frame, event sink).
    virtual int SiteRefsHeld() const = 0;
    // References at the time Close was called.
    virtual ULONG RefsAtClose() const = 0;
    // The control's own window while in-place active, else null.
    virtual HWND Window() const = 0;
    // The client site it was given (no reference).
    virtual IOleClientSite* ClientSite() const = 0;
    // The ambient UserMode read when the client site arrived (-1: none).
    virtual int UserModeAtSite() const = 0;
    // The last position rectangle of SetObjectRects or activation.
    virtual RECT PosRect() const = 0;
    virtual bool Advised() const = 0;
    // The last LoadMovie call as "layer|url".
    virtual std::wstring LastLoadMovie() const = 0;
    // Asks the in-place site for `rect` (OnPosRectChange).
    virtual HRESULT AskForPlace(const RECT& rect) = 0;
    // Raises event `id` with `args` (first argument first) through the
    // advised sink; the sink's result.
    virtual HRESULT Fire(DISPID id, const std::vector<VARIANT>& args) = 0;
};

}  // namespace vexa::test
