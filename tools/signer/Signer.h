// Signing a published release for the programs' signature check: each
// signed file gets a detached signature "<file>.sig" beside it, RSA PKCS#1
// v1.5 over SHA-256 of the file's exact bytes, the raw signature as OpenSSL
// writes it. A host program's code (OpenSSL's libcrypto).
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

namespace vexa::signer {

// The files of a server tree that carry signatures, relative to its root:
// the update manifest (whose items carry their own SHA-256), the content
// list, the subscription list and the channel package.
inline constexpr const char* kSignedTreeFiles[] = {
    "vexabox/update.xml",
    "vexabox/content.xml",
    "rss/vexabox.opml",
    "vexachannels/channel.zip",
};

// An RSA private key of 2048 bits or more.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // Reads a PEM private key (an encrypted one asks for its pass phrase on
    // the terminal). False with `error` set when the file cannot be read, is
    // no private key, no RSA key or too short a key.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_key != nullptr; }

    // Signs the file at `path` and writes `path` + ".sig": the signature goes
    // to a temporary file first, every write and the close are checked, and
    // only then is it renamed into place, so a partial signature file never
    // appears. False with `error` set on any failure (nothing is left).
    bool SignFile(const std::string& path, std::string& error) const;

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
};

// The signature file of `path`.
std::string SignatureFileOf(const std::string& path);

}  // namespace vexa::signer
