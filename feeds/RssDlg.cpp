// The feed manager's schedule, its workers and the notice queue.
#include "feeds/RssDlg.h"

#include "feeds/FeedFetch.h"
#include "feeds/FeedKeys.h"
#include "feeds/FeedMessages.h"
#include "feeds/RssXml.h"
#include "framework/FileOps.h"
#include "framework/MessageBox.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "framework/Trace.h"
#include "framework/XmlGate.h"
#include "service/ServiceRules.h"
#include "service/TileListDlg.h"
#include "service/UpdateService.h"
#include "skin/SkinImage.h"

#include <algorithm>

namespace vexa {

namespace {

// Private messages: workers -> the window, all sent.
// lParam: the SYSTEMTIME of the server's Date header.
constexpr UINT WM_RSS_SERVER_DATE = WM_USER + 445;
// The subscription list has been read into the reader: build the schedule.
constexpr UINT WM_RSS_SCHEDULE = WM_USER + 446;
// wParam: position in the schedule; start its first download.
constexpr UINT WM_RSS_LAUNCH = WM_USER + 447;
// wParam: 1 when the download succeeded; lParam: the FeedJob. Counts a
// failure and arms the feed's timer again.
constexpr UINT WM_RSS_FEED_ENDED = WM_USER + 448;
// wParam: 1 to show the head notice, 0 when the queue was empty.
constexpr UINT WM_RSS_SHOW_NOTICE = WM_USER + 449;

constexpr UINT kSaveRecordPeriod = 300000;
constexpr UINT kQueueFirstTick = 100;
constexpr UINT kQueueIdleTick = 1000;
constexpr UINT kQueueNextTick = 100;
constexpr DWORD kFirstPassSpacing = 1000;
constexpr DWORD kWorkerStopWait = 1000;
constexpr size_t kMaxFeedUrl = 1023;

const wchar_t kFolderFailedText[] = L"\n 请确认文件路径输入是否正确及对此文件夹的操作权限！";
const wchar_t kFolderFailedCaption[] = L"文件夹创建失败！";

FeedTime ToFeedTime(const SYSTEMTIME& time) {
    CalendarTime calendar;
    calendar.year = time.wYear;
    calendar.month = time.wMonth;
    calendar.dayOfWeek = time.wDayOfWeek;
    calendar.day = time.wDay;
    calendar.hour = time.wHour;
    calendar.minute = time.wMinute;
    calendar.second = time.wSecond;
    return vexa::ToFeedTime(calendar);
}

std::string ReadXmlBytes(const std::wstring& path) { return ReadFileHead(path, kMaxXmlFileBytes + 1); }

}  // namespace

CRssDlg::CRssDlg(UINT templateId) : CDialog(templateId), m_strServer(DefaultContentHost()) {}

CRssDlg::~CRssDlg() {
    // The window normally goes with its parent; a reader destroyed on its
    // own still stops its workers first.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    Stop();
}

BOOL CRssDlg::OnInitDialog() { return FALSE; }

bool CRssDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

bool CRssDlg::Start(const std::wstring& programFolder) {
    AssertWindowThread(m_hWnd, "CRssDlg::Start");
    if (m_bStarted || m_bStopping || !m_hWnd) return false;
    m_strFolder = programFolder;
    if (!m_strFolder.empty() && m_strFolder.back() != L'\\' && m_strFolder.back() != L'/') m_strFolder += L'\\';

    if (!CreateFolderChain(m_strFolder + L"data\\")) {
        const std::wstring text = m_strFolder + kFolderFailedText;
        ShowMessage(nullptr, text.c_str(), kFolderFailedCaption, MB_OK);
        return false;
    }
    CreateFolderChain(m_strFolder + L"rss\\img\\");
    m_bStarted = true;

    m_strOpmlFile = m_strFolder + L"rss\\vexabox.opml";
    m_strOpmlUrl = MakeUrl(m_strServer, "/rss/vexabox.opml");
    m_opml.SetDefaultNodeNames();

    m_poped.LoadXmlBytes(ReadXmlBytes(m_strFolder + L"rss\\poped.xml"));
    SetWindowTimer(m_hWnd, kSaveRecordTimer, kSaveRecordPeriod);

    if (!m_startup.Start([this](CWorkerThread& self) { return RunStartup(self); }))
        Trace("feed reader: the start-up worker did not start");

    // Without its skin a notice is drawn without the skin's pieces.
    SIZE size{};
    if (LoadSkinImageFrom(m_strFolder + L"default.zss", SkinImage{L"popmsgskin.bmp", &m_bmpNotice, &size}))
        m_noticeSize = size;
    return true;
}

// --- start-up worker ---------------------------------------------------------------

DWORD CRssDlg::RunStartup(CWorkerThread& self) {
    const HWND window = m_hWnd;
    const ServerDateSink onDate = [window](const SYSTEMTIME& date) {
        SYSTEMTIME copy = date;
        ::SendMessageW(window, WM_RSS_SERVER_DATE, 0, reinterpret_cast<LPARAM>(&copy));
    };
    const OpmlFetch result = FetchOpml(m_fetch, m_strOpmlUrl, m_strOpmlFile, m_strLocalVersion, onDate);
    if (result == OpmlFetch::Failed || self.StopRequested()) return 0;
    // The list is read here and only read afterwards; the window builds the
    // schedule from it while this worker waits.
    if (!m_opml.LoadXmlBytes(ReadXmlBytes(m_strOpmlFile))) return 0;
    size_t count = static_cast<size_t>(::SendMessageW(window, WM_RSS_SCHEDULE, 0, 0));
    // The first downloads start a second apart.
    for (size_t i = 0; i < count; ++i) {
        if (self.WaitForStop(kFirstPassSpacing)) return 0;
        ::SendMessageW(window, WM_RSS_LAUNCH, i, 0);
    }
    return 0;
}

void CRssDlg::OnServerDate(const SYSTEMTIME& date) {
    // Only the first answer counts: every first pass compares against it.
    if (!m_bServerDatePending) return;
    m_serverDate = ToFeedTime(date);
    m_bServerDatePending = false;
    SetWindowTimer(m_hWnd, kNoticeQueueTimer, kQueueFirstTick);
}

void CRssDlg::OnScheduleReady() {
    const std::vector<OpmlOutline>& outlines = m_opml.Outlines();
    for (size_t position = 0; position < outlines.size(); ++position) {
        const OpmlOutline& outline = outlines[position];
        if (outline.xmlUrl.empty() || outline.refreshminute.empty()) continue;
        auto feed = std::make_unique<FeedTimer>();
        feed->timerId = FeedTimerId(position);
        // Scaled for tests; a minute is 60 000 ms in the program.
        const uint64_t period = static_cast<uint64_t>(RefreshPeriodMs(outline.refreshminute.c_str())) * m_minuteMs / 60000u;
        feed->period = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(period, 1), USER_TIMER_MAXIMUM));
        feed->url = outline.xmlUrl.substr(0, kMaxFeedUrl);
        m_schedule.push_back(std::move(feed));
    }
}

