// The player window.
#include "player/PlayerDlg.h"

#include "framework/MemoryDC.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/ThreadAffinity.h"
#include "player/resource.h"
#include "skin/PlayerSkin.h"
#include "skin/SkinImage.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace vexa {

namespace {

// The two hosted controls' classes.
constexpr CLSID kZepPlayerClass = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
constexpr CLSID kFlashClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Dispatch ids of the player control and the Flash control.
constexpr DISPID kDispPlay = 12;
constexpr DISPID kDispStop = 13;
constexpr DISPID kDispVolume = 14;
constexpr DISPID kDispMute = 15;
constexpr DISPID kDispVideoHeight = 17;
constexpr DISPID kDispVideoWidth = 18;
constexpr DISPID kDispSetFullScreen = 19;
constexpr DISPID kDispIsFullScreen = 20;
constexpr DISPID kDispPrepare = 27;
constexpr DISPID kDispChannelState = 25;
constexpr DISPID kDispChannelNumber = 26;
constexpr DISPID kDispBuffer = 7;
constexpr DISPID kDispStatusEvent = 1;
constexpr DISPID kDispLoadMovie = 142;

// Timers of the window.
constexpr UINT_PTR kTimerCreatePanel = 1;
constexpr UINT_PTR kTimerPlacePanel = CChannelPanel::kPlayerTimerPlace;
constexpr UINT_PTR kTimerFitVideo = 3;
constexpr UINT_PTR kTimerVideoClick = 6;
constexpr UINT kPanelMs = 10;
constexpr UINT kVideoClickMs = 400;
// The visible part of the panel starts this far above the window's bottom.
constexpr int kPanelRise = 55;
// When the panel is made, its top stands this far above the window's
// bottom, plus its height.
constexpr int kPanelFirstRise = 44;
constexpr UINT_PTR kTimerShowPlayer = 4;
constexpr UINT_PTR kTimerBuffer = 5;
constexpr UINT kFitVideoMs = 200;
constexpr UINT kShowPlayerMs = 5000;
constexpr UINT kBufferMs = 500;

// A region refusal of the control, shown once the control's event call has
// returned (a modal box inside the control's own call would re-enter it).
constexpr UINT WM_PLAYER_AREA = WM_APP + 1;

constexpr int kTitleBand = 26;
constexpr int kVolumeShownAbove = 300;

// Skin pictures of the slider and the buffer indicator.
constexpr RECT kVolumeTrack = {115, 150, 115 + 79, 150 + 12};
constexpr RECT kVolumeThumb = {195, 150, 195 + 9, 150 + 13};
constexpr RECT kVolumeFilled = {210, 150, 210 + 79, 150 + 13};
constexpr RECT kVolumeFilledThumb = {287, 150, 287 + 9, 150 + 13};
constexpr RECT kBufferEmpty = {164, 84, 164 + 28, 84 + 15};
constexpr RECT kBufferFull = {164, 100, 164 + 28, 100 + 15};

struct ButtonSpec {
    int id;
    const wchar_t* tip;
    int width;
    int height;
    POINT normal;
    POINT hover;
    POINT pressed;
};

constexpr ButtonSpec kButtons[] = {
    {IDC_BTN_MINIMIZE, L"最小化", 18, 18, {471, 5}, {115, 33}, {226, 33}},
    {IDC_BTN_TOPMOST, L"前端显示", 18, 18, {498, 5}, {140, 33}, {251, 33}},
    {IDC_BTN_MAXIMIZE, L"最大化", 18, 18, {522, 5}, {165, 33}, {276, 33}},
    {IDC_BTN_CLOSE, L"关闭", 18, 18, {547, 5}, {190, 33}, {301, 33}},
    {IDC_BTN_PLAY, L"播放", 34, 34, {11, 136}, {20, 78}, {20, 33}},
    {IDC_BTN_STOP, L"停止", 21, 21, {57, 144}, {66, 86}, {66, 41}},
    {IDC_BTN_MUTE, L"静音", 21, 21, {81, 144}, {90, 86}, {90, 41}},
    {IDC_BTN_FULLSCREEN, L"全屏", 21, 21, {485, 144}, {476, 86}, {476, 41}},
    {IDC_BTN_MINIMODE, L"迷你模式", 21, 21, {539, 144}, {530, 86}, {530, 41}},
};

const ButtonSpec& SpecOf(int id) {
    for (const ButtonSpec& spec : kButtons)
        if (spec.id == id) return spec;
    return kButtons[0];
}

size_t IndexOf(int id) {
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].id == id) return i;
    return 0;
}

