// The player control "VEXAPlayer.ocx": a small live player for Motion JPEG
// over HTTP. After it is hosted it fetches the live server's channel list
// ("/vexalive/channels.txt") and reports "Name List OK!"; playing a channel
// opens "http://<server>/vexalive/<play id>.mjpg" on a worker, which splits
// the stream into JPEG frames and decodes them; the control's thread shows
// the frames at the pace they arrived, from a buffer of kStartFrames.
//
// Without a live server (nobody answers, or no usable channel list) the
// control falls back to a test card: every channel then plays an animated
// card whose traits come from marks in the play id (ChannelId.h), with its
// video size known after kTestCardBufferMs.
//
// When VEXA_PLAYER_LOG names a file, each call and event is appended to it
// as one line:
//
//   call <dispid> [<argument> ...] [-> <result>]     a member called
//   get <dispid> -> <result>                         property 7 read
//   event <dispid> <argument> [frozen]                an event raised
//   <which> worker terminated                         a worker that did not
//                                                    end when asked
//   frames <shown> shown <decoded> decoded <lost> lost <bad> bad
//                                                    a live play's frames so
//                                                    far, each time the frames
//                                                    of a connection are all
//                                                    shown and when it stops
//
// Strings appear in double quotes with \\, \" and control characters
// escaped; booleans as true/false; a failed call ends in
// "-> error 0x<HRESULT>" (bad arguments show "?" in their place).
#include "CallLog.h"
#include "ChannelId.h"
#include "ControlBase.h"
#include "PlayerControlIdentity.h"
#include "TestCard.h"
#include "framework/Text.h"
#include "tools/components/LiveChannels.h"
#include "tools/components/LiveStream.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#ifndef VEXA_CONTENT_HOST
#define VEXA_CONTENT_HOST "127.0.0.1:18080"
#endif

