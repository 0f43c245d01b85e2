// The rule for a bare file name that may be created inside a folder, shared by
// every reader of names from a server or a payload, and the comparison of two
// such names the way a Windows folder compares them. Portable: no Windows
// header, texts are bytes (UTF-8 or the system's ANSI code page).
#pragma once

#include <string>

namespace vexa {

// True when `name` can stand alone as a file name inside a folder: not
// empty; no control character (below 0x20) and none of < > : " | ? * \ /
// (so no folder part, drive or stream); not ending in a dot or a space
// (Windows drops them, so "a." would land on "a", and "." and ".." name
// folders); and not a device name: CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, CONIN$ or CONOUT$, in any case, also with an extension
// ("nul.txt") or with spaces before the dot ("con .log").
bool IsSafeBareFileName(const std::string& name);

// `name` with the ASCII letters a-z turned into A-Z and every other byte
// kept: two names name the same file when their folded forms are equal.
//
// ASCII folding is what the installer's names need ("A.DLL" beside
// "a.dll"). A Windows folder also folds letters beyond ASCII ("Ä"/"ä"),
// which this does not, and in a double-byte code page a trail byte in the
// letter range is folded as if it were a letter; so names differing only in
// such characters may compare unequal, or (rarely) equal, here.
std::string FoldFileNameCase(const std::string& name);

// FoldFileNameCase(a) == FoldFileNameCase(b), without the copies.
bool SameFileName(const std::string& a, const std::string& b);

}  // namespace vexa
