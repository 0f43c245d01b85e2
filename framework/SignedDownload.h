// The check of a signed file as it is downloaded: its signature comes from
// the same server at the file's URL + ".sig" and must verify over the exact
// bytes served, with the release key built into the program. A build
// without a release key checks nothing: every file passes.
#pragma once

#include "framework/InternetFetch.h"

#include <string>

namespace vexa {

// Whether `bytes`, served at `url`, may be used: true in a build without a
// release key; otherwise only when url + ".sig" is served (status 200,
// bounded) and verifies over `bytes`. A cancelled fetch fails.
bool IsServedFileSigned(CFetchControl& control, const std::string& url, const std::string& bytes);

// Whether a file of a signed manifest's item may be installed: true in a
// build without a release key; otherwise only when the manifest named its
// SHA-256 and the file's bytes have exactly that hash.
bool ItemMatchesHash(const std::wstring& file, const std::string& sha256Hex);

}  // namespace vexa
