// The translucent update progress window: a borderless top-most strip of
// 336 x 27 pixels holding the progress bar, shown over the bottom of the box.
#pragma once

#include "framework/Dialog.h"
#include "service/ProgressBar.h"

namespace vexa {

class CUpdateProgressDlg : public CDialog {
public:
    static constexpr int kWidth = 336;
    static constexpr int kHeight = 27;
    static constexpr BYTE kAlpha = 180;

    CUpdateProgressDlg();
    CProgressBar& Bar() { return m_bar; }
    // Whether the layered look could be applied (the system has it).
    bool IsTranslucent() const { return m_bTranslucent; }

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    CProgressBar m_bar;
    bool m_bTranslucent = false;
};

// Makes `hwnd` layered with a constant alpha, looking the function up at run
// time; false (window left opaque) when the system lacks it.
bool MakeTranslucent(HWND hwnd, BYTE alpha);

}  // namespace vexa