// --- downloads -----------------------------------------------------------------------

FeedTimer* CRssDlg::FindFeed(unsigned timerId) {
    for (const auto& feed : m_schedule)
        if (feed->timerId == timerId) return feed.get();
    return nullptr;
}

void CRssDlg::LaunchDownload(size_t index) {
    if (index >= m_schedule.size() || m_bStopping) return;
    FeedTimer& feed = *m_schedule[index];
    if (feed.worker && feed.worker->IsRunning()) return;  // one download per feed at a time
    auto job = std::make_unique<FeedJob>();
    job->owner = this;
    job->url = feed.url;
    job->file = m_strFolder + L"rss\\" + FeedFileName(feed.url);
    job->timerId = feed.timerId;
    job->period = feed.period;
    // The first handled copy of each feed compares against the moment the
    // list was first read from the server.
    if (feed.firstPass) feed.lastTime = m_serverDate;
    if (feed.worker) feed.worker->Join(kWorkerStopWait);
    feed.worker = std::make_unique<CWorkerThread>();
    // The job lives as long as the worker's body, which ends with it.
    std::shared_ptr<const FeedJob> shared(std::move(job));
    if (!feed.worker->Start([shared](CWorkerThread& self) { return RunFeed(self, *shared); }))
        Trace("feed reader: a feed worker did not start");
}

