// Host programs from tests under Wine: Wine starts a host (Unix) program like
// any other, and shows the host's files under their Unix names through
// wine_get_unix_file_name. Used to make host links and to sign test files
// with the host's openssl.
#pragma once

#include <string>

namespace vexa::test {

// The host's name of `path` (a Windows path); empty when not under Wine.
std::string HostFileName(const std::wstring& path);

// Starts the host program at Windows path `program` (e.g. "Z:\\bin\\ln")
// with `commandLine` (its whole command line, program name first; Wine
// hands the arguments over split as Windows splits them) and waits up to
// `waitMs`. Wine may report a host program ended before it has run to its
// end: callers wait for what the program makes.
bool StartHostProgram(const std::wstring& program, const std::string& commandLine, unsigned long waitMs);

// Signs `file` with the PEM private key `privateKey` (both Windows paths)
// through the host's openssl (SHA-256, RSA PKCS#1 v1.5), writing the raw
// signature to `signature`. True once the signature file is there whole
// (`signatureBytes` long).
bool SignWithHostOpenssl(const std::wstring& file, const std::wstring& privateKey, const std::wstring& signature,
                         size_t signatureBytes = 384);

}  // namespace vexa::test