// Where a button stands in a window of `w` x `h`.
POINT ButtonPlace(int id, int w, int h) {
    switch (id) {
    case IDC_BTN_MINIMIZE: return POINT{w - 111, 5};
    case IDC_BTN_TOPMOST: return POINT{w - 83, 5};
    case IDC_BTN_MAXIMIZE: return POINT{w - 58, 5};
    case IDC_BTN_CLOSE: return POINT{w - 32, 5};
    case IDC_BTN_PLAY: return POINT{10, h - 38};
    case IDC_BTN_STOP: return POINT{56, h - 30};
    case IDC_BTN_MUTE: return POINT{81, h - 30};
    case IDC_BTN_FULLSCREEN: return POINT{w - 70, h - 30};
    case IDC_BTN_MINIMODE: return POINT{w - 42, h - 30};
    default: return POINT{0, 0};
    }
}

struct FramePiece {
    RECT source;
    RECT target;
};

// The frame of a w x h window in painting order: title bar, side borders,
// the band under the video, the control bar, and the two bottom corners
// last (the border pieces' last rows are the band's first).
std::vector<FramePiece> FramePieces(int w, int h) {
    return {
        {{0, 0, 150, 26}, {0, 0, 150, 26}},
        {{150, 0, 430, 26}, {150, 0, w - 150, 26}},
        {{430, 0, 580, 26}, {w - 150, 0, w, 26}},
        {{0, 25, 8, 75}, {0, 25, 8, 75}},
        {{0, 75, 8, 115}, {0, 75, 8, h - 98}},
        {{0, 80, 8, 178}, {0, h - 98, 8, h}},
        {{572, 25, 580, 75}, {w - 8, 25, w, 75}},
        {{572, 75, 580, 115}, {w - 8, 75, w, h - 98}},
        {{572, 80, 580, 178}, {w - 8, h - 98, w, h}},
        {{0, 176, 150, 186}, {0, h - 54, 150, h - 44}},
        {{150, 176, 250, 186}, {150, h - 54, w - 8, h - 44}},
        {{8, 131, 103, 175}, {8, h - 44, 103, h}},
        {{390, 131, 400, 175}, {103, h - 44, w - 8, h}},
        {{0, 173, 8, 175}, {0, h - 2, 8, h}},
        {{572, 173, 580, 175}, {w - 8, h - 2, w, h}},
    };
}

RECT ToRect(const PlayerRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
PlayerRect ToPlayerRect(const RECT& r) { return PlayerRect{r.left, r.top, r.right, r.bottom}; }

UniqueBitmap Cut(HBITMAP skin, const RECT& rect) {
    UniqueBitmap piece;
    WindowDC screen(nullptr);
    if (skin) CutSkinBitmap(screen.get(), piece, skin, rect.left, rect.top, rect.right, rect.bottom);
    return piece;
}

}  // namespace

// --- power settings -----------------------------------------------------------------

namespace {
constexpr UINT kPowerQueries[3] = {SPI_GETLOWPOWERTIMEOUT, SPI_GETPOWEROFFTIMEOUT, SPI_GETSCREENSAVETIMEOUT};
constexpr UINT kPowerSets[3] = {SPI_SETLOWPOWERTIMEOUT, SPI_SETPOWEROFFTIMEOUT, SPI_SETSCREENSAVETIMEOUT};
}  // namespace

void CPowerSettings::SwitchOff() {
    if (m_bSaved) return;
    for (size_t i = 0; i < 3; ++i) {
        UINT value = 0;
        ::SystemParametersInfoW(kPowerQueries[i], 0, &value, 0);
        m_saved[i] = value;
    }
    m_bSaved = true;
    // No SPIF_UPDATEINIFILE: the change lasts for this session only, so a
    // player that never gets to write the values back leaves the user's
    // profile as it was.
    for (size_t i = 0; i < 3; ++i) ::SystemParametersInfoW(kPowerSets[i], 0, nullptr, 0);
}

void CPowerSettings::Restore() {
    if (!m_bSaved) return;
    m_bSaved = false;
    for (size_t i = 0; i < 3; ++i) ::SystemParametersInfoW(kPowerSets[i], m_saved[i], nullptr, 0);
}

// --- control wrappers -------------------------------------------------------------