DWORD CRssDlg::RunFeed(CWorkerThread& self, const FeedJob& job) {
    CRssDlg& owner = *job.owner;
    const HWND window = owner.m_hWnd;
    const bool ok = DownloadFeedXml(owner.m_fetch, job.url, job.file);
    if (self.StopRequested()) return 1;
    const LPARAM param = reinterpret_cast<LPARAM>(&job);
    if (ok) ::SendMessageW(window, WM_RSS_FEED_READY, 0, param);
    // The next download starts one period after this one ended, whatever
    // its outcome.
    ::SendMessageW(window, WM_RSS_FEED_ENDED, ok ? 1 : 0, param);
    return ok ? 0 : 1;
}

void CRssDlg::OnFeedEnded(const FeedJob& job, bool succeeded) {
    FeedTimer* feed = FindFeed(job.timerId);
    if (!feed) return;
    if (!succeeded) ++feed->failures;
    SetWindowTimer(m_hWnd, job.timerId, job.period);
}

void CRssDlg::OnFeedReady(const FeedJob& job) {
    FeedTimer* feed = FindFeed(job.timerId);
    if (!feed) return;
    FeedTime mark = feed->lastTime;
    CRssXml reader;
    const bool loaded = reader.LoadXmlBytes(ReadXmlBytes(job.file));
    if (loaded) {
        const RssChannel& channel = reader.Channel();
        for (const RssItem& item : reader.Items()) {
            std::wstring key;
            bool shown = false;
            if (!item.title.empty() && !item.pubDate.empty()) {
                key = ItemKey(item.title, item.pubDate);
                if (key.empty()) continue;
                shown = m_poped.Contains(WideToAnsi(key));
            }
            ItemFacts facts;
            facts.shown = shown;
            facts.pubDateParses = !item.pubDate.empty() && ParseFeedTime(item.pubDate.c_str(), facts.pubTime);
            facts.endDateParses = !item.endDate.empty() && ParseFeedTime(item.endDate.c_str(), facts.endTime);
            if (!IsNewItem(facts, feed->firstPass, feed->lastTime)) continue;
            if (facts.pubTime >= mark) mark = facts.pubTime;

            NoticeItem notice;
            notice.channelTitle = channel.title;
            notice.title = item.title;
            notice.link = item.link;
            notice.description = item.description;
            notice.author = item.author;
            notice.displaytime = item.displaytime;
            notice.image = item.image;
            auto popup = std::make_unique<CPopMsgDlg>();
            if (!popup->Build(m_hWnd, key, m_opml.ClickCountIp(), m_strFolder, m_bmpNotice.get(), notice)) continue;
            std::lock_guard<std::mutex> hold(m_pendingLock);
            m_pending.push_back(std::move(popup));
        }
    }
    feed->lastTime = mark;
    feed->firstPass = false;
}

// --- the notice queue ----------------------------------------------------------------

DWORD CRssDlg::RunNoticeShow(CWorkerThread&) {
    std::wstring key;
    bool any = false;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        if (!m_pending.empty()) {
            any = true;
            key = m_pending.front()->Key();
        }
    }
    if (any && !key.empty()) m_poped.Add(WideToAnsi(key));
    ::SendMessageW(m_hWnd, WM_RSS_SHOW_NOTICE, any ? 1 : 0, 0);
    return 0;
}

void CRssDlg::OnShowNotice(bool any) {
    if (m_bStopping) return;
    CPopMsgDlg* head = nullptr;
    if (any) {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        if (!m_pending.empty()) head = m_pending.front().get();
    }
    if (!head) {
        SetWindowTimer(m_hWnd, kNoticeQueueTimer, kQueueIdleTick);
        return;
    }
    // The next tick comes from WM_POPMSG_CLOSED.
    head->Show();
}

void CRssDlg::OnNoticeClosed() {
    std::unique_ptr<CPopMsgDlg> closed;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        // Only the shown notice closes by itself; its window is gone by now.
        if (!m_pending.empty()) {
            const HWND head = m_pending.front()->GetHwnd();
            if (!head || !::IsWindow(head)) {
                closed = std::move(m_pending.front());
                m_pending.erase(m_pending.begin());
            }
        }
    }
    closed.reset();
    if (!m_bStopping) SetWindowTimer(m_hWnd, kNoticeQueueTimer, kQueueNextTick);
}

