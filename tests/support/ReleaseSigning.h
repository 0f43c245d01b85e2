// Signing for tests: what the publisher signs in a release, signed here with
// the build's demo key (or the other test key) through the host's openssl,
// so a test server can serve signed files as the real server does.
#pragma once

#include <string>

namespace vexa::test {

// The build's demo private key and an unrelated second one (Windows paths);
// empty when the build has none.
std::wstring DemoPrivateKey();
std::wstring OtherPrivateKey();

// The server paths a release signs (a query aside).
bool IsReleaseSignedPath(const std::string& path);

// Signs `bytes` with `privateKey` (PEM); the signature's raw bytes. Results
// are kept for the run, so the same bytes are signed once.
bool SignBytes(const std::string& bytes, std::string& signature, const std::wstring& privateKey);
// The same with the demo key.
bool SignForRelease(const std::string& bytes, std::string& signature);

// Signs a tree the publisher wrote (`root` with a trailing backslash) as
// the release pipeline does: each file a release signs that is there gets
// its "<file>.sig", made with `privateKey` (the demo key when empty). True
// in a build without a release key, which signs nothing.
bool SignPublishedTree(const std::wstring& root, const std::wstring& privateKey = std::wstring());

}  // namespace vexa::test
