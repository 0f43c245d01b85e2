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
// Files are hashed in blocks of this many bytes.
constexpr size_t kHashBlockBytes = 64 * 1024;
// A DER public key longer than this is no key we accept (an RSA key of
// 16384 bits, the largest the system's provider takes, needs about 2100).
constexpr size_t kMaxPublicKeyBytes = 4096;

// The public key built into this program (DER SubjectPublicKeyInfo); empty
// in a build without a release key, which checks nothing.
const std::vector<unsigned char>& ReleasePublicKey();
// Whether this build checks signatures at all.
bool ReleaseSigningEnabled();

// Whether `signature` is a valid signature of `bytes` by the private key of
// `publicKey` (DER SubjectPublicKeyInfo of an RSA key of 2048 to 16384
// bits). False for any malformed, other or shorter key and for a signature
// whose length is not the key's modulus length.
bool VerifySignature(const std::vector<unsigned char>& publicKey, const std::string& bytes,
                     const std::string& signature);
// The same with the built-in release key; false when there is none.
bool VerifyReleaseSignature(const std::string& bytes, const std::string& signature);
// The same for the whole file at `path`, read in blocks of kHashBlockBytes
// (a large package is never held in memory at once); false also when the
// file cannot be read. The file is open without write sharing while it is
// hashed.
bool VerifyFileSignature(const std::vector<unsigned char>& publicKey, const std::wstring& path,
                         const std::string& signature);
bool VerifyReleaseFileSignature(const std::wstring& path, const std::string& signature);

// SHA-256 of `bytes` / of a whole file, as 64 lower-case hex digits.
// False when the hash cannot be made or the file cannot be read.
bool Sha256Hex(const std::string& bytes, std::string& hex);
bool FileSha256Hex(const std::wstring& path, std::string& hex);

}  // namespace vexa
