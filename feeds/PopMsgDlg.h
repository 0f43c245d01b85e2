// One notice: a small skinned top-most window that slides up at the bottom
// right of the work area with a feed item's title, picture and description,
// opens the item's link when clicked and slides away after its time.
#pragma once

#include "framework/Dialog.h"

#include <string>

namespace vexa {

// What a notice shows, as the feed has it (UTF-8 bytes).
struct NoticeItem {
    std::string channelTitle;
    std::string title;
    std::string link;
    std::string description;
    std::string author;
    std::string displaytime;  // decimal seconds; empty or 0 keeps 10 s
    std::string image;        // URL of the picture, may be empty
};

class CPopMsgDlg : public CDialog {
public:
    CPopMsgDlg();
    ~CPopMsgDlg() override;

    // Builds the hidden notice window for `owner` (which gets
    // WM_POPMSG_CLOSED when the window is gone). `skin` is the notice skin
    // ("popmsgskin.bmp"), not owned and may be null; clickCountIp is the
    // click-count server ("" for none). Window thread of `owner` only.
    bool Build(HWND owner, const std::wstring& key, const std::string& clickCountIp,
               const std::wstring& programFolder, HBITMAP skin, const NoticeItem& item);

    // Starts the display: shows the window and lets it slide in. Window
    // thread only.
    void Show();

    const std::wstring& Key() const { return m_strKey; }

private:
    std::wstring m_strKey;
    // Implementation-defined members follow.
};

}  // namespace vexa
