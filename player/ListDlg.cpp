// The channel list window and its update thread.
#include "player/ListDlg.h"

#include "framework/FileBytes.h"
#include "framework/MemoryDC.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "player/ChannelRules.h"
#include "player/ChannelUpdate.h"
#include "skin/PlayerSkin.h"
#include "skin/SkinImage.h"

#include <windowsx.h>

#include <algorithm>

namespace vexa {

namespace {

// Update thread -> list, answered on the window thread: a picture download
// failed, may it be tried again (1) or not (0)?
constexpr UINT WM_LIST_ASKRETRY = WM_APP + 10;
// Update thread -> list: pictures have arrived in "data\".
constexpr UINT WM_LIST_PICTURES = WM_APP + 11;
// Update thread -> list (posted): a loaded package did not parse; the text
// waits in the list's error queue.
constexpr UINT WM_LIST_ERROR = WM_APP + 12;

// The pieces of "channelbar.bmp".
constexpr RECT kRowRect = {0, 46, 99, 89};
constexpr RECT kRowHotRect = {0, 1, 99, 44};
constexpr RECT kPlayingRect = {35, 90, 49, 103};

// How long a closing list waits for its update thread, answering its sends,
// before it gives up on it.
constexpr DWORD kUpdateStopMs = 5000;

// A field that is null becomes an empty wide string; any other field is converted from its UTF-8
// bytes.
std::wstring FieldText(const std::unique_ptr<char[]>& field) {
    return field ? Utf8ToWide(field.get()) : std::wstring();
}

}  // namespace

// Errors of a package load wait here until the window thread shows them:
// the update thread never waits on the window for them.
struct CListDlg::ErrorQueue {
    // Guards texts: the update thread appends through the error sink while the window thread takes
    // them all in WM_LIST_ERROR.
    std::mutex lock;
    std::vector<std::string> texts;
};

// The queue is allocated here, not in StartUpdate, so the raw pointer the error sink captures
// stays valid for as long as this object lives.
CListDlg::CListDlg() : CDialog(kTemplateId), m_strServer(ChannelServerHost()), m_errors(std::make_unique<ErrorQueue>()) {}

// A window still alive at this point is destroyed here, so its WM_DESTROY handling (OnDestroy,
// which stops the update thread) runs while every member is still whole.
CListDlg::~CListDlg() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// The new brush replaces the one held, and the whole client area is invalidated so the next erase
// fills with the new colour.
void CListDlg::SetBackgroundColor(COLORREF color) {
    m_background = color;
    m_backgroundBrush.reset(::CreateSolidBrush(color));
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Out of range gives null rather than failing.
CChannelBar* CListDlg::RowAt(size_t index) const { return index < m_rows.size() ? m_rows[index].get() : nullptr; }

// Rows are found by control id, not by position: a row whose Create failed is skipped in
// RebuildRows, so later ids no longer match their index in m_rows.
CChannelBar* CListDlg::RowById(int controlId) const {
    for (const auto& row : m_rows)
        if (row->GetHwnd() && ::GetDlgCtrlID(row->GetHwnd()) == controlId) return row.get();
    return nullptr;
}

// Without a window the structure comes back zeroed apart from cbSize and fMask.
SCROLLINFO CListDlg::ScrollState() const {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (m_hWnd) ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    return info;
}

std::wstring CListDlg::DefaultChatRoomUrl() const { return Utf8ToWide(m_xml.DefaultChatRoom()); }

BOOL CListDlg::OnInitDialog() {
    // With no folder set, the module's folder is used; the skin package "default.zss" and the data
    // folder are both looked up under it.
    if (m_strFolder.empty()) m_strFolder = GetModulePath();
    const std::wstring package = m_strFolder + L"default.zss";
    try {
        // A nonzero return from the loader is a failure; both bitmaps are required, and the player
        // quits without either.
        if (LoadPlayerSkinBitmapFrom(package, &m_bmpBar, L"channelbar.bmp") != 0 ||
            LoadPlayerSkinBitmapFrom(package, &m_bmpSkin, L"playerskin.bmp") != 0) {
            // The loader has told the user; the player cannot go on.
            ::PostQuitMessage(0);
            return FALSE;
        }
    } catch (...) {
        ShowMessage(nullptr, L"载入皮肤文件出错");
        ::PostQuitMessage(0);
        return FALSE;
    }
    WindowDC screen(nullptr);
    // Each rectangle's left, top, right and bottom are passed to CutSkinBitmap, which cuts that
    // piece of the bar bitmap against a screen-compatible DC.
    CutSkinBitmap(screen.get(), m_bmpRow, m_bmpBar.get(), kRowRect.left, kRowRect.top, kRowRect.right, kRowRect.bottom);
    CutSkinBitmap(screen.get(), m_bmpRowHot, m_bmpBar.get(), kRowHotRect.left, kRowHotRect.top, kRowHotRect.right,
                  kRowHotRect.bottom);
    CutSkinBitmap(screen.get(), m_bmpPlaying, m_bmpBar.get(), kPlayingRect.left, kPlayingRect.top,
                  kPlayingRect.right, kPlayingRect.bottom);
    // The brush is made here only when SetBackgroundColor was not called before the window
    // existed.
    if (!m_backgroundBrush) SetBackgroundColor(m_background);

    // A failure to make the data folder shows later as missing pictures.
    ::CreateDirectoryW((m_strFolder + kChannelDataFolder).c_str(), nullptr);
    // The name table is reset before the update thread starts, because Parse compares element
    // names against it.
    m_xml.SetNames();
    StartUpdate();
    // Returning FALSE from dialog initialisation tells the system not to set the default focus.
    return FALSE;
}

// --- rows ----------------------------------------------------------------------------

bool CListDlg::LoadLocalChannels() {
    std::vector<unsigned char> package;
    std::string text;
    const std::wstring path = m_strFolder + kChannelDataFolder + kChannelPackageFile;
    // The file read is capped at the package limit, and both reading the file and finding its
    // channel entry must succeed before any parse.
    if (!ReadFileBytes(path, package, kMaxChannelPackageBytes) || !ReadChannelFile(package, text)) return false;
    // On failure Parse leaves the list empty, so the caller sees a count of zero.
    return m_xml.Parse(text.c_str());
}

void CListDlg::RebuildRows() {
    FocusWindow(m_hWnd);
    // The new rows start at the top, so any earlier scroll position is dropped.
    m_nScrollPos = 0;
    m_rows.clear();

    // The channels' texts are copied out under the lock; the rows (windows,
    // pictures read from disk) are made after it, so the update thread never
    // waits for them.
    struct RowTexts {
        std::wstring imageurl, id, playid, name, listurl, chatroomurl;
    };
    std::vector<RowTexts> channels;
    {
        std::lock_guard<std::mutex> hold(m_channelsLock);
        // Parse failures here are silent: the list just stays empty.
        if (m_xml.Count() == 0 && !LoadLocalChannels()) return;
        for (size_t i = 0; i < m_xml.Count(); ++i) {
            const ChannelItem* item = m_xml.ItemAt(i);
            if (!item) continue;
            channels.push_back({FieldText(item->imageurl), FieldText(item->id), FieldText(item->playid),
                                FieldText(item->name), FieldText(item->listurl), FieldText(item->chatroomurl)});
        }
    }

    // This is the scroll range: for example, 12 channels of kRowHeight each give a range of 12 ×
    // kRowHeight.
    const int rowsHeight = static_cast<int>(channels.size()) * kRowHeight;
    // Only range and position are set here (0..rowsHeight, position 0); the page stays as OnSize
    // last set it.
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL, 0, rowsHeight, 0, 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);

    const ChannelBarLooks looks{m_bmpRow.get(), m_bmpRowHot.get(), m_bmpPlaying.get(), m_bmpBar.get()};
    for (size_t i = 0; i < channels.size(); ++i) {
        const RowTexts& channel = channels[i];
        auto row = std::make_unique<CChannelBar>();
        // The control id is the channel's index. A row that fails to create is skipped, which
        // leaves a gap in the ids and a hole in the layout.
        if (!row->Create(m_hWnd, static_cast<int>(i), looks)) continue;
        row->SetProgramFolder(m_strFolder);
        row->SetImageUrl(channel.imageurl);
        row->SetId(channel.id);
        row->SetPlayId(channel.playid);
        row->SetName(channel.name);
        row->SetListUrl(channel.listurl);
        row->SetChatRoomUrl(channel.chatroomurl);
        // The tooltip is created after the texts are set, so it can use them.
        row->CreateToolTip();
        ::SetWindowPos(row->GetHwnd(), nullptr, 0, static_cast<int>(i) * kRowHeight, CChannelBar::kWidth,
                       CChannelBar::kHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_rows.push_back(std::move(row));
    }
}

void CListDlg::ReloadPictures() {
    for (const auto& row : m_rows)
        if (row->NeedsPicture()) row->ReloadPicture();
}

// An action of 1 makes the sender the playing row and resets the play state of the others; any
// other action only moves the selection. The chosen id or url is stored before the synchronous
// send so the receiver can read it.
void CListDlg::OnRowAction(WPARAM action, int controlId) {
    CChannelBar* sender = RowById(controlId);
    if (!sender) return;
    if (action == 1) {
        for (const auto& row : m_rows) {
            if (row.get() == sender) continue;
            row->SetSelected(false);
            if (row->IsAvailable()) {
                row->ShowPlayButton(true);
                row->SetPlaying(false);
            }
            row->Repaint();
        }
        sender->ShowPlayButton(false);
        sender->SetPlaying(true);
        sender->Repaint();
        m_strPlayId = sender->PlayId();
        if (m_hPlayer) ::SendMessageW(m_hPlayer, WM_USER + 26, 0, 0);
    } else {
        for (const auto& row : m_rows) {
            if (row.get() == sender || !row->IsSelected()) continue;
            row->SetSelected(false);
            row->Repaint();
        }
        sender->SetSelected(true);
        sender->Repaint();
        m_strListUrl = sender->ListUrl();
        if (m_hPanel) ::SendMessageW(m_hPanel, WM_PANEL_SHOWLIST, 0, 0);
    }
}

// When `on` is false the panel is told to close the chat (wParam 0) and only the sender's button
// is unlatched.
void CListDlg::OnRowChat(bool on, int controlId) {
    CChannelBar* sender = RowById(controlId);
    if (!sender) return;
    if (!on) {
        if (m_hPanel) ::SendMessageW(m_hPanel, WM_PANEL_CHAT, 0, 0);
        sender->ChatButton().SetLatched(false);
        return;
    }
    m_strChatRoomUrl = sender->ChatRoomUrl();
    sender->ChatButton().SetLatched(true);
    if (m_hPanel) ::SendMessageW(m_hPanel, WM_PANEL_CHAT, 1, 0);
    // One chat room at a time.
    for (const auto& row : m_rows) {
        if (row.get() == sender) continue;
        row->ChatButton().SetLatched(false);
        if (row->IsChatOn()) {
            row->SetChatOn(false);
            row->Repaint();
        }
    }
}

// --- availability ----------------------------------------------------------------------

void CListDlg::StartAvailabilityCheck(IChannelStates* states) {
    // Without a window the states are only stored: neither the first check nor the timer runs.
    m_pStates = states;
    if (!m_hWnd) return;
    CheckAvailability();
    SetWindowTimer(m_hWnd, kTimerAvailability, kAvailabilityMs);
}

void CListDlg::CheckAvailability() {
    if (!m_pStates) return;
    for (const auto& row : m_rows) {
        // An empty state text counts as unavailable; in that case the play button is hidden and
        // the number is left as it was.
        const std::wstring state = m_pStates->ChannelState(row->PlayId());
        if (!state.empty()) {
            row->SetAvailable(true);
            // The row that is already playing never gets its play button back.
            if (!row->IsPlaying()) row->ShowPlayButton(true);
            row->SetNumber(m_pStates->ChannelNumber(row->PlayId()));
        } else {
            row->SetAvailable(false);
            row->ShowPlayButton(false);
        }
        row->Repaint();
    }
}

// --- scrolling --------------------------------------------------------------------------

void CListDlg::OnSize(int height) {
    // A negative height counts as 0. RunUpdate sends WM_SIZE with lParam 0, so the page becomes 0
    // and the whole height of the rows scrolls.
    m_nPage = std::max(0, height);
    const int rowsHeight = static_cast<int>(m_rows.size()) * kRowHeight;
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, rowsHeight,
                    static_cast<UINT>(m_nPage), 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    ScrollTo(0);
}

// Example: a rows height of 500 with a page of 200 gives end 300; at position 250, downLeft is 50
// and upLeft is 250.
void CListDlg::OnVScroll(int code) {
    const int rowsHeight = static_cast<int>(m_rows.size()) * kRowHeight;
    const int end = std::max(0, rowsHeight - m_nPage);
    const int downLeft = std::max(0, end - m_nScrollPos);
    const int upLeft = m_nScrollPos;
    int position = m_nScrollPos;
    switch (code) {
    case SB_LINEDOWN: position += ChannelListLineStep(rowsHeight, m_nPage, downLeft); break;
    case SB_LINEUP: position -= ChannelListLineStep(rowsHeight, m_nPage, upLeft); break;
    case SB_PAGEDOWN: position += ChannelListPageStep(rowsHeight, m_nPage, downLeft); break;
    case SB_PAGEUP: position -= ChannelListPageStep(rowsHeight, m_nPage, upLeft); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(m_hWnd, SB_VERT, &info);
        // A dragged thumb reports its position in nTrackPos, not in nPos.
        position = info.nTrackPos;
        break;
    }
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = end; break;
    // Other codes, such as SB_ENDSCROLL, leave the position unchanged.
    default: return;
    }
    // Whatever step was taken, the position is kept within 0..end.
    ScrollTo(std::clamp(position, 0, end));
}

void CListDlg::ScrollTo(int position) {
    m_nScrollPos = position;
    SCROLLINFO info{sizeof(info), SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, position, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // Row i is moved to y = i × kRowHeight − position; for example, with a position of 100, row 3
    // sits 100 pixels above its unscrolled place.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (HWND row = m_rows[i]->GetHwnd())
            ::SetWindowPos(row, nullptr, 0, static_cast<int>(i) * kRowHeight - position, 0, 0,
                           SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Painting consists of filling the client area with the background brush; the rows paint
// themselves.
void CListDlg::Paint(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, m_backgroundBrush.get());
}

// --- the update thread --------------------------------------------------------------------

void CListDlg::StartUpdate() {
    // The updater shares m_xml and m_channelsLock with the window thread, and every read of the
    // list on either thread holds that lock.
    m_updater = std::make_unique<CChannelUpdate>(m_strServer, m_strFolder + kChannelDataFolder, m_xml,
                                                 m_channelsLock);
    // The sink captures the queue pointer and the window handle rather than this, and it posts
    // rather than sends, so appending an error never waits on the window thread.
    ErrorQueue* errors = m_errors.get();
    const HWND list = m_hWnd;
    m_updater->SetErrorSink([errors, list](const std::string& text) {
        {
            std::lock_guard<std::mutex> hold(errors->lock);
            errors->texts.push_back(text);
        }
        ::PostMessageW(list, WM_LIST_ERROR, 0, 0);
    });
    // The worker runs RunUpdate; OnDestroy is what asks it to stop and joins it.
    m_update.Start([this](CWorkerThread& self) { return RunUpdate(self); });
}

DWORD CListDlg::RunUpdate(CWorkerThread& self) {
    // The local package as it stands, at once.
    ::SendMessageW(m_hWnd, WM_CHANNEL_REBUILD, 0, 0);
    if (self.StopRequested()) return 0;
    const std::wstring package = m_updater->LocalPackagePath();
    // The new package is loaded and the rows rebuilt only when CheckAndUpdate reports a download.
    if (m_updater->CheckAndUpdate(package) == CChannelUpdate::kDownloaded && !self.StopRequested()) {
        m_updater->LoadPackage(package);
        if (self.StopRequested()) return 0;
        ::SendMessageW(m_hWnd, WM_CHANNEL_REBUILD, 0, 0);
    }
    if (self.StopRequested()) return 0;
    // The page goes to 0, so the list's whole height scrolls.
    ::SendMessageW(m_hWnd, WM_SIZE, 0, 0);
    FetchMissingPictures(self);
    return 0;
}

void CListDlg::FetchMissingPictures(CWorkerThread& self) {
    // The urls are copied under the lock and the downloads happen outside it, so the window thread
    // is never blocked on the network.
    std::vector<std::string> urls;
    {
        std::lock_guard<std::mutex> hold(m_channelsLock);
        for (size_t i = 0; i < m_xml.Count(); ++i)
            if (const ChannelItem* item = m_xml.ItemAt(i); item && item->imageurl) urls.emplace_back(item->imageurl.get());
    }
    bool fetched = false;
    for (const std::string& url : urls) {
        if (self.StopRequested()) return;
        const std::wstring file = m_updater->PictureFile(url);
        // A url with no local file name, or whose file already exists, is not downloaded.
        if (file.empty() || ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        for (;;) {
            if (m_updater->FetchPicture(url)) {
                fetched = true;
                break;
            }
            // The retry loop ends when a stop is requested or the window answers 0 to the retry
            // question.
            if (self.StopRequested() || !::SendMessageW(m_hWnd, WM_LIST_ASKRETRY, 0, 0)) break;
        }
    }
    // A single notice is sent after all the downloads, and only if at least one picture arrived.
    if (fetched && !self.StopRequested()) ::SendMessageW(m_hWnd, WM_LIST_PICTURES, 0, 0);
}

bool CListDlg::AskPictureRetry() {
    // A dead server is not asked about forever.
    if (m_bClosing || m_nPictureQuestions >= kMaxPictureQuestions) return false;
    ++m_nPictureQuestions;
    return ShowMessage(m_hWnd, L"图片没下载成功，是否重试！", L"提示", MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY;
}

void CListDlg::OnDestroy() {
    // The flag keeps sent rebuilds, picture reloads, error boxes and size changes from running
    // during teardown.
    m_bClosing = true;
    KillWindowTimer(m_hWnd, kTimerAvailability);
    m_pStates = nullptr;
    // The stop first: a download failing because of the cancel must find
    // the thread already asked to end.
    m_update.RequestStop();
    if (m_updater) m_updater->Cancel();
    // The join waits up to kUpdateStopMs while still answering the thread's sent messages.
    if (!m_update.JoinPumpingSent(kUpdateStopMs)) {
        // The last resort. Holding the channel list, the thread cannot be
        // inside it when it is given up on.
        std::lock_guard<std::mutex> hold(m_channelsLock);
        // The thread is stopped only while this thread holds the list lock, so it cannot be
        // stopped inside a list access.
        m_update.Stop(0);
    }
    // The rows are cleared only after the thread has ended or been given up on.
    m_rows.clear();
}

bool CListDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_CHANNEL_REBUILD:
        if (!m_bClosing) RebuildRows();
        result = 0;
        return true;
    case WM_CHANNEL_ROWACTION:
        OnRowAction(wParam, static_cast<int>(lParam));
        result = 0;
        return true;
    case WM_CHANNEL_ROWCHAT:
        OnRowChat(wParam != 0, static_cast<int>(lParam));
        result = 0;
        return true;
    case WM_LIST_ASKRETRY:
        // The update thread reads 1 as "try again" and 0 as "stop asking".
        result = AskPictureRetry() ? 1 : 0;
        return true;
    case WM_LIST_PICTURES:
        if (!m_bClosing) ReloadPictures();
        result = 0;
        return true;
    case WM_LIST_ERROR: {
        std::vector<std::string> texts;
        {
            std::lock_guard<std::mutex> hold(m_errors->lock);
            // The swap takes every queued text and empties the queue under the lock; the boxes are
            // then shown outside the lock, so the sink never waits on them.
            texts.swap(m_errors->texts);
        }
        for (const std::string& text : texts)
            if (!m_bClosing) ShowMessage(nullptr, Utf8ToWide(text).c_str());
        result = 0;
        return true;
    }
    case WM_SIZE:
        if (!m_bClosing) OnSize(HIWORD(lParam));
        // Returning false lets the default handling of WM_SIZE run as well.
        return false;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        result = 0;
        return true;
    case WM_MOUSEWHEEL:
        // Each wheel message moves one line, whatever the size of the delta.
        OnVScroll(GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? SB_LINEDOWN : SB_LINEUP);
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam == kTimerAvailability) CheckAvailability();
        result = 0;
        return true;
    case WM_ERASEBKGND:
        Paint(reinterpret_cast<HDC>(wParam));
        // A result of 1 reports that the background has been erased.
        result = 1;
        return true;
    case WM_CTLCOLORDLG:
        // The dialog's own background is drawn with the list's brush.
        result = reinterpret_cast<LRESULT>(m_backgroundBrush.get());
        return true;
    case WM_DESTROY:
        OnDestroy();
        // Returning false lets the default destroy handling continue after OnDestroy.
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
