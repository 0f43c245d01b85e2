// The feed manager: a hidden window that will own the feed reader's threads
// and notices. The reader is not part of this build yet; Start reports so.
#pragma once

#include "framework/Dialog.h"

#include <string>

namespace vexa {

class CRssDlg : public CDialog {
public:
    explicit CRssDlg(UINT templateId);
    // Starts the feed reader for `programFolder`; false while the reader is
    // not available.
    bool Start(const std::wstring& programFolder);
};

}  // namespace vexa
