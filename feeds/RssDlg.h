// The feed manager: a hidden dialog that fetches the subscription list once
// per run, refreshes each feed on its own period, turns new items into
// notices and shows them one at a time, and keeps the record of notices
// already shown. Every window call, timer and schedule change happens on its
// window's thread; the workers download and hand their results over with
// sent messages.
#pragma once

#include "feeds/FeedRules.h"
#include "feeds/OpmlXml.h"
#include "feeds/PopedXml.h"
#include "feeds/PopMsgDlg.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/WorkerThread.h"
#include "service/HttpFetch.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

class CRssDlg;

// One scheduled feed.
struct FeedTimer {
    int failures = 0;  // failed downloads; never reset
    unsigned timerId = 0;
    uint32_t period = 0;  // milliseconds
    std::string url;      // UTF-8, at most 1023 bytes
    std::unique_ptr<CWorkerThread> worker;
    bool firstPass = true;
    FeedTime lastTime = 0;  // newest publication time already queued
};

// One download, owned by the worker that runs it.
struct FeedJob {
    CRssDlg* owner = nullptr;
    std::string url;     // UTF-8, as the list has it
    std::wstring file;   // where the feed is kept
    unsigned timerId = 0;
    uint32_t period = 0;
};

class CRssDlg : public CDialog {
public:
    // A feed leaves the schedule after this many failed downloads.
    static constexpr int kMaxFailures = 3;

    explicit CRssDlg(UINT templateId);
    ~CRssDlg() override;

    // Starts the reader for `programFolder` (ending in a backslash): folders,
    // the shown record, its save timer, the start-up worker and the notice
    // skin. False when the reader stays off for this run. Window thread only,
    // once the window exists.
    bool Start(const std::wstring& programFolder);

    // The content server (host[:port]); the built-in one unless set before
    // Start.
    void SetServerAddress(const std::string& address) { m_strServer = address; }
    // How long a refresh minute lasts; a minute unless set before Start.
    void SetMinuteLength(uint32_t ms) { m_minuteMs = ms; }

    // For the window thread (and tests): a copy of the schedule's state.
    struct FeedState {
        unsigned timerId;
        uint32_t period;
        std::string url;
        int failures;
        bool firstPass;
        FeedTime lastTime;
    };
    std::vector<FeedState> Schedule() const;
    size_t PendingCount() const;
    // The head notice while one is up or queued; null otherwise.
    CPopMsgDlg* HeadNotice() const;
    FeedTime ServerDate() const { return m_serverDate; }
    bool ServerDateKnown() const { return !m_bServerDatePending; }
    CPopedXml& ShownRecord() { return m_poped; }
    const COpmlXml& SubscriptionList() const { return m_opml; }

protected:
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG& msg) override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    DWORD RunStartup(CWorkerThread& self);
    static DWORD RunFeed(CWorkerThread& self, const FeedJob& job);
    DWORD RunNoticeShow(CWorkerThread& self);

    void OnTimer(UINT_PTR id);
    void OnServerDate(const SYSTEMTIME& date);
    void OnScheduleReady();
    void LaunchDownload(size_t index);
    void OnFeedReady(const FeedJob& job);
    void OnFeedEnded(const FeedJob& job, bool succeeded);
    void OnShowNotice(bool any);
    void OnNoticeClosed();
    void Stop();
    bool SaveShownRecord();
    FeedTimer* FindFeed(unsigned timerId);

    std::wstring m_strFolder;
    std::wstring m_strOpmlFile;
    std::string m_strOpmlUrl;
    std::string m_strServer;
    std::string m_strLocalVersion;
    uint32_t m_minuteMs = 60000;
    bool m_bStarted = false;
    bool m_bStopping = false;

    COpmlXml m_opml;
    std::vector<std::unique_ptr<FeedTimer>> m_schedule;
    FeedTime m_serverDate = 0;
    bool m_bServerDatePending = true;

    UniqueBitmap m_bmpNotice;
    SIZE m_noticeSize{};

    mutable std::mutex m_pendingLock;
    std::vector<std::unique_ptr<CPopMsgDlg>> m_pending;

    CPopedXml m_poped;
    // Every download of the reader; cancelled as a whole at stop.
    CFetchControl m_fetch;
    CWorkerThread m_startup;
    CWorkerThread m_noticeShow;
};

}  // namespace vexa