void CRssDlg::OnTimer(UINT_PTR id) {
    if (id == kSaveRecordTimer) SaveShownRecord();
    if (id == kNoticeQueueTimer) {
        KillWindowTimer(m_hWnd, kNoticeQueueTimer);
        m_noticeShow.Join(kWorkerStopWait);
        if (!m_noticeShow.Start([this](CWorkerThread& self) { return RunNoticeShow(self); }))
            SetWindowTimer(m_hWnd, kNoticeQueueTimer, kQueueIdleTick);
    }
    // Feeds that failed too often leave the schedule as the scan meets them.
    for (size_t i = 0; i < m_schedule.size();) {
        FeedTimer& feed = *m_schedule[i];
        if (feed.failures >= kMaxFailures) {
            KillWindowTimer(m_hWnd, feed.timerId);
            // Its worker has counted the last failure and armed the timer:
            // all that is left of it is its return.
            if (feed.worker) feed.worker->Join(kWorkerStopWait);
            m_schedule.erase(m_schedule.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (feed.timerId == id) {
            KillWindowTimer(m_hWnd, feed.timerId);
            LaunchDownload(i);
            break;
        }
        ++i;
    }
}

bool CRssDlg::SaveShownRecord() {
    if (m_strFolder.empty()) return false;
    std::string text;
    if (!m_poped.Print(text)) return false;  // nothing recorded: the old file stays
    // Written beside the record and moved over it, so the record is never
    // left half written.
    const std::wstring file = m_strFolder + L"rss\\poped.xml";
    const std::wstring staging = file + L".tmp";
    if (!WriteWholeFile(staging, text) || !ReplaceWithFile(staging, file)) {
        ::DeleteFileW(staging.c_str());
        return false;
    }
    return true;
}

// --- stop ------------------------------------------------------------------------------

void CRssDlg::Stop() {
    if (m_bStopping) return;
    m_bStopping = true;
    if (m_hWnd) KillWindowTimer(m_hWnd, kSaveRecordTimer);
    if (m_bStarted) SaveShownRecord();
    // Every download ends at once; the workers then only send, which the
    // waits below answer (the handlers do nothing while stopping).
    m_fetch.Cancel();
    m_startup.RequestStop();
    for (const auto& feed : m_schedule) {
        if (m_hWnd) KillWindowTimer(m_hWnd, feed->timerId);
        if (feed->worker) feed->worker->RequestStop();
    }
    for (const auto& feed : m_schedule)
        if (feed->worker) feed->worker->StopPumpingSent(kWorkerStopWait);
    m_startup.StopPumpingSent(kWorkerStopWait);
    m_noticeShow.StopPumpingSent(kWorkerStopWait);
    m_schedule.clear();
    std::vector<std::unique_ptr<CPopMsgDlg>> pending;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        pending.swap(m_pending);
    }
    pending.clear();  // each notice destroys its window
}

std::vector<CRssDlg::FeedState> CRssDlg::Schedule() const {
    std::vector<FeedState> states;
    for (const auto& feed : m_schedule)
        states.push_back(FeedState{feed->timerId, feed->period, feed->url, feed->failures, feed->firstPass,
                                   feed->lastTime});
    return states;
}

size_t CRssDlg::PendingCount() const {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    return m_pending.size();
}

CPopMsgDlg* CRssDlg::HeadNotice() const {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    return m_pending.empty() ? nullptr : m_pending.front().get();
}

bool CRssDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_TIMER:
        if (!m_bStopping) OnTimer(wParam);
        return false;
    case WM_RSS_SERVER_DATE:
        if (!m_bStopping && lParam) OnServerDate(*reinterpret_cast<const SYSTEMTIME*>(lParam));
        result = 0;
        return true;
    case WM_RSS_SCHEDULE:
        if (!m_bStopping) OnScheduleReady();
        result = m_bStopping ? 0 : static_cast<LRESULT>(m_schedule.size());
        return true;
    case WM_RSS_LAUNCH:
        LaunchDownload(static_cast<size_t>(wParam));
        result = 0;
        return true;
    case WM_RSS_FEED_READY:
        if (!m_bStopping && lParam) OnFeedReady(*reinterpret_cast<const FeedJob*>(lParam));
        result = 0;
        return true;
    case WM_RSS_FEED_ENDED:
        if (!m_bStopping && lParam) OnFeedEnded(*reinterpret_cast<const FeedJob*>(lParam), wParam != 0);
        result = 0;
        return true;
    case WM_RSS_SHOW_NOTICE:
        OnShowNotice(wParam != 0);
        result = 0;
        return true;
    case WM_POPMSG_CLOSED:
        OnNoticeClosed();
        result = 0;
        return true;
    case WM_DESTROY:
        Stop();
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
