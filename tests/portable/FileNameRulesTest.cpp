// The shared bare-file-name rule and the comparison of names as a folder
// compares them. The rule's full tables live with its two users (the
// installer's payload names and the update service's item paths); here are
// the parts they do not show.
#include "framework/FileNameRules.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

TEST(FileNameRules, DeviceNamesInEveryForm) {
    const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT9", "CONIN$", "CONOUT$"};
    for (const std::string device : devices) {
        const std::string lower = Lower(device);
        for (const std::string& name : {device, lower, device + ".dll", lower + ".tar.gz", device + " .txt",
                                        lower + "  .log"}) {
            EXPECT_FALSE(IsSafeBareFileName(name)) << '"' << name << '"';
        }
        // Only the part before the first dot counts, and only in full.
        for (const std::string& name : {"x" + device, device + "x", lower + "x.dll", "a." + device}) {
            EXPECT_TRUE(IsSafeBareFileName(name)) << '"' << name << '"';
        }
    }
}

TEST(FileNameRules, EveryCharacterWindowsRefuses) {
    for (int c = 1; c < 0x20; ++c)
        EXPECT_FALSE(IsSafeBareFileName(std::string("a") + static_cast<char>(c) + "b")) << c;
    for (char c : std::string("<>:\"|?*\\/"))
        EXPECT_FALSE(IsSafeBareFileName(std::string("a") + c + "b")) << c;
    EXPECT_TRUE(IsSafeBareFileName("a b+c,d;e=f[g]h{i}j~k!l@m#n$o%p^q&r'(s)t`u.dll"));
    EXPECT_TRUE(IsSafeBareFileName("\xe6\x96\x87\xe4\xbb\xb6.dll"));  // bytes above 0x7F are the code page's
    EXPECT_FALSE(IsSafeBareFileName(""));
    EXPECT_FALSE(IsSafeBareFileName("a."));
    EXPECT_FALSE(IsSafeBareFileName("a "));
}

TEST(FileNameRules, NamesComparedWithoutRegardToAsciiCase) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"A.DLL", "a.dll", true},
        {"VEXAPlayer.ocx", "vexaplayer.OCX", true},
        {"", "", true},
        {"a.dll", "a.dl", false},
        {"a.dll", "b.dll", false},
        {"x@", "x`", false},  // the case bit alone makes no letter
        {"x[", "x{", false},
        {"x^", "x~", false},
        {"\xc4.dll", "\xe4.dll", false},  // only ASCII letters are folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameFileName(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(SameFileName(c.b, c.a), c.same);
        EXPECT_EQ(FoldFileNameCase(c.a) == FoldFileNameCase(c.b), c.same);
    }
    EXPECT_EQ(FoldFileNameCase("VexaPlayer-1.ocx"), "VEXAPLAYER-1.OCX");
}

}  // namespace
}  // namespace vexa
