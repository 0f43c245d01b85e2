// Signed releases: the publisher signs what the content server serves with
// its private key; the programs carry the matching public key (built in
// from the build's key setting) and check each signed file before anything
// reads it. Signatures are RSA (3072 bits) PKCS#1 v1.5 over SHA-256, in a
// detached file "<path>.sig" holding the raw signature bytes as OpenSSL
// writes them (big-endian). The system's cryptography (CryptoAPI,
// PROV_RSA_AES) does the work; nothing here is hand-written cryptography.
// Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa {

// The file a signature travels in: `path` + ".sig".
inline constexpr char kSignatureSuffix[] = ".sig";
// A signature file is a few hundred bytes; anything longer is no signature.
constexpr size_t kMaxSignatureBytes = 4096;

// The public key built into this program (DER SubjectPublicKeyInfo); empty
// in a build without a release key, which checks nothing.
const std::vector<unsigned char>& ReleasePublicKey();
// Whether this build checks signatures at all.
bool ReleaseSigningEnabled();

// Whether `signature` is a valid signature of `bytes` by the private key of
// `publicKey` (DER SubjectPublicKeyInfo of an RSA key). False for any
// malformed key or signature.
bool VerifySignature(const std::vector<unsigned char>& publicKey, const std::string& bytes,
                     const std::string& signature);
// The same with the built-in release key; false when there is none.
bool VerifyReleaseSignature(const std::string& bytes, const std::string& signature);

// SHA-256 of `bytes` / of a whole file, as 64 lower-case hex digits.
// False when the hash cannot be made or the file cannot be read.
bool Sha256Hex(const std::string& bytes, std::string& hex);
bool FileSha256Hex(const std::wstring& path, std::string& hex);

}  // namespace vexa
