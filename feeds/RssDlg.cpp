#include "RssDlg.h"

#include "framework/Trace.h"

namespace vexa {

CRssDlg::CRssDlg(UINT templateId) : CDialog(templateId) {}

bool CRssDlg::Start(const std::wstring&) {
    Trace("feed reader not available");
    return false;
}

}  // namespace vexa