namespace vexa::component {

namespace {

using namespace vexa::player_control;

constexpr unsigned long long kTestCardBufferMs = 1000;
constexpr int kFramesPerSecond = 1000 / CControlBase::kFrameMs;
// The status messages the host reacts to.
constexpr wchar_t kLoginMessage[] = L"Login...";
constexpr wchar_t kNameListMessage[] = L"Name List OK!";
constexpr wchar_t kPlayMessage[] = L"Play!";
constexpr wchar_t kAreaMessage[] = L"Area Not Allowed!";
// Others, for people reading the host's log.
constexpr wchar_t kConnectingMessage[] = L"Connecting...";
constexpr wchar_t kReconnectingMessage[] = L"Reconnecting...";
constexpr wchar_t kNotFoundMessage[] = L"Channel Not Found!";
constexpr wchar_t kStreamErrorMessage[] = L"Stream Error! ";
constexpr wchar_t kUnreachableMessage[] = L"Server Unreachable! Test Card";
constexpr wchar_t kNoListMessage[] = L"No Channel List! Test Card";
// "Login..." goes out this long after the control is hosted; the channel
// list follows when it has come (never before the login). The test card's
// list takes kTestCardListMs more.
constexpr DWORD kLoginMs = 100;
constexpr DWORD kTestCardListMs = 1000;

// Playing starts once this many frames wait: at 25 frames a second the
// picture runs 160 ms behind the server and rides out that much jitter.
constexpr size_t kStartFrames = 5;
// Frames waiting beyond a second's worth or this much memory (the thread
// was held up) are dropped, oldest first.
constexpr size_t kMaxPendingFrames = 25;
constexpr size_t kMaxPendingBytes = 64 * 1024 * 1024;

// Workers' messages to the control window; wParam is the cookie of the
// worker, so a message from a worker already replaced is ignored.
constexpr UINT kStreamMessage = WM_APP + 1;
constexpr UINT kListMessage = WM_APP + 2;
constexpr UINT_PTR kPresentTimer = CControlBase::kFirstControlTimer;
// Falls back to the test card once the stream worker that found no server
// has returned from its message.
constexpr UINT_PTR kFallbackTimer = CControlBase::kFirstControlTimer + 1;

// Network limits: a stream that sends nothing for kReceiveTimeoutMs is taken
// as dropped and reconnected.
constexpr DWORD kConnectTimeoutMs = 5000;
constexpr DWORD kReceiveTimeoutMs = 10000;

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

// "host:port" of the live server: the variable's value when it is set to
// something plausible, else the built-in content server.
std::string LiveServer() {
    wchar_t value[256];
    const DWORD length = ::GetEnvironmentVariableW(kServerVariable, value, 256);
    if (length > 0 && length < 256) {
        const std::string server = WideToUtf8(std::wstring(value, length));
        if (server.find_first_of("/?#@ \t\\") == std::string::npos) return server;
    }
    return VEXA_CONTENT_HOST;
}

FetchLimits LiveLimits() {
    FetchLimits limits;
    limits.connectTimeoutMs = kConnectTimeoutMs;
    limits.connectRetries = 1;
    limits.httpReceiveTimeoutMs = kReceiveTimeoutMs;
    limits.httpSendTimeoutMs = kConnectTimeoutMs;
    return limits;
}

// Where the picture goes within `rect`: as large as fits, its shape kept.
RECT FitPicture(const RECT& rect, UINT width, UINT height) {
    const long areaWidth = rect.right - rect.left;
    const long areaHeight = rect.bottom - rect.top;
    if (width == 0 || height == 0 || areaWidth <= 0 || areaHeight <= 0) return rect;
    long w = areaWidth;
    long h = static_cast<long>(static_cast<long long>(areaWidth) * height / width);
    if (h > areaHeight) {
        h = areaHeight;
        w = static_cast<long>(static_cast<long long>(areaHeight) * width / height);
    }
    const long left = rect.left + (areaWidth - w) / 2;
    const long top = rect.top + (areaHeight - h) / 2;
    return RECT{left, top, left + w, top + h};
}

class CPlayerControl final : public CControlBase {
public:
    CPlayerControl() noexcept
        : CControlBase(Traits{vexa::component::kClassId, kEventsIid, kViewClass, kFullScreenClass, SIZE{320, 240}}) {}
    ~CPlayerControl() override {
        // The windows go first: a worker still sending to them then meets
        // no window instead of an object being torn down.
        DestroyWindows();
        StopWorkers();
    }

protected:
    HRESULT InvokeMember(DISPID id, WORD flags, CDispatchCall& call) override;
    DISPID MemberId(const wchar_t* name) const override;
    void Paint(HDC dc, const RECT& rect) override;
    bool IsAnimated() const override { return m_source == Source::TestCard; }
    // A video frame and the bars beside it: each pixel once, straight to
    // the window (a copy through a memory bitmap would double the work of
    // every frame). The status band of a waiting picture is drawn over it.
    bool PaintsEachPixelOnce() const override { return m_source == Source::Live && m_current && m_phase == Phase::Playing; }
    void OnHosted() override;
    void OnEventRaised(const QueuedEvent& event, bool frozen) override;
    void OnControlTimer(UINT_PTR id) override;
    bool OnControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnClosing() override {
        m_closed = true;
        StopWorkers();
    }

private:
    // Where the channel list comes from.
    enum class ListSource { Waiting, Live, TestCard };
    // What is playing.
    enum class Source { None, Live, TestCard };
    // The live picture's progress.
    enum class Phase {
        Connecting,  // no answer yet
        Buffering,   // collecting kStartFrames frames (again, after a drop or a stall)
        Playing,     // frames shown at their pace
        Draining,    // the connection dropped: the frames still here are shown
        Ended,       // the stream ended for good; the last frame stays
    };

    HRESULT CallWithId(DISPID id, CDispatchCall& call);
    HRESULT CallWithLong(DISPID id, CDispatchCall& call);
    HRESULT CallWithoutArguments(DISPID id, CDispatchCall& call);
    bool Play(const std::wstring& playId);
    bool PlayTestCard(const std::wstring& playId, bool anyChannel = false);
    // Plays the stream of `streamId` (as the server spells it) for the
    // host's `playId`.
    bool PlayLive(const std::string& streamId, const std::wstring& playId);
    void Stop();
    void StopWorkers();
    void StopStream();
    std::wstring State(const std::wstring& playId) const;
    long Number(const std::wstring& playId) const;
    int BufferPercent() const;
    int VideoSide(DISPID id) const;

    void OnListFetched();
    void OnStreamNews();
    void Schedule();
    void RedrawOnChange(Phase phase, int level);
    void PresentNext();
    void PaintLive(HDC dc, const RECT& rect);

