// The player control "VEXAPlayer.ocx": plays a channel by showing a test card
// for it. Buffering takes kBufferMs after a play starts; the video size is
// known from then on. The channel's marks come from its play id
// (ChannelId.h); when VEXA_PLAYER_LOG names a file, each call and event is
// appended to it as one line:
//
//   call <dispid> [<argument> ...] [-> <result>]     a member called
//   get <dispid> -> <result>                         property 7 read
//   event <dispid> <argument> [frozen]                an event raised
//
// Strings appear in double quotes with \\, \" and control characters
// escaped; booleans as true/false; a failed call ends in
// "-> error 0x<HRESULT>" (bad arguments show "?" in their place).
#include "ChannelId.h"
#include "ControlBase.h"
#include "PlayerControlIdentity.h"
#include "TestCard.h"
#include "CallLog.h"

#include <algorithm>
#include <cstdio>

namespace vexa::component {

namespace {

using namespace vexa::player_control;

constexpr unsigned long long kBufferMs = 1000;
constexpr int kFramesPerSecond = 1000 / CControlBase::kFrameMs;
// The status messages the host reacts to.
constexpr wchar_t kLoginMessage[] = L"Login...";
constexpr wchar_t kNameListMessage[] = L"Name List OK!";
constexpr wchar_t kPlayMessage[] = L"Play!";
constexpr wchar_t kAreaMessage[] = L"Area Not Allowed!";
// After the control is hosted, logging in takes kLoginMs and fetching the
// channel names kNameListMs more.
constexpr DWORD kLoginMs = 100;
constexpr DWORD kNameListMs = 1000;

// Groups of queued events: a stop or another play drops what the last play
// had still to say.
enum EventGroup : int { kLoginGroup = 1, kPlayGroup = 2, kRefusalGroup = 3 };

struct Member {
    const wchar_t* name;
    DISPID id;
};

constexpr Member kMembers[] = {
    {L"BufferProgress", kBufferProgress}, {L"Play", kPlay},
    {L"Stop", kStop},                     {L"SetVolume", kSetVolume},
    {L"SetMute", kSetMute},               {L"VideoHeight", kVideoHeight},
    {L"VideoWidth", kVideoWidth},         {L"SetFullScreen", kSetFullScreen},
    {L"IsFullScreen", kIsFullScreen},     {L"ChannelState", kChannelState},
    {L"ChannelNumber", kChannelNumber},   {L"ResetStream", kResetStream},
};

std::wstring HexResult(HRESULT hr) {
    wchar_t text[24];
    std::swprintf(text, 24, L"error 0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

const wchar_t* BoolText(bool value) { return value ? L"true" : L"false"; }

class CPlayerControl final : public CControlBase {
public:
    CPlayerControl() noexcept
        : CControlBase(Traits{vexa::component::kClassId, kEventsIid, kViewClass, kFullScreenClass, SIZE{320, 240}}) {}
    ~CPlayerControl() override { DestroyWindows(); }

protected:
    HRESULT InvokeMember(DISPID id, WORD flags, CDispatchCall& call) override;
    DISPID MemberId(const wchar_t* name) const override;
    void Paint(HDC dc, const RECT& rect) override;
    bool IsAnimated() const override { return m_playing; }
    void OnHosted() override;
    void OnEventRaised(const QueuedEvent& event, bool frozen) override;

private:
    HRESULT CallWithId(DISPID id, CDispatchCall& call);
    HRESULT CallWithLong(DISPID id, CDispatchCall& call);
    HRESULT CallWithoutArguments(DISPID id, CDispatchCall& call);
    bool Play(const std::wstring& playId);
    void Stop();
    unsigned long long Elapsed() const;
    int BufferPercent() const;
    bool SizeKnown() const;
    void Log(const std::wstring& line) const { AppendLogLine(kLogVariable, line); }
    static std::wstring CallPrefix(DISPID id) { return L"call " + std::to_wstring(id); }

    std::wstring m_playId;
    ChannelTraits m_channel;
    bool m_playing = false;
    unsigned long long m_playStart = 0;
    long m_volume = 50;
    bool m_muted = false;
};

DISPID CPlayerControl::MemberId(const wchar_t* name) const {
    for (const Member& member : kMembers)
        if (::CompareStringOrdinal(name, -1, member.name, -1, TRUE) == CSTR_EQUAL) return member.id;
    return DISPID_UNKNOWN;
}

HRESULT CPlayerControl::InvokeMember(DISPID id, WORD, CDispatchCall& call) {
    switch (id) {
    case kPlay:
    case kChannelState:
    case kChannelNumber:
        return CallWithId(id, call);
    case kSetVolume:
    case kSetMute:
    case kSetFullScreen:
        return CallWithLong(id, call);
    case kBufferProgress:
    case kStop:
    case kVideoHeight:
    case kVideoWidth:
    case kIsFullScreen:
    case kResetStream:
        return CallWithoutArguments(id, call);
    default:
        Log(CallPrefix(id) + L" -> " + HexResult(DISP_E_MEMBERNOTFOUND));
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CPlayerControl::CallWithId(DISPID id, CDispatchCall& call) {
    std::wstring playId;
    HRESULT hr = call.ExpectArgs(1);
    if (SUCCEEDED(hr)) hr = call.StringArg(0, playId);
    if (FAILED(hr)) {
        Log(CallPrefix(id) + L" ? -> " + HexResult(hr));
        return hr;
    }
    const std::wstring prefix = CallPrefix(id) + L" " + QuoteLogText(playId) + L" -> ";
    if (id == kPlay) {
        const bool started = Play(playId);
        Log(prefix + BoolText(started));
        return call.ReturnBool(started);
    }
    if (id == kChannelState) {
        const std::wstring state = ChannelState(playId);
        Log(prefix + QuoteLogText(state));
        return call.ReturnString(state);
    }
    const long number = ChannelNumber(playId);
    Log(prefix + std::to_wstring(number));
    return call.ReturnLong(number);
}

HRESULT CPlayerControl::CallWithLong(DISPID id, CDispatchCall& call) {
    long value = 0;
    HRESULT hr = call.ExpectArgs(1);
    if (SUCCEEDED(hr)) hr = call.LongArg(0, value);
    if (FAILED(hr)) {
        Log(CallPrefix(id) + L" ? -> " + HexResult(hr));
        return hr;
    }
    Log(CallPrefix(id) + L" " + std::to_wstring(value));
    switch (id) {
    case kSetVolume:
        m_volume = std::clamp(value, 0L, 100L);
        Redraw();
        break;
    case kSetMute:
        m_muted = value != 0;
        Redraw();
        break;
    default:
        SetFullScreen(value != 0);
        break;
    }
    return S_OK;
}

HRESULT CPlayerControl::CallWithoutArguments(DISPID id, CDispatchCall& call) {
    const HRESULT hr = call.ExpectArgs(0);
    if (FAILED(hr)) {
        Log(CallPrefix(id) + L" ? -> " + HexResult(hr));
        return hr;
    }
    switch (id) {
    case kBufferProgress: {
        const short percent = static_cast<short>(BufferPercent());
        Log(L"get " + std::to_wstring(id) + L" -> " + std::to_wstring(percent));
        return call.ReturnShort(percent);
    }
    case kStop:
        Log(CallPrefix(id));
        Stop();
        return S_OK;
    case kVideoHeight:
    case kVideoWidth: {
        const int side = SizeKnown() ? (id == kVideoHeight ? m_channel.height : m_channel.width) : 0;
        Log(CallPrefix(id) + L" -> " + std::to_wstring(side));
        return call.ReturnShort(static_cast<short>(side));
    }
    case kIsFullScreen:
        Log(CallPrefix(id) + L" -> " + BoolText(IsFullScreen()));
        return call.ReturnBool(IsFullScreen());
    default:  // kResetStream: nothing is kept between streams
        Log(CallPrefix(id) + L" -> true");
        return call.ReturnBool(true);
    }
}

// Starts the channel; false (and nothing changes) for an empty id, a channel
// off the air, or one refused in this region, which is told by an event.
bool CPlayerControl::Play(const std::wstring& playId) {
    const ChannelTraits channel = ReadPlayId(playId);
    if (channel.regionLocked && !channel.offAir) RaiseTextEvent(kStatusEvent, kAreaMessage, 0, kRefusalGroup);
    if (!channel.playable) return false;
    CancelEvents(kPlayGroup);
    m_playId = playId;
    m_channel = channel;
    m_playing = true;
    m_playStart = ::GetTickCount64();
    RaiseTextEvent(kStatusEvent, kPlayMessage, 0, kPlayGroup);
    AnimationChanged();
    return true;
}

void CPlayerControl::Stop() {
    CancelEvents(kPlayGroup);
    m_playing = false;
    AnimationChanged();
}

unsigned long long CPlayerControl::Elapsed() const { return m_playing ? ::GetTickCount64() - m_playStart : 0; }

int CPlayerControl::BufferPercent() const {
    if (!m_playing) return 0;
    return static_cast<int>(std::min<unsigned long long>(100, Elapsed() * 100 / kBufferMs));
}

bool CPlayerControl::SizeKnown() const { return m_playing && m_channel.sizeKnowable && Elapsed() >= kBufferMs; }

void CPlayerControl::OnHosted() {
    RaiseTextEvent(kStatusEvent, kLoginMessage, kLoginMs, kLoginGroup);
    RaiseTextEvent(kStatusEvent, kNameListMessage, kLoginMs + kNameListMs, kLoginGroup);
}

void CPlayerControl::OnEventRaised(const QueuedEvent& event, bool frozen) {
    std::wstring line = L"event " + std::to_wstring(event.id) + L" " +
                        (event.isText ? QuoteLogText(event.text) : std::to_wstring(event.number));
    if (frozen) line += L" frozen";
    Log(line);
}

void CPlayerControl::Paint(HDC dc, const RECT& rect) {
    if (!m_playing) {
        PaintIdleCard(dc, rect);
        return;
    }
    TestCardState state;
    state.playId = m_playId;
    state.bufferPercent = BufferPercent();
    if (SizeKnown()) {
        state.videoWidth = m_channel.width;
        state.videoHeight = m_channel.height;
    }
    // Frames count from the end of buffering, when the picture starts.
    const unsigned long long shown = Elapsed() - std::min(Elapsed(), kBufferMs);
    state.frame = static_cast<unsigned long>(shown * kFramesPerSecond / 1000);
    ::GetLocalTime(&state.clock);
    state.volume = m_volume;
    state.muted = m_muted;
    state.framesPerSecond = kFramesPerSecond;
    PaintTestCard(dc, rect, state);
}

}  // namespace

HRESULT CreateComponentObject(REFIID riid, void** ppv) noexcept { return CreateControl<CPlayerControl>(riid, ppv); }

void OnModuleUnload() noexcept {
    CControlWindow::UnregisterClass(kViewClass);
    CControlWindow::UnregisterClass(kFullScreenClass);
}

}  // namespace vexa::component
