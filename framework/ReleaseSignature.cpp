// Release signatures and SHA-256 through CryptoAPI: the provider of type
// PROV_RSA_AES (which has SHA-256) in a verify-only context, a public key
// imported from its DER SubjectPublicKeyInfo, and PKCS#1 v1.5 verification.
#include "ReleaseSignature.h"

#include "Handles.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstring>

namespace vexa {
namespace {

struct ProviderCloser {
    static HCRYPTPROV Empty() noexcept { return 0; }
    static void Close(HCRYPTPROV h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct CryptKeyCloser {
    static HCRYPTKEY Empty() noexcept { return 0; }
    static void Close(HCRYPTKEY h) noexcept { ::CryptDestroyKey(h); }
};
struct HashCloser {
    static HCRYPTHASH Empty() noexcept { return 0; }
    static void Close(HCRYPTHASH h) noexcept { ::CryptDestroyHash(h); }
};
struct LocalCloser {
    static void* Empty() noexcept { return nullptr; }
    static void Close(void* p) noexcept { ::LocalFree(p); }
};
using UniqueProvider = UniqueResource<HCRYPTPROV, ProviderCloser>;
using UniqueCryptKey = UniqueResource<HCRYPTKEY, CryptKeyCloser>;
using UniqueHash = UniqueResource<HCRYPTHASH, HashCloser>;
using UniqueLocal = UniqueResource<void*, LocalCloser>;

constexpr DWORD kSha256Bytes = 32;
constexpr DWORD kMinKeyBits = 2048;
constexpr DWORD kMaxKeyBits = 16384;

// One verify-only context for the whole run (no key container: only public
// keys and hashes are used). Acquiring a context reads the provider's
// registration and costs milliseconds, more than hashing a small file, and
// an update hashes every file it installs. Each hash and key object made
// from it belongs to one call on one thread.
HCRYPTPROV SharedProvider() {
    static const UniqueProvider provider = [] {
        UniqueProvider acquired;
        if (!::CryptAcquireContextW(acquired.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
            acquired.reset();
        return acquired;
    }();
    return provider.get();
}

bool HashBytes(HCRYPTHASH hash, const unsigned char* data, size_t size) {
    // CryptHashData takes a DWORD count; feed large inputs in blocks.
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, kHashBlockBytes));
        if (!::CryptHashData(hash, data, chunk, 0)) return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

// Hashes the whole file into `hash`, block by block. Writers are kept out
// while it is read, so the bytes hashed are the bytes of one version.
bool HashFile(HCRYPTHASH hash, const std::wstring& path) {
    if (path.empty()) return false;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    std::vector<unsigned char> block(kHashBlockBytes);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) return false;
        if (got == 0) return true;  // end of file
        if (got > block.size() || !::CryptHashData(hash, block.data(), got, 0)) return false;
    }
}

bool HashToHex(HCRYPTHASH hash, std::string& hex) {
    DWORD size = 0;
    DWORD sizeLength = sizeof(size);
    if (!::CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &sizeLength, 0) ||
        sizeLength != sizeof(size) || size != kSha256Bytes)
        return false;
    BYTE value[kSha256Bytes];
    DWORD valueLength = sizeof(value);
    if (!::CryptGetHashParam(hash, HP_HASHVAL, value, &valueLength, 0) || valueLength != kSha256Bytes) return false;
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * kSha256Bytes);
    for (BYTE b : value) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    hex = std::move(out);
    return true;
}

// One signature check: the key is imported and the signature's length
// checked against its modulus before any data is hashed.
class SignatureCheck {
public:
    bool Begin(const std::vector<unsigned char>& publicKey, const std::string& signature) {
        if (publicKey.empty() || publicKey.size() > kMaxPublicKeyBytes) return false;
        if (signature.empty() || signature.size() > kMaxSignatureBytes) return false;

        UniqueLocal decoded;
        CERT_PUBLIC_KEY_INFO* info = nullptr;
        DWORD infoSize = 0;
        if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, publicKey.data(),
                                   static_cast<DWORD>(publicKey.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                                   &infoSize))
            return false;
        decoded.reset(info);
        if (!info || infoSize < sizeof(*info) || !info->Algorithm.pszObjId ||
            std::strcmp(info->Algorithm.pszObjId, szOID_RSA_RSA) != 0)
            return false;

        const HCRYPTPROV provider = SharedProvider();
        if (!provider || !::CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, m_key.put())) return false;
        DWORD bits = 0;
        DWORD bitsLength = sizeof(bits);
        if (!::CryptGetKeyParam(m_key.get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &bitsLength, 0) ||
            bitsLength != sizeof(bits) || bits < kMinKeyBits || bits > kMaxKeyBits)
            return false;
        // A PKCS#1 signature is exactly as long as the modulus.
        if (signature.size() != (bits + 7) / 8) return false;
        // OpenSSL writes the signature big-endian; CryptoAPI reads it
        // little-endian.
        m_signature.assign(signature.rbegin(), signature.rend());
        return ::CryptCreateHash(SharedProvider(), CALG_SHA_256, 0, 0, m_hash.put()) != FALSE;
    }

    HCRYPTHASH Hash() const { return m_hash.get(); }

    bool Finish() {
        // The DigestInfo with SHA-256's object identifier is checked too
        // (no CRYPT_NOHASHOID).
        return ::CryptVerifySignatureW(m_hash.get(), m_signature.data(), static_cast<DWORD>(m_signature.size()),
                                       m_key.get(), nullptr, 0) != FALSE;
    }

private:
    // Declared first, so it is released after the key and the hash.
    UniqueCryptKey m_key;
    UniqueHash m_hash;
    std::vector<BYTE> m_signature;
};

}  // namespace

bool ReleaseSigningEnabled() {
    return !ReleasePublicKey().empty();
}

bool VerifySignature(const std::vector<unsigned char>& publicKey, const std::string& bytes,
                     const std::string& signature) {
    SignatureCheck check;
    return check.Begin(publicKey, signature) &&
           HashBytes(check.Hash(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
           check.Finish();
}

bool VerifyReleaseSignature(const std::string& bytes, const std::string& signature) {
    return ReleaseSigningEnabled() && VerifySignature(ReleasePublicKey(), bytes, signature);
}

bool VerifyFileSignature(const std::vector<unsigned char>& publicKey, const std::wstring& path,
                         const std::string& signature) {
    SignatureCheck check;
    return check.Begin(publicKey, signature) && HashFile(check.Hash(), path) && check.Finish();
}

bool VerifyReleaseFileSignature(const std::wstring& path, const std::string& signature) {
    return ReleaseSigningEnabled() && VerifyFileSignature(ReleasePublicKey(), path, signature);
}

bool Sha256Hex(const std::string& bytes, std::string& hex) {
    hex.clear();
    UniqueHash hash;
    return ::CryptCreateHash(SharedProvider(), CALG_SHA_256, 0, 0, hash.put()) &&
           HashBytes(hash.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
           HashToHex(hash.get(), hex);
}

bool FileSha256Hex(const std::wstring& path, std::string& hex) {
    hex.clear();
    UniqueHash hash;
    return ::CryptCreateHash(SharedProvider(), CALG_SHA_256, 0, 0, hash.put()) && HashFile(hash.get(), path) &&
           HashToHex(hash.get(), hex);
}

}  // namespace vexa