bool CZepPlayer::Play(const std::wstring& playId) {
    CVariant result;
    if (FAILED(Invoke(kDispPlay, {CVariant(playId.c_str())}, &result))) return false;
    return result.AsBool();
}
void CZepPlayer::Stop() { Invoke(kDispStop); }
void CZepPlayer::SetVolume(long volume) { Invoke(kDispVolume, {CVariant(volume)}); }
void CZepPlayer::SetMute(bool mute) { Invoke(kDispMute, {CVariant(static_cast<long>(mute ? 1 : 0))}); }
short CZepPlayer::VideoHeight() {
    CVariant result;
    return SUCCEEDED(Invoke(kDispVideoHeight, {}, &result)) ? static_cast<short>(result.AsLong()) : 0;
}
short CZepPlayer::VideoWidth() {
    CVariant result;
    return SUCCEEDED(Invoke(kDispVideoWidth, {}, &result)) ? static_cast<short>(result.AsLong()) : 0;
}
void CZepPlayer::SetFullScreen(bool on) { Invoke(kDispSetFullScreen, {CVariant(static_cast<long>(on ? 1 : 0))}); }
bool CZepPlayer::IsFullScreen() {
    CVariant result;
    return SUCCEEDED(Invoke(kDispIsFullScreen, {}, &result)) && result.AsBool();
}
std::wstring CZepPlayer::ChannelState(const std::wstring& playId) {
    CVariant result;
    return SUCCEEDED(Invoke(kDispChannelState, {CVariant(playId.c_str())}, &result)) ? result.AsString()
                                                                                     : std::wstring();
}
long CZepPlayer::ChannelNumber(const std::wstring& playId) {
    CVariant result;
    return SUCCEEDED(Invoke(kDispChannelNumber, {CVariant(playId.c_str())}, &result)) ? result.AsLong() : 0;
}
void CZepPlayer::PrepareToPlay() {
    CVariant ignored;
    Invoke(kDispPrepare, {}, &ignored);
}
short CZepPlayer::BufferProgress() {
    CVariant result;
    return SUCCEEDED(GetProperty(kDispBuffer, result)) ? static_cast<short>(result.AsLong()) : 0;
}

void CShockwaveFlash::LoadMovie(long layer, const std::wstring& url) {
    if (IsCreated()) Invoke(kDispLoadMovie, {CVariant(layer), CVariant(url.c_str())});
}

// --- the window ---------------------------------------------------------------------

CPlayerDlg::CPlayerDlg() : CDialog(IDD_VEXAPLAYER_DIALOG), m_strCommandLine(::GetCommandLineW()) {
    m_icon.reset(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                 IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
}

CPlayerDlg::~CPlayerDlg() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

CSkinButton& CPlayerDlg::Button(int id) { return m_buttons[IndexOf(id)]; }

std::wstring CPlayerDlg::TitleText() const {
    RECT rc{};
    if (m_hWnd) ::GetWindowRect(m_hWnd, &rc);
    return PlayerTitle(rc.right - rc.left);
}

BOOL CPlayerDlg::OnInitDialog() {
    // The about box through the system menu.
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        wchar_t text[128] = {};
        if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 128) > 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon.get()));

    if (LoadPlayerSkinBitmap(&m_bmpSkin, L"playerskin.bmp") != 0) {
        // The loader has told the user; the player cannot run without it.
        EndDialog(IDABORT);
        return FALSE;
    }
    m_power.SwitchOff();

    if (m_strFolder.empty()) m_strFolder = GetModulePath();
    m_strLogoPath = m_strFolder + L"VEXAOlympicsLive_NorvelLogo.swf";
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, kPlayerWidth, kPlayerHeight, SWP_NOMOVE | SWP_NOZORDER);
    CreateButtons();

    // Both controls take the place of their template controls. The Flash
    // control may be missing on the machine: the player runs without it.
    // A control that cannot be made leaves the frame's ground in its place.
    if (!m_player.CreateInPlaceOf(m_hWnd, IDC_ZEPPLAYER, kZepPlayerClass)) ::DestroyWindow(GetItem(IDC_ZEPPLAYER));
    if (!m_flash.CreateInPlaceOf(m_hWnd, IDC_FLASH, kFlashClass)) ::DestroyWindow(GetItem(IDC_FLASH));
    if (HWND player = m_player.GetHwnd())
        ::SetWindowLongPtrW(player, GWL_STYLE, ::GetWindowLongPtrW(player, GWL_STYLE) | WS_CLIPCHILDREN);
    m_player.SetEventHandler([this](DISPID id, const DISPPARAMS& params) {
        if (id != kDispStatusEvent || params.cArgs < 1) return;
        CVariant text;
        if (SUCCEEDED(::VariantCopy(text.get(), &params.rgvarg[params.cArgs - 1]))) OnControlEvent(text.AsString());
    });
    m_player.Show(false);
    m_flash.Show(true);
    m_flash.LoadMovie(0, m_strLogoPath);

    const std::wstring argument = CommandLineToken(m_strCommandLine, 2);
    if (!argument.empty() && argument != L"NULL") {
        m_strPlayId = argument;
        Play();
    }

    ::SetWindowTextW(m_hWnd, L"VEXA Live");
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);
    LayOut();
    ToggleTopmost();  // the player starts on top
    ::ShowWindow(m_hWnd, SW_SHOW);
    // The channel panel comes once the window is up.
    SetWindowTimer(m_hWnd, kTimerCreatePanel, kPanelMs);
    return TRUE;
}

