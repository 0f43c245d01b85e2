#include "ReleaseSigning.h"

#include "HostTools.h"
#include "Processes.h"
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/ReleaseSignature.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vexa::test {

namespace {

// A host path as Wine shows it.
std::wstring FromHostPath(const wchar_t* path) {
    if (!path || !*path) return std::wstring();
    std::wstring windows = L"Z:";
    windows += path;
    for (wchar_t& c : windows)
        if (c == L'/') c = L'\\';
    return windows;
}

}  // namespace

std::wstring DemoPrivateKey() { return FromHostPath(VEXA_TEST_DEMO_PRIVATE_KEY); }
std::wstring OtherPrivateKey() { return FromHostPath(VEXA_TEST_OTHER_PRIVATE_KEY); }

bool IsReleaseSignedPath(const std::string& path) {
    const std::string bare = path.substr(0, path.find('?'));
    return bare == "/vexabox/update.xml" || bare == "/vexabox/content.xml" || bare == "/rss/vexabox.opml" ||
           bare == "/vexachannels/channel.zip";
}

bool SignBytes(const std::string& bytes, std::string& signature, const std::wstring& privateKey) {
    static std::mutex lock;
    static std::map<std::pair<std::wstring, std::string>, std::string> signedBefore;
    static unsigned counter = 0;
    signature.clear();
    if (privateKey.empty()) return false;
    std::lock_guard<std::mutex> hold(lock);
    const auto key = std::make_pair(privateKey, bytes);
    if (const auto found = signedBefore.find(key); found != signedBefore.end()) {
        signature = found->second;
        return true;
    }
    const std::wstring folder = FreshTestFolder(L"signing-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                                std::to_wstring(++counter));
    const std::wstring file = folder + L"signed.bin";
    const std::wstring sig = folder + L"signed.bin.sig";
    std::vector<unsigned char> out;
    if (!WriteWholeFile(file, bytes) || !SignWithHostOpenssl(file, privateKey, sig) ||
        !ReadFileBytes(sig, out, kMaxSignatureBytes))
        return false;
    signature.assign(out.begin(), out.end());
    signedBefore.emplace(key, signature);
    DeleteTree(folder);
    return true;
}

bool SignForRelease(const std::string& bytes, std::string& signature) {
    return SignBytes(bytes, signature, DemoPrivateKey());
}

bool SignPublishedTree(const std::wstring& root, const std::wstring& privateKey) {
    if (!ReleaseSigningEnabled()) return true;
    const std::wstring key = privateKey.empty() ? DemoPrivateKey() : privateKey;
    for (const wchar_t* file : {L"vexabox\\update.xml", L"vexabox\\content.xml", L"rss\\vexabox.opml",
                                L"vexachannels\\channel.zip"}) {
        std::vector<unsigned char> bytes;
        if (!ReadFileBytes(root + file, bytes, 64u << 20)) continue;  // not in this tree
        std::string signature;
        if (!SignBytes(std::string(bytes.begin(), bytes.end()), signature, key) ||
            !WriteWholeFile(root + file + L".sig", signature))
            return false;
    }
    return true;
}

}  // namespace vexa::test
