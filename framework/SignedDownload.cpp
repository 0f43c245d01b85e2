#include "framework/SignedDownload.h"

#include "framework/ReleaseSignature.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vexa {

bool IsServedFileSigned(CFetchControl& control, const std::string& url, const std::string& bytes) {
    if (!ReleaseSigningEnabled()) return true;
    std::string signature;
    // No signature, an error answer or a signature file of any other size is
    // an unsigned file.
    if (!FetchUrlBytes(control, url + kSignatureSuffix, FetchLimits(), kMaxSignatureBytes, signature)) return false;
    return !control.Cancelled() && VerifyReleaseSignature(bytes, signature);
}

bool ItemMatchesHash(const std::wstring& file, const std::string& sha256Hex) {
    if (!ReleaseSigningEnabled()) return true;
    if (sha256Hex.size() != 64) return false;
    std::string expected = sha256Hex;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string actual;
    return FileSha256Hex(file, actual) && actual == expected;
}

}  // namespace vexa