void CPlayerDlg::CreateButtons() {
    for (const ButtonSpec& spec : kButtons) {
        CSkinButton& button = m_buttons[IndexOf(spec.id)];
        button.AttachDlgItem(m_hWnd, spec.id);
        SetButtonLook(spec.id, spec.normal, spec.hover, spec.pressed, spec.tip);
    }
    m_volume.Create(m_hWnd, IDC_VOLUME, 115, kPlayerHeight - 25, Cut(m_bmpSkin.get(), kVolumeTrack),
                    Cut(m_bmpSkin.get(), kVolumeThumb), Cut(m_bmpSkin.get(), kVolumeFilled),
                    Cut(m_bmpSkin.get(), kVolumeFilledThumb));
    m_buffer.Create(m_hWnd, IDC_BUFFER, kPlayerWidth - 155, 6, Cut(m_bmpSkin.get(), kBufferEmpty),
                    Cut(m_bmpSkin.get(), kBufferFull));
    for (int i = 0; i < 8; ++i) m_grips[static_cast<size_t>(i)].Create(m_hWnd, static_cast<Grip>(i), IDC_GRIP_FIRST + i);
    // The title font.
    m_titleFont.reset(::CreateFontW(16, 6, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
}

void CPlayerDlg::SetButtonLook(int id, POINT normal, POINT hover, POINT pressed, const wchar_t* tip) {
    const ButtonSpec& spec = SpecOf(id);
    CSkinButton& button = Button(id);
    auto cut = [&](POINT at) {
        return Cut(m_bmpSkin.get(), RECT{at.x, at.y, at.x + spec.width, at.y + spec.height});
    };
    button.SetBitmaps(cut(normal), cut(hover), cut(pressed), cut(normal));
    button.SetToolTipText(tip);
    if (button.GetHwnd()) ::InvalidateRect(button.GetHwnd(), nullptr, FALSE);
}

void CPlayerDlg::LayOut() {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    for (const ButtonSpec& spec : kButtons) {
        const POINT at = ButtonPlace(spec.id, w, h);
        if (HWND button = Button(spec.id).GetHwnd())
            ::SetWindowPos(button, nullptr, at.x, at.y, spec.width, spec.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const RECT video = ToRect(VideoRect(w, h, m_bMini));
    m_player.Move(video);
    m_flash.Move(video);
    if (m_volume.GetHwnd()) {
        ::SetWindowPos(m_volume.GetHwnd(), nullptr, 115, h - 25, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        ::ShowWindow(m_volume.GetHwnd(), w > kVolumeShownAbove ? SW_SHOWNA : SW_HIDE);
    }
    if (m_buffer.GetHwnd())
        ::SetWindowPos(m_buffer.GetHwnd(), nullptr, w - 155, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    for (CBorderButton& grip : m_grips)
        if (grip.GetHwnd()) grip.Place(w, h);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// --- painting ---------------------------------------------------------------------

void CPlayerDlg::PaintFrame(HDC dc, int w, int h) {
    // What no piece reaches (the row under the title, the rows between the
    // video and the band) shows the skin's ground colour.
    HBITMAP skin = m_bmpSkin.get();
    UniqueMemDC source(skin ? ::CreateCompatibleDC(dc) : nullptr);
    if (!source) return;
    SelectGuard select(source.get(), skin);
    {
        UniqueBrush ground(::CreateSolidBrush(::GetPixel(source.get(), 0, 0)));
        const RECT all{0, 0, w, h};
        ::FillRect(dc, &all, ground.get());
    }
    ::SetStretchBltMode(dc, COLORONCOLOR);
    for (const FramePiece& piece : FramePieces(w, h)) {
        const RECT& d = piece.target;
        const RECT& from = piece.source;
        // A piece with no room is left out: a negative width would mirror it.
        if (d.right <= d.left || d.bottom <= d.top) continue;
        const int dw = d.right - d.left;
        const int dh = d.bottom - d.top;
        const int sw = from.right - from.left;
        const int sh = from.bottom - from.top;
        if (dw == sw && dh == sh)
            ::BitBlt(dc, d.left, d.top, dw, dh, source.get(), from.left, from.top, SRCCOPY);
        else
            ::StretchBlt(dc, d.left, d.top, dw, dh, source.get(), from.left, from.top, sw, sh, SRCCOPY);
    }

    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(180, 180, 180));
    SelectGuard font(dc, m_titleFont.get());
    const std::wstring title = PlayerTitle(w);
    ::TextOutW(dc, 33, 5, title.c_str(), static_cast<int>(title.size()));
}

// --- commands -----------------------------------------------------------------------

void CPlayerDlg::OnOK() { Close(); }

void CPlayerDlg::Close() {
    m_player.Stop();
    EndDialog(IDOK);
}

void CPlayerDlg::OnCommand(int id) {
    switch (id) {
    case IDC_BTN_MINIMIZE: ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case IDC_BTN_TOPMOST: ToggleTopmost(); break;
    case IDC_BTN_MAXIMIZE: ToggleMaximize(); break;
    case IDC_BTN_CLOSE: Close(); break;
    case IDC_BTN_PLAY: Play(); break;
    case IDC_BTN_STOP: StopPlaying(); break;
    case IDC_BTN_MUTE: ToggleMute(); break;
    case IDC_BTN_FULLSCREEN: m_player.SetFullScreen(true); break;
    case IDC_BTN_MINIMODE: ToggleMini(); break;
    default: break;
    }
}

void CPlayerDlg::Play() {
    if (m_strPlayId.empty()) {
        // Nothing chosen yet: the channel panel opens so the user can pick.
        if (!m_bMini && !m_bMaximized) TogglePanel();
        return;
    }
    m_player.Stop();
    m_player.PrepareToPlay();
    m_buffer.SetValue(0);
    const std::wstring id = std::exchange(m_strPlayId, std::wstring());
    const bool started = m_player.Play(id);
    KillWindowTimer(m_hWnd, kTimerFitVideo);
    if (!started) return;
    KillWindowTimer(m_hWnd, kTimerBuffer);
    SetWindowTimer(m_hWnd, kTimerBuffer, kBufferMs);
    SetWindowTimer(m_hWnd, kTimerFitVideo, kFitVideoMs);
    KillWindowTimer(m_hWnd, kTimerShowPlayer);
    m_player.Show(false);
    // One look at the size at once, while the control cannot know it yet: a
    // control that learns it before the first tick of timer 3 would
    // otherwise never be seen without it, and the window would never fit.
    // (Hidden, the control is not fitted to here.)
    FitToVideo();
    m_flash.Show(true);
    m_flash.LoadMovie(0, m_strFolder + L"VEXALive.swf");
    m_flash.LoadMovie(0, m_strLogoPath);
    SetWindowTimer(m_hWnd, kTimerShowPlayer, kShowPlayerMs);
}

void CPlayerDlg::StopPlaying() {
    m_player.Stop();
    KillWindowTimer(m_hWnd, kTimerBuffer);
}

void CPlayerDlg::ToggleMute() {
    m_bMute = !m_bMute;
    if (m_bMute)
        SetButtonLook(IDC_BTN_MUTE, POINT{90, 41}, POINT{90, 41}, POINT{90, 41}, L"取消静音");
    else {
        const ButtonSpec& spec = SpecOf(IDC_BTN_MUTE);
        SetButtonLook(IDC_BTN_MUTE, spec.normal, spec.hover, spec.pressed, spec.tip);
    }
    m_player.SetMute(m_bMute);
}

void CPlayerDlg::ToggleTopmost() {
    m_bTopmost = !m_bTopmost;
    ::SetWindowPos(m_hWnd, m_bTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_bTopmost) {
        SetButtonLook(IDC_BTN_TOPMOST, POINT{251, 33}, POINT{251, 33}, POINT{251, 33}, L"取消置顶");
    } else {
        const ButtonSpec& spec = SpecOf(IDC_BTN_TOPMOST);
        SetButtonLook(IDC_BTN_TOPMOST, spec.normal, spec.hover, spec.pressed, spec.tip);
    }
}

void CPlayerDlg::SetGripsEnabled(bool enabled) {
    for (CBorderButton& grip : m_grips)
        if (grip.GetHwnd()) ::EnableWindow(grip.GetHwnd(), enabled);
}

void CPlayerDlg::ToggleMaximize() {
    if (!m_bMaximized) {
        ::GetWindowRect(m_hWnd, &m_restoreRect);
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::SetWindowPos(m_hWnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        m_bMaximized = true;
        ShowPanel(false);
        ::EnableWindow(Button(IDC_BTN_MINIMODE).GetHwnd(), FALSE);
        SetGripsEnabled(false);
        SetButtonLook(IDC_BTN_MAXIMIZE, POINT{276, 61}, POINT{165, 61}, POINT{276, 33}, L"还原");
    } else {
        const RECT& r = m_restoreRect;
        ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        m_bMaximized = false;
        if (!m_bMini) ShowPanel(true);
        ::EnableWindow(Button(IDC_BTN_MINIMODE).GetHwnd(), TRUE);
        SetGripsEnabled(true);
        const ButtonSpec& spec = SpecOf(IDC_BTN_MAXIMIZE);
        SetButtonLook(IDC_BTN_MAXIMIZE, spec.normal, spec.hover, spec.pressed, spec.tip);
    }
    LayOut();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CPlayerDlg::ToggleMini() {
    m_bMini = !m_bMini;
    RECT target{};
    if (m_bMini) {
        ::GetWindowRect(m_hWnd, &m_normalRect);
        int videoWidth = 0;
        int videoHeight = 0;
        if (m_player.IsVisible()) {
            videoHeight = m_player.VideoHeight();
            videoWidth = m_player.VideoWidth();
        }
        target = ToRect(MiniRect(ToPlayerRect(m_normalRect), videoWidth, videoHeight, m_miniSize.cx, m_miniSize.cy));
        SetButtonLook(IDC_BTN_MINIMODE, POINT{530, 41}, POINT{530, 41}, POINT{530, 41}, L"取消迷你");
    } else {
        target = m_normalRect;
        const ButtonSpec& spec = SpecOf(IDC_BTN_MINIMODE);
        SetButtonLook(IDC_BTN_MINIMODE, spec.normal, spec.hover, spec.pressed, spec.tip);
    }
    ::SetWindowPos(m_hWnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ShowPanel(!m_bMini);
    for (CBorderButton& grip : m_grips) grip.SetMinimumWidth(m_bMini ? kPlayerMiniMinWidth : kPlayerMinWidth);
    LayOut();
}

void CPlayerDlg::FitToVideo() {
    const int width = m_player.VideoWidth();
    const int height = m_player.VideoHeight();
    if (width <= 0 || height <= 0) {
        m_bSizeWasUnknown = true;
        return;
    }
    // The size is known; fit only once after it was unknown, and only once
    // the control is on show.
    if (!m_bSizeWasUnknown || !m_player.IsVisible()) return;
    KillWindowTimer(m_hWnd, kTimerFitVideo);
    m_bSizeWasUnknown = false;
    if (m_bMute) m_player.SetMute(true);
    if (m_bMaximized) return;
    SetGripsEnabled(false);
    ::EnableWindow(m_hWnd, FALSE);
    int fitWidth = 0;
    int fitHeight = 0;
    FitWindowToVideo(width, height, m_bMini, fitWidth, fitHeight);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, fitWidth, fitHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::EnableWindow(m_hWnd, TRUE);
    SetGripsEnabled(true);
    if (m_flash.IsVisible()) m_flash.Show(false);
    LayOut();
}

void CPlayerDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimerCreatePanel:
        KillWindowTimer(m_hWnd, kTimerCreatePanel);
        CreatePanel();
        break;
    case kTimerPlacePanel:
        KillWindowTimer(m_hWnd, kTimerPlacePanel);
        PlacePanel();
        break;
    case kTimerVideoClick:
        KillWindowTimer(m_hWnd, kTimerVideoClick);
        m_bClickPending = false;
        TogglePanel();
        break;
    case kTimerFitVideo:
        FitToVideo();
        break;
    case kTimerShowPlayer:
        KillWindowTimer(m_hWnd, kTimerShowPlayer);
        m_flash.Show(false);
        m_player.Show(true);
        break;
    case kTimerBuffer: {
        const int value = m_player.BufferProgress();
        if (value != m_nLastBuffer) {
            m_nLastBuffer = value;
            m_buffer.SetValue(value);
        }
        break;
    }
    default:
        break;
    }
}

void CPlayerDlg::OnControlEvent(const std::wstring& message) {
    if (message == L"Login...") {
        if (!m_bLoginSeen) {
            m_bLoginSeen = true;
            m_buffer.SetBusy(true);
        }
    } else if (message == L"Play!") {
        if (!m_bMute) m_player.SetMute(false);
    } else if (message == L"Name List OK!") {
        if (m_bNameListReceived) return;
        m_bNameListReceived = true;
        m_buffer.SetValue(100);
        m_panel.SetNameListReceived();
        if (!m_bMaximized && !m_bMini) TogglePanel();
        // The channel list's availability check starts here.
        if (HasPanel()) m_panel.List().StartAvailabilityCheck(&m_player);
        ++m_nAvailabilityChecks;
    } else if (message.find(L"Area") != std::wstring::npos) {
        ::PostMessageW(m_hWnd, WM_PLAYER_AREA, 0, 0);
    }
}

void CPlayerDlg::OnGripSize(const RECT& rect) {
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_bMini) m_miniSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    LayOut();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// --- the channel panel -------------------------------------------------------------

void CPlayerDlg::CreatePanel() {
    if (HasPanel()) return;
    if (!m_strServer.empty()) m_panel.SetServer(m_strServer);
    m_panel.SetProgramFolder(m_strFolder);
    if (!m_panel.Create(m_hWnd)) return;
    if (m_bNameListReceived) m_panel.SetNameListReceived();
    // Centred under the window, its top the panel's height and 44 pixels
    // above the window's bottom, closed: only its rail shows.
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    const int left = rc.left + ((rc.right - rc.left) - CChannelPanel::kWidth) / 2;
    const int top = rc.bottom - CChannelPanel::kHeight - kPanelFirstRise;
    m_panel.ClipToRows(CChannelPanel::kTravel);
    ::SetWindowPos(m_panel.GetHwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_bMini && !m_bMaximized) ::ShowWindow(m_panel.GetHwnd(), SW_SHOWNA);
    SetWindowTimer(m_hWnd, kTimerPlacePanel, kPanelMs);
    if (m_bNameListReceived) m_panel.List().StartAvailabilityCheck(&m_player);
}

RECT CPlayerDlg::PanelPlace() const {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    const int left = rc.left + ((rc.right - rc.left) - CChannelPanel::kWidth) / 2;
    // The visible part starts 55 pixels above the window's bottom edge.
    const int hidden = m_panel.IsOpen() ? 0 : CChannelPanel::kTravel;
    const int top = rc.bottom - kPanelRise - hidden;
    return RECT{left, top, left + CChannelPanel::kWidth, top + CChannelPanel::kHeight};
}

void CPlayerDlg::PlacePanel() {
    if (!HasPanel() || m_panel.IsSliding()) return;
    const RECT place = PanelPlace();
    ::SetWindowPos(m_panel.GetHwnd(), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPlayerDlg::ShowPanel(bool show) {
    if (HasPanel()) ::ShowWindow(m_panel.GetHwnd(), show ? SW_SHOWNA : SW_HIDE);
}

void CPlayerDlg::TogglePanel() {
    if (HasPanel()) ::SendMessageW(m_panel.GetHwnd(), WM_PLAYER_TOGGLEPANEL, 0, 0);
}

void CPlayerDlg::ShowAbout() {
    CDialog about(IDD_ABOUTBOX);
    about.DoModal(m_hWnd);
}

void CPlayerDlg::OnDestroy() {
    KillWindowTimer(m_hWnd, kTimerCreatePanel);
    KillWindowTimer(m_hWnd, kTimerPlacePanel);
    KillWindowTimer(m_hWnd, kTimerVideoClick);
    // The panel's list asks the player control about channels: it goes first.
    if (HasPanel()) ::DestroyWindow(m_panel.GetHwnd());
    KillWindowTimer(m_hWnd, kTimerFitVideo);
    KillWindowTimer(m_hWnd, kTimerBuffer);
    KillWindowTimer(m_hWnd, kTimerShowPlayer);
    m_power.Restore();
    // The controls go before their host windows do.
    m_player.Destroy();
    m_flash.Destroy();
}

bool CPlayerDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) return true;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        if (m_player.IsFullScreen()) m_player.SetFullScreen(false);
        return true;
    }
    const bool onVideo = m_player.GetHwnd() && (msg.hwnd == m_player.GetHwnd() || ::IsChild(m_player.GetHwnd(), msg.hwnd));
    if (msg.message == WM_LBUTTONDOWN) {
        KillWindowTimer(m_hWnd, kTimerVideoClick);
        m_bPressOnVideo = onVideo;
        return false;
    }
    // A single click on the video opens or closes the panel after 400 ms,
    // unless a second click cancels it.
    if (msg.message == WM_LBUTTONUP && m_bPressOnVideo) {
        m_bPressOnVideo = false;
        if (!m_bMini && !m_bMaximized && HasPanel() && !m_player.IsFullScreen()) {
            m_bClickPending = !m_bClickPending;
            if (m_bClickPending)
                SetWindowTimer(m_hWnd, kTimerVideoClick, kVideoClickMs);
            else
                KillWindowTimer(m_hWnd, kTimerVideoClick);
        }
        return false;
    }
    // A double click on the video switches full screen on.
    if (msg.message == WM_LBUTTONDBLCLK && onVideo) {
        KillWindowTimer(m_hWnd, kTimerVideoClick);
        m_bClickPending = false;
        m_player.SetFullScreen(true);
        return true;
    }
    return false;
}

bool CPlayerDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
            OnCommand(LOWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            ShowAbout();
            result = 0;
            return true;
        }
        return false;
    case WM_DRAWITEM:
        if (CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) {
            result = TRUE;
            return true;
        }
        return false;
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return HandleBufferedPaint(m_hWnd, msg, wParam, result,
                                   [this](HDC dc, const RECT& client) { PaintFrame(dc, client.right, client.bottom); });
    case WM_TIMER:
        OnTimer(wParam);
        result = 0;
        return true;
    case WM_LBUTTONDOWN: {
        // Without full-window dragging only an outline moves: the panel
        // takes the focus meanwhile and follows once the drag ends.
        BOOL fullDrag = TRUE;
        ::SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
        if (!fullDrag && HasPanel()) FocusWindow(m_panel.GetHwnd());
        // Anywhere on the frame drags the window, unless it is maximised.
        if (!m_bMaximized) ::SendMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        result = 0;
        return true;
    }
    case WM_LBUTTONDBLCLK:
        if (GET_Y_LPARAM(lParam) < kTitleBand) ToggleMaximize();
        result = 0;
        return true;
    case WM_MOVING: {
        // The window stays on the screen.
        RECT* rect = reinterpret_cast<RECT*>(lParam);
        const int sw = ::GetSystemMetrics(SM_CXSCREEN);
        const int sh = ::GetSystemMetrics(SM_CYSCREEN);
        const int w = rect->right - rect->left;
        const int h = rect->bottom - rect->top;
        const int left = std::clamp(static_cast<int>(rect->left), 0, std::max(0, sw - w));
        const int top = std::clamp(static_cast<int>(rect->top), 0, std::max(0, sh - h));
        *rect = RECT{left, top, left + w, top + h};
        result = TRUE;
        return true;
    }
    case WM_SIZE:
        LayOut();
        if (HasPanel()) SetWindowTimer(m_hWnd, kTimerPlacePanel, kPanelMs);
        return false;
    case WM_MOVE:
    case WM_DISPLAYCHANGE:
        // The panel follows the window.
        if (HasPanel()) SetWindowTimer(m_hWnd, kTimerPlacePanel, kPanelMs);
        return false;
    case WM_PLAYER_VOLUME:
        if (lParam) m_player.SetVolume(*reinterpret_cast<const int*>(lParam));
        m_player.SetMute(m_bMute);
        result = 0;
        return true;
    case WM_PLAYER_GRIPSIZE:
        if (lParam) OnGripSize(*reinterpret_cast<const RECT*>(lParam));
        result = 0;
        return true;
    case WM_PLAYER_PLAYLIST:
        if (HasPanel()) m_strPlayId = m_panel.List().PlayId();
        Play();
        result = 0;
        return true;
    case WM_PLAYER_AREA:
        ::MessageBoxW(nullptr, L"对不起，你所在的地域不允许观看此频道，请更换其它频道进行观看！", L"地域限制", MB_OK);
        result = 0;
        return true;
    case WM_ENDSESSION:
        // Windows may end the process after this message: the settings go
        // back now.
        if (wParam) m_power.Restore();
        return false;
    case WM_DESTROY:
        OnDestroy();
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
