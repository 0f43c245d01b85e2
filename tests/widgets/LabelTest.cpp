// CLabel on real windows: fonts, colours, erasing and painting.
#include "tests/widgets/WidgetFixture.h"

namespace vexa::widget_test {
namespace {

// --- CLabel -------------------------------------------------------------------

constexpr int kLabelId = 1100;

int DisplayPpi() {
    UniqueMemDC display(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    return ::GetDeviceCaps(display.get(), LOGPIXELSY);
}

// HeightFromPoints is expected to truncate before negating: at 96 ppi, 10 points gives 10*96/72 =
// 13.33, truncated to 13, so -13. The reverse trip gives |-13*72/96| = 9, so the conversion does
// not always return the original size.
TEST(LabelConversion, PointsAndHeightsThroughTheDisplayResolution) {
    const int ppi = DisplayPpi();
    ASSERT_GT(ppi, 0);
    for (int points : {6, 8, 9, 10, 12, 16, 72}) {
        // Integer division here truncates the product toward zero, and only then is the result
        // negated. That negative height is the character-height form that CreateFont accepts.
        const int height = -(points * ppi / 72);
        EXPECT_EQ(CLabel::HeightFromPoints(points), height) << points;
        // The inverse conversion uses the same truncating division and then drops the sign, so
        // PointsFromHeight never reports a negative size.
        EXPECT_EQ(CLabel::PointsFromHeight(height), std::abs(height * 72 / ppi)) << points;
        // A positive (cell) height and a negative (character) height of the same magnitude give
        // the same point size.
        EXPECT_EQ(CLabel::PointsFromHeight(-height), CLabel::PointsFromHeight(height)) << points;
    }
    // The fixed table holds only at 96 ppi. Other display resolutions give other heights, so there
    // the loop's formula is the only check.
    if (ppi == 96) {
        const struct {
            int points;
            int height;
        } known[] = {{8, -10}, {9, -12}, {10, -13}, {12, -16}, {72, -96}};
        for (const auto& k : known) EXPECT_EQ(CLabel::HeightFromPoints(k.points), k.height) << k.points;
        EXPECT_EQ(CLabel::PointsFromHeight(-13), 9);  // 9.75 points, truncated
    }
}

// Fixture holding one CLabel that takes over a STATIC child and lets go of it in TearDown.
class LabelTest : public WidgetTest {
protected:
    // A static with `style`, given `font` when not null, taken over.
    void Make(DWORD style, HFONT font, const wchar_t* text = L"Label", int width = 120, int height = 40) {
        HWND hwnd = CreateChild(L"STATIC", text, style, 10, 60, width, height, Parent(), kLabelId);
        ASSERT_TRUE(hwnd);
        // The font is set before Attach, so the label starts from the control's font. The FALSE
        // argument asks WM_SETFONT not to redraw.
        if (font) ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Attach comes after the font is set and before Settle. The setter tests rely on the label
        // having no pending update region once Make returns.
        ASSERT_TRUE(m_label.Attach(hwnd));
        Settle(hwnd);
    }
    void TearDown() override {
        // Detaching first means the label no longer holds the window when the base fixture's
        // teardown runs.
        m_label.Detach();
        WidgetTest::TearDown();
    }

    CLabel m_label;
    // Tahoma with a character height of -15. Several tests expect exactly -15 back, which shows
    // which settings keep the original height.
    UniqueFont m_controlFont{::CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                           L"Tahoma")};
};

TEST_F(LabelTest, DefaultsFollowTheSystemAndTheControlsFont) {
    Make(SS_LEFT, m_controlFont.get());
    EXPECT_EQ(m_label.GetTextColor(), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(m_label.GetBkColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_FALSE(m_label.IsTransparent());
    EXPECT_FALSE(m_label.IsBold() || m_label.IsItalic() || m_label.IsUnderline());
    EXPECT_EQ(m_label.GetFontHeight(), -15);
    ASSERT_TRUE(m_label.GetFont());
    // The label keeps its own font object built from the control's font, not the handle the
    // control was given.
    EXPECT_NE(m_label.GetFont(), m_controlFont.get());  // a copy, owned by the label
    EXPECT_STREQ(LogFontOf(m_label.GetFont()).lfFaceName, L"Tahoma");
}

// With no WM_SETFONT sent, the label takes its height and face name from DEFAULT_GUI_FONT.
TEST_F(LabelTest, WithoutAControlFontTheDefaultGuiFontIsCopied) {
    Make(SS_LEFT, nullptr);
    const LOGFONTW gui = LogFontOf(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(m_label.GetFontHeight(), gui.lfHeight);
    EXPECT_STREQ(m_label.GetLogFont().lfFaceName, gui.lfFaceName);
}

// One setter case: apply makes a change with or without a redraw, and check verifies the label
// state afterwards.
struct LabelSetterCase {
    const char* name;
    std::function<void(CLabel&, bool redraw)> apply;
    std::function<void(const CLabel&)> check;
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const LabelSetterCase& c, std::ostream* os) { *os << c.name; }

class LabelSetter : public LabelTest, public ::testing::WithParamInterface<LabelSetterCase> {};

// Each case runs twice. With redraw false, no update region may appear; with redraw true, one must
// appear, even though the values are already set by then.
TEST_P(LabelSetter, ChangesTheLabelAndRedrawsOnlyWhenAsked) {
    Make(SS_LEFT, m_controlFont.get());
    GetParam().apply(m_label, false);
    // GetUpdateRect returns nonzero only when the window has a non-empty update region.
    EXPECT_FALSE(::GetUpdateRect(m_label.GetHwnd(), nullptr, FALSE));
    GetParam().check(m_label);
    GetParam().apply(m_label, true);
    EXPECT_TRUE(::GetUpdateRect(m_label.GetHwnd(), nullptr, FALSE));
    GetParam().check(m_label);
}

// Describes a font differing from the control font in face, height, weight and italic, so a test
// can see which fields a setter adopts.
LOGFONTW ArialDescription() {
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = TRUE;
    ::wcscpy(lf.lfFaceName, L"Arial");
    return lf;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, LabelSetter,
    ::testing::Values(
        LabelSetterCase{"TextColor", [](CLabel& l, bool r) { l.SetTextColor(RGB(1, 2, 3), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetTextColor(), RGB(1, 2, 3)); }},
        LabelSetterCase{"BkColor", [](CLabel& l, bool r) { l.SetBkColor(RGB(4, 5, 6), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetBkColor(), RGB(4, 5, 6)); }},
        LabelSetterCase{"Transparent", [](CLabel& l, bool r) { l.SetTransparent(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(l.IsTransparent()); }},
        LabelSetterCase{"Icon",
                        [](CLabel& l, bool r) { l.SetIcon(::LoadIconW(nullptr, IDI_APPLICATION), r); },
                        [](const CLabel& l) { EXPECT_EQ(l.GetIcon(), ::LoadIconW(nullptr, IDI_APPLICATION)); }},
        LabelSetterCase{"FontSize", [](CLabel& l, bool r) { l.SetFontSize(12, r); },
                        [](const CLabel& l) {
                            EXPECT_EQ(l.GetFontHeight(), CLabel::HeightFromPoints(12));
                            // GetFontSize reports the round-tripped value, which need not be 12.
                            // At 96 ppi it is 12 (12 to -16 and back), but 10 points would come
                            // back as 9.
                            EXPECT_EQ(l.GetFontSize(), CLabel::PointsFromHeight(CLabel::HeightFromPoints(12)));
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfHeight, CLabel::HeightFromPoints(12));
                        }},
        LabelSetterCase{"Bold", [](CLabel& l, bool r) { l.SetFontBold(true, r); },
                        [](const CLabel& l) {
                            EXPECT_TRUE(l.IsBold());
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfWeight, FW_BOLD);
                        }},
        LabelSetterCase{"Italic", [](CLabel& l, bool r) { l.SetFontItalic(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(LogFontOf(l.GetFont()).lfItalic); }},
        LabelSetterCase{"Underline", [](CLabel& l, bool r) { l.SetFontUnderline(true, r); },
                        [](const CLabel& l) { EXPECT_TRUE(LogFontOf(l.GetFont()).lfUnderline); }},
        LabelSetterCase{"FontName", [](CLabel& l, bool r) { l.SetFontName(L"Arial", r); },
                        [](const CLabel& l) {
                            EXPECT_STREQ(LogFontOf(l.GetFont()).lfFaceName, L"Arial");
                            // Changing only the face name keeps the control's height of -15.
                            EXPECT_EQ(l.GetFontHeight(), -15);
                        }},
        LabelSetterCase{"FontNameColorAndSize",
                        [](CLabel& l, bool r) { l.SetFontName(L"Arial", RGB(7, 8, 9), 16, r); },
                        [](const CLabel& l) {
                            EXPECT_STREQ(LogFontOf(l.GetFont()).lfFaceName, L"Arial");
                            EXPECT_EQ(l.GetTextColor(), RGB(7, 8, 9));
                            EXPECT_EQ(LogFontOf(l.GetFont()).lfHeight, CLabel::HeightFromPoints(16));
                        }},
        LabelSetterCase{"FontObjectKeepsTheLabelsHeightAndStyle",
                        [](CLabel& l, bool r) {
                            // Bold is set without a redraw, so the only invalidation seen by the
                            // test comes from SetFont.
                            l.SetFontBold(true, false);
                            const LOGFONTW arial = ArialDescription();
                            UniqueFont font(::CreateFontIndirectW(&arial));
                            // When given a font object, the label takes only the face name. The
                            // check expects the height to stay -15 and the weight to stay bold,
                            // and the italic set in ArialDescription does not carry over.
                            l.SetFont(font.get(), r);
                        },
                        [](const CLabel& l) {
                            // The check runs after the temporary font has been freed, so the
                            // label's font cannot be that handle.
                            const LOGFONTW lf = LogFontOf(l.GetFont());
                            EXPECT_STREQ(lf.lfFaceName, L"Arial");
                            EXPECT_EQ(lf.lfHeight, -15);
                            EXPECT_EQ(lf.lfWeight, FW_BOLD);
                            EXPECT_FALSE(lf.lfItalic);
                        }},
        LabelSetterCase{"FontDescription", [](CLabel& l, bool r) { l.SetFont(ArialDescription(), r); },
                        [](const CLabel& l) {
                            const LOGFONTW lf = LogFontOf(l.GetFont());
                            EXPECT_STREQ(lf.lfFaceName, L"Arial");
                            EXPECT_EQ(lf.lfHeight, -20);
                            EXPECT_EQ(l.GetFontHeight(), -20);
                            EXPECT_TRUE(l.IsBold());
                            EXPECT_TRUE(lf.lfItalic);
                        }}),
    [](const ::testing::TestParamInfo<LabelSetterCase>& info) { return std::string(info.param.name); });

// Checks WM_ERASEBKGND on an 8x8 offscreen bitmap, opaque first and transparent second.
TEST_F(LabelTest, ErasingFillsTheBackgroundUnlessTransparent) {
    Make(SS_LEFT, m_controlFont.get());
    const COLORREF green = RGB(0, 160, 0);
    m_label.SetBkColor(green);
    for (bool transparent : {false, true}) {
        // The background colour stays green throughout, so only the transparent flag decides the
        // result.
        m_label.SetTransparent(transparent);
        WindowDC screen(nullptr);
        UniqueMemDC dc(::CreateCompatibleDC(screen.get()));
        UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 8, 8));
        SelectGuard select(dc.get(), bitmap.get());
        RECT all{0, 0, 8, 8};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        // The message reports TRUE in both modes, so the erase counts as handled even when nothing
        // is filled.
        EXPECT_EQ(::SendMessageW(m_label.GetHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), TRUE);
        // Pixel (2,2) lies well inside the 8x8 area: green when opaque, the untouched white when
        // transparent.
        EXPECT_EQ(::GetPixel(dc.get(), 2, 2), transparent ? kWhite : green) << "transparent " << transparent;
    }
}

TEST_F(LabelTest, PaintsTextInItsColoursOverItsBackground) {
    // The label is 150x40 with centred, vertically centred text, so the corner pixel (1,1) shows
    // only background.
    Make(SS_CENTER | SS_CENTERIMAGE, m_controlFont.get(), L"Label text", 150, 40);
    const COLORREF text = RGB(200, 0, 0);
    const COLORREF back = RGB(0, 0, 160);
    m_label.SetTextColor(text);
    m_label.SetBkColor(back);
    m_label.SetFontUnderline(true);  // the underline is solid text colour
    // PRF_ERASEBKGND makes the capture include the erase pass, so the background colour is present
    // at (1,1).
    Snapshot shot(m_label.GetHwnd(), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(shot.At(1, 1), back);
    EXPECT_TRUE(shot.Contains(text));
}

// A 16x16 icon in a 64x64 label: the centre pixel should be the icon, the corner the background,
// and no pixel the text colour.
TEST_F(LabelTest, AnIconIsDrawnCentredInsteadOfTheText) {
    Make(SS_LEFT, m_controlFont.get(), L"Text", 64, 64);
    const COLORREF iconColour = RGB(0, 128, 128);
    UniqueBitmap colour = SolidBitmap(iconColour, 16, 16);
    // A monochrome AND mask filled with BLACKNESS is all zeros, so every pixel of the colour
    // bitmap is drawn as is.
    UniqueBitmap mask(::CreateBitmap(16, 16, 1, 1, nullptr));
    {
        UniqueMemDC dc(::CreateCompatibleDC(nullptr));
        SelectGuard select(dc.get(), mask.get());
        ::PatBlt(dc.get(), 0, 0, 16, 16, BLACKNESS);  // opaque everywhere
    }
    // TRUE marks an icon rather than a cursor; the hotspot fields are zero.
    ICONINFO info{TRUE, 0, 0, mask.get(), colour.get()};
    UniqueIcon icon(::CreateIconIndirect(&info));
    ASSERT_TRUE(icon);
    m_label.SetTextColor(RGB(255, 0, 255));
    m_label.SetBkColor(RGB(0, 0, 160));
    m_label.SetIcon(icon.get());
    Snapshot shot(m_label.GetHwnd(), PRF_CLIENT | PRF_ERASEBKGND);
    // If the icon is drawn at its own size and centred, it covers 24..39 on each axis, which
    // contains the centre.
    EXPECT_EQ(shot.Centre(), iconColour);
    EXPECT_EQ(shot.At(2, 2), RGB(0, 0, 160));
    // Magenta is set as the text colour, so finding none shows that the text was not painted.
    EXPECT_FALSE(shot.Contains(RGB(255, 0, 255)));
}

}  // namespace
}  // namespace vexa::widget_test