    unsigned long long TestCardElapsed() const { return ::GetTickCount64() - m_playStart; }
    bool TestCardSizeKnown() const;
    void Log(const std::wstring& line) const { AppendLogLine(kLogVariable, line); }
    void LogFrames(const CLiveStream& stream) const;
    static std::wstring CallPrefix(DISPID id) { return L"call " + std::to_wstring(id); }

    // The channel list.
    std::string m_server;
    ListSource m_listSource = ListSource::Waiting;
    CLiveChannelList m_channels;
    std::unique_ptr<CBackgroundFetch> m_listFetch;
    WPARAM m_listCookie = 0;
    unsigned long long m_loginDue = 0;

    // The play.
    Source m_source = Source::None;
    std::wstring m_playId;
    long m_volume = 50;
    bool m_muted = false;

    // A test-card play.
    ChannelTraits m_channel;
    unsigned long long m_playStart = 0;

    // A live play.
    std::unique_ptr<CLiveStream> m_stream;
    WPARAM m_streamCookie = 0;
    Phase m_phase = Phase::Connecting;
    bool m_connected = false;
    bool m_streamFinished = false;   // the worker has given up: no reconnect comes
    bool m_countWhenShown = false;   // log the frames once those of a lost connection are shown
    int m_stopping = 0;              // worker stops under way (they answer sent messages)
    bool m_closed = false;           // the host closed the control
    unsigned long long m_timerDue = 0;  // when the present timer fires; 0: not set
    std::deque<FramePtr> m_pending;  // decoded, not yet shown, in order
    FramePtr m_current;              // on the screen
    long long m_delayMs = 0;         // a frame is due this long after it arrived
    UINT m_videoWidth = 0;           // of the latest decoded frame; 0 before one
    UINT m_videoHeight = 0;
    unsigned long m_framesShown = 0;
    unsigned long m_framesSkipped = 0;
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
        const std::wstring state = State(playId);
        Log(prefix + QuoteLogText(state));
        return call.ReturnString(state);
    }
    const long number = Number(playId);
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
        const int side = VideoSide(id);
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

// --- the channel list --------------------------------------------------------------

void CPlayerControl::OnHosted() {
    m_server = LiveServer();
    m_loginDue = ::GetTickCount64() + kLoginMs;
    RaiseTextEvent(kStatusEvent, kLoginMessage, kLoginMs, kLoginGroup);
    const HWND window = ControlWindow();
    auto fetch = std::make_unique<CBackgroundFetch>();
    const std::string url = "http://" + m_server + kChannelListPath;
    if (window && fetch->Start(url, kMaxChannelListBytes, LiveLimits(), window, kListMessage, ++m_listCookie)) {
        m_listFetch = std::move(fetch);
        return;
    }
    OnListFetched();  // no worker: as if nothing had come
}

// Inside the worker's message (or without a worker): the worker, which
// ends right after it, is joined later, when the control stops its workers.
void CPlayerControl::OnListFetched() {
    const unsigned long long now = ::GetTickCount64();
    const DWORD toLogin = m_loginDue > now ? static_cast<DWORD>(m_loginDue - now) : 0;
    if (m_listFetch && m_listFetch->Succeeded() && m_channels.Parse(m_listFetch->Body())) {
        m_listSource = ListSource::Live;
        RaiseTextEvent(kStatusEvent, kNameListMessage, toLogin, kLoginGroup);
        return;
    }
    m_listSource = ListSource::TestCard;
    RaiseTextEvent(kStatusEvent, kNoListMessage, toLogin, kLoginGroup);
    RaiseTextEvent(kStatusEvent, kNameListMessage, toLogin + kTestCardListMs, kLoginGroup);
}

std::wstring CPlayerControl::State(const std::wstring& playId) const {
    if (m_listSource != ListSource::Live) return ChannelState(playId);
    const LiveChannel* channel = m_channels.FindOnAir(WideToUtf8(playId));
    return channel ? Utf8ToWide(channel->state) : std::wstring();
}

long CPlayerControl::Number(const std::wstring& playId) const {
    if (m_listSource != ListSource::Live) return ChannelNumber(playId);
    const LiveChannel* channel = m_channels.FindOnAir(WideToUtf8(playId));
    return channel ? channel->number : 0;
}

// --- playing -----------------------------------------------------------------------

// Starts the channel; false (and nothing changes) for an empty id or a
// channel the list does not have on the air. A channel refused in the
// viewer's region is told by an event: the test card knows it from the id,
// the live server answers 451.
bool CPlayerControl::Play(const std::wstring& playId) {
    // A play asked for while a stream stops (from a message box the host
    // shows meanwhile, say) would be undone by the stop it interrupts.
    if (playId.empty() || m_stopping > 0 || m_closed) return false;
    if (m_listSource == ListSource::TestCard) return PlayTestCard(playId);
    if (m_listSource != ListSource::Live) return PlayLive(WideToUtf8(playId), playId);
    // The server's spelling of the id names the stream.
    const LiveChannel* channel = m_channels.FindOnAir(WideToUtf8(playId));
    return channel && PlayLive(channel->playId, playId);
}

bool CPlayerControl::PlayTestCard(const std::wstring& playId, bool anyChannel) {
    ChannelTraits channel = ReadPlayId(playId);
    if (anyChannel) {
        // The live server listed it as on the air: the card plays it
        // whatever its id's marks say.
        channel.offAir = false;
        channel.regionLocked = false;
        channel.playable = true;
    }
    if (channel.regionLocked && !channel.offAir) RaiseTextEvent(kStatusEvent, kAreaMessage, 0, kRefusalGroup);
    if (!channel.playable) return false;
    StopStream();
    CancelEvents(kPlayGroup);
    m_playId = playId;
    m_channel = channel;
    m_source = Source::TestCard;
    m_playStart = ::GetTickCount64();
    RaiseTextEvent(kStatusEvent, kPlayMessage, 0, kPlayGroup);
    AnimationChanged();
    return true;
}

bool CPlayerControl::PlayLive(const std::string& streamId, const std::wstring& playId) {
    const std::string path = LiveStreamPath(streamId);
    if (path.empty()) return false;
    StopStream();
    CancelEvents(kPlayGroup);
    // A host may have closed the control while the stop answered its
    // messages: a closed control plays nothing.
    const HWND window = m_closed ? nullptr : ControlWindow();
    if (!window) {
        m_source = Source::None;
        AnimationChanged();
        return false;
    }
    StreamSettings settings;
    settings.url = "http://" + m_server + path;
    settings.notify = window;
    settings.message = kStreamMessage;
    settings.cookie = ++m_streamCookie;
    settings.limits = LiveLimits();
    settings.quietMs = kReceiveTimeoutMs;
    auto stream = std::make_unique<CLiveStream>();
    if (!stream->Start(settings)) {
        m_source = Source::None;
        AnimationChanged();
        return false;
    }
    m_stream = std::move(stream);
    m_playId = playId;
    m_source = Source::Live;
    m_phase = Phase::Connecting;
    m_connected = false;
    m_streamFinished = false;
    m_countWhenShown = false;
    m_framesShown = 0;
    m_framesSkipped = 0;
    RaiseTextEvent(kStatusEvent, kConnectingMessage, 0, kPlayGroup);
    AnimationChanged();
    return true;
}

void CPlayerControl::Stop() {
    CancelEvents(kPlayGroup);
    StopStream();
    m_source = Source::None;
    AnimationChanged();
}

// The stream is taken out before it is stopped: the stop answers the
// messages sent to this thread meanwhile, and whatever they do to the
// control (another play, another stop, a close) finds no stream half gone.
void CPlayerControl::StopStream() {
    KillControlTimer(kPresentTimer);
    KillControlTimer(kFallbackTimer);
    m_timerDue = 0;
    ++m_streamCookie;  // what the old worker still sends is ignored
    std::unique_ptr<CLiveStream> stream = std::move(m_stream);
    m_pending.clear();
    m_current.reset();
    m_videoWidth = 0;
    m_videoHeight = 0;
    if (!stream) return;
    ++m_stopping;
    const bool ended = stream->Stop();
    --m_stopping;
    if (!ended) Log(L"stream worker terminated");
    LogFrames(*stream);
}

void CPlayerControl::StopWorkers() {
    StopStream();
    std::unique_ptr<CBackgroundFetch> fetch = std::move(m_listFetch);
    ++m_listCookie;
    if (!fetch) return;
    ++m_stopping;
    const bool ended = fetch->Stop();
    --m_stopping;
    if (!ended) Log(L"channel list worker terminated");
}

bool CPlayerControl::OnControlMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    result = 0;
    if (msg == kListMessage) {
        if (wParam == m_listCookie && m_listFetch && m_listSource == ListSource::Waiting) OnListFetched();
        return true;
    }
    if (msg == kStreamMessage) {
        if (wParam == m_streamCookie && m_stream) OnStreamNews();
        return true;
    }
    return false;
}

void CPlayerControl::OnStreamNews() {
    const Phase phase = m_phase;
    const int level = BufferPercent();
    std::vector<StreamNote> notes;
    m_stream->Take(m_pending, notes);
    size_t bytes = 0;
    for (const FramePtr& frame : m_pending) bytes += frame->pixels.size() * sizeof(uint32_t);
    while (m_pending.size() > 1 && (m_pending.size() > kMaxPendingFrames || bytes > kMaxPendingBytes)) {
        bytes -= m_pending.front()->pixels.size() * sizeof(uint32_t);
        m_stream->Recycle(std::move(m_pending.front()));
        m_pending.pop_front();
        ++m_framesSkipped;
    }
    if (!m_pending.empty()) {
        m_videoWidth = m_pending.back()->width;
        m_videoHeight = m_pending.back()->height;
    }
    for (const StreamNote& note : notes) {
        switch (note.report) {
        case StreamReport::Connected:
            m_connected = true;
            if (m_phase == Phase::Connecting) m_phase = Phase::Buffering;
            // Frames of the last connection still wait: the new ones follow them.
            if (m_phase == Phase::Draining) m_phase = Phase::Playing;
            break;
        case StreamReport::Dropped:
            if (m_connected) RaiseTextEvent(kStatusEvent, kReconnectingMessage, 0, kPlayGroup);
            m_countWhenShown = true;
            m_connected = false;
            if (m_phase == Phase::Playing) m_phase = Phase::Draining;
            break;
        case StreamReport::Unreachable:
            // The worker is inside its message now and ends after it: the
            // switch happens once it has (it is joined there).
            RaiseTextEvent(kStatusEvent, kUnreachableMessage, 0, kRefusalGroup);
            m_connected = false;
            m_streamFinished = true;
            m_phase = Phase::Ended;
            SetControlTimer(kFallbackTimer, USER_TIMER_MINIMUM);
            break;
        case StreamReport::RegionRefused:
        case StreamReport::NotFound:
        case StreamReport::Ended: {
            m_countWhenShown = true;
            if (note.report == StreamReport::RegionRefused)
                RaiseTextEvent(kStatusEvent, kAreaMessage, 0, kRefusalGroup);
            else if (note.report == StreamReport::NotFound)
                RaiseTextEvent(kStatusEvent, kNotFoundMessage, 0, kPlayGroup);
            else
                RaiseTextEvent(kStatusEvent, kStreamErrorMessage + Utf8ToWide(note.detail), 0, kPlayGroup);
            // The worker has finished; the frames it left are shown first.
            m_connected = false;
            m_streamFinished = true;
            if (m_phase == Phase::Playing) m_phase = Phase::Draining;
            break;
        }
        }
    }
    Schedule();
    RedrawOnChange(phase, level);
}

// A waiting picture shows its phase and buffer level: it is painted again
// when they change (a playing one is painted frame by frame).
void CPlayerControl::RedrawOnChange(Phase phase, int level) {
    if (m_phase != phase || (m_phase != Phase::Playing && BufferPercent() != level)) Redraw();
}

// Decides when the next frame is due and sets the timer for it.
void CPlayerControl::Schedule() {
    if (m_source != Source::Live) return;
    const unsigned long long now = ::GetTickCount64();
    if (m_countWhenShown && m_pending.empty()) {
        // Every frame of the lost connection is on the screen by now.
        m_countWhenShown = false;
        if (m_stream) LogFrames(*m_stream);
    }
    if (m_streamFinished && m_pending.empty()) m_phase = Phase::Ended;
    if (m_phase == Phase::Buffering && m_countWhenShown) {
        // The connection went while the buffer filled: what came is shown
        // at its pace all the same, starting now.
        m_phase = Phase::Draining;
        m_delayMs = static_cast<long long>(now - m_pending.front()->arrivalMs);
    }
    if ((m_phase == Phase::Connecting || m_phase == Phase::Buffering) && m_pending.size() >= kStartFrames) {
        // The first waiting frame is due now; the others keep their spacing.
        m_phase = Phase::Playing;
        m_delayMs = static_cast<long long>(now - m_pending.front()->arrivalMs);
    }
    if (m_phase == Phase::Connecting || m_phase == Phase::Buffering || m_phase == Phase::Ended) {
        KillControlTimer(kPresentTimer);
        m_timerDue = 0;
        return;
    }
    if (m_pending.empty()) {
        KillControlTimer(kPresentTimer);
        m_timerDue = 0;
        // Every frame that came is shown: the buffer fills again (from the
        // next connection, after a drop) with the last frame on the screen.
        // (A finished stream has become Ended above.)
        m_phase = Phase::Buffering;
        return;
    }
    const unsigned long long due = m_pending.front()->arrivalMs + static_cast<unsigned long long>(m_delayMs);
    // Setting the timer again starts its wait anew: it is set only when the
    // frame is due before the time it is already set for.
    if (m_timerDue != 0 && m_timerDue <= std::max(due, now)) return;
    const UINT wait = due > now ? static_cast<UINT>(std::min<unsigned long long>(due - now, 1000)) : 0;
    const UINT period = std::max<UINT>(wait, USER_TIMER_MINIMUM);
    if (SetControlTimer(kPresentTimer, period)) m_timerDue = now + period;
}

// Frames lost are those dropped for want of room, by the worker or here.
void CPlayerControl::LogFrames(const CLiveStream& stream) const {
    Log(L"frames " + std::to_wstring(m_framesShown) + L" shown " + std::to_wstring(stream.FramesDecoded()) +
        L" decoded " + std::to_wstring(m_framesSkipped + stream.FramesDropped()) + L" lost " +
        std::to_wstring(stream.BadFrames()) + L" bad");
}

void CPlayerControl::OnControlTimer(UINT_PTR id) {
    KillControlTimer(id);
    if (id == kFallbackTimer) {
        if (m_source != Source::Live || !m_streamFinished) return;
        PlayTestCard(m_playId, true);  // stops the stream; a listed channel always plays
        return;
    }
    if (id != kPresentTimer) return;
    m_timerDue = 0;
    const Phase phase = m_phase;
    const int level = BufferPercent();
    PresentNext();
    Schedule();
    RedrawOnChange(phase, level);
}

// Shows the first waiting frame when it is due: one frame per turn, each
// painted before the next replaces it.
void CPlayerControl::PresentNext() {
    if (m_source != Source::Live || m_pending.empty()) return;
    if (m_phase != Phase::Playing && m_phase != Phase::Draining) return;
    const unsigned long long now = ::GetTickCount64();
    if (m_pending.front()->arrivalMs + static_cast<unsigned long long>(m_delayMs) > now) return;
    if (m_current && m_stream) m_stream->Recycle(std::move(m_current));
    m_current = std::move(m_pending.front());
    m_pending.pop_front();
    ++m_framesShown;
    RedrawNow();
    if (m_framesShown == 1) {
        RaiseTextEvent(kStatusEvent, kPlayMessage, 0, kPlayGroup);
    }
}

int CPlayerControl::BufferPercent() const {
    switch (m_source) {
    case Source::None:
        return 0;
    case Source::TestCard:
        return static_cast<int>(std::min<unsigned long long>(100, TestCardElapsed() * 100 / kTestCardBufferMs));
    case Source::Live:
        break;
    }
    const int level = static_cast<int>(std::min<size_t>(100, m_pending.size() * 100 / kStartFrames));
    switch (m_phase) {
    case Phase::Playing:
        return 100;
    case Phase::Buffering:
    case Phase::Draining:
        return level;
    default:
        return 0;
    }
}

bool CPlayerControl::TestCardSizeKnown() const {
    return m_source == Source::TestCard && m_channel.sizeKnowable && TestCardElapsed() >= kTestCardBufferMs;
}

int CPlayerControl::VideoSide(DISPID id) const {
    if (m_source == Source::TestCard) {
        if (!TestCardSizeKnown()) return 0;
        return id == kVideoHeight ? m_channel.height : m_channel.width;
    }
    if (m_source != Source::Live) return 0;
    return static_cast<int>(id == kVideoHeight ? m_videoHeight : m_videoWidth);
}

void CPlayerControl::OnEventRaised(const QueuedEvent& event, bool frozen) {
    std::wstring line = L"event " + std::to_wstring(event.id) + L" " +
                        (event.isText ? QuoteLogText(event.text) : std::to_wstring(event.number));
    if (frozen) line += L" frozen";
    Log(line);
}

void CPlayerControl::Paint(HDC dc, const RECT& rect) {
    if (m_source == Source::Live) {
        PaintLive(dc, rect);
        return;
    }
    if (m_source != Source::TestCard) {
        PaintIdleCard(dc, rect);
        return;
    }
    TestCardState state;
    state.playId = m_playId;
    state.bufferPercent = BufferPercent();
    if (TestCardSizeKnown()) {
        state.videoWidth = m_channel.width;
        state.videoHeight = m_channel.height;
    }
    // Frames count from the end of buffering, when the picture starts.
    const unsigned long long elapsed = TestCardElapsed();
    const unsigned long long shown = elapsed - std::min(elapsed, kTestCardBufferMs);
    state.frame = static_cast<unsigned long>(shown * kFramesPerSecond / 1000);
    ::GetLocalTime(&state.clock);
    state.volume = m_volume;
    state.muted = m_muted;
    state.framesPerSecond = kFramesPerSecond;
    PaintTestCard(dc, rect, state);
}

// The current frame, as large as fits with its shape kept, on black; a
// line of status over it while the picture waits for frames.
void CPlayerControl::PaintLive(HDC dc, const RECT& rect) {
    if (!m_current) {
        const wchar_t* detail = m_phase == Phase::Ended ? L"没有信号" : L"正在连接…";
        PaintPlaceholder(dc, rect, m_playId, detail);
        return;
    }
    const VideoFrame& frame = *m_current;
    const RECT picture = FitPicture(rect, frame.width, frame.height);
    // The bars beside the picture.
    const HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    const RECT bars[] = {{rect.left, rect.top, rect.right, picture.top},
                         {rect.left, picture.bottom, rect.right, rect.bottom},
                         {rect.left, picture.top, picture.left, picture.bottom},
                         {picture.right, picture.top, rect.right, picture.bottom}};
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) ::FillRect(dc, &bar, black);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(frame.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(frame.height);  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int width = picture.right - picture.left;
    const int height = picture.bottom - picture.top;
    if (width == static_cast<int>(frame.width) && height == static_cast<int>(frame.height)) {
        ::SetDIBitsToDevice(dc, picture.left, picture.top, frame.width, frame.height, 0, 0, 0, frame.height,
                            frame.pixels.data(), &info, DIB_RGB_COLORS);
    } else {
        // Shrinking averages the pixels; enlarging repeats them (cheap, and
        // blurring would not add detail).
        const bool shrinking = width < static_cast<int>(frame.width);
        const int oldMode = ::SetStretchBltMode(dc, shrinking ? HALFTONE : COLORONCOLOR);
        if (shrinking) ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchDIBits(dc, picture.left, picture.top, width, height, 0, 0, frame.width, frame.height,
                        frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        ::SetStretchBltMode(dc, oldMode);
    }
    if (m_phase == Phase::Buffering || m_phase == Phase::Draining || m_phase == Phase::Ended) {
        std::wstring text = m_phase == Phase::Ended ? L"信号中断" : L"正在重新连接…";
        if (m_phase != Phase::Ended) text += L" " + std::to_wstring(BufferPercent()) + L"%";
        RECT band{rect.left, rect.bottom - 22, rect.right, rect.bottom};
        ::FillRect(dc, &band, black);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(230, 230, 230));
        const HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &band,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
    }
}

}  // namespace

HRESULT CreateComponentObject(REFIID riid, void** ppv) noexcept { return CreateControl<CPlayerControl>(riid, ppv); }

void OnModuleUnload() noexcept {
    CControlWindow::UnregisterClass(kViewClass);
    CControlWindow::UnregisterClass(kFullScreenClass);
}

}  // namespace vexa::component
