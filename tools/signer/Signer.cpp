// Signing files with an RSA private key through libcrypto's EVP interface.
#include "tools/signer/Signer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <vector>

namespace vexa::signer {
namespace {

// Load rejects RSA keys below this size. Files are signed in blocks of kReadBlock bytes, so a
// large file is never held in memory whole.
constexpr int kMinKeyBits = 2048;
constexpr size_t kReadBlock = 64 * 1024;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The oldest error OpenSSL queued, as text, and the queue cleared.
std::string OpenSslError() {
    // ERR_get_error takes the oldest queued code, and clearing the rest keeps stale entries out of
    // the next message; 0 means nothing was queued. ERR_error_string_n cuts the text to fit the
    // 256-byte buffer.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

}  // namespace

void SigningKey::KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

SigningKey::SigningKey() = default;
SigningKey::~SigningKey() = default;

std::string SignatureFileOf(const std::string& path) {
    return path + ".sig";
}

bool SigningKey::Load(const std::string& path, std::string& error) {
    // The old key is dropped first, so a failed Load leaves IsLoaded false rather than keeping a
    // previous key.
    m_key.reset();
    // Clearing the queue makes OpenSslError report an error from this call, not an earlier one.
    ERR_clear_error();
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) {
        error = "cannot open the private key " + path + ": " + OpenSslError();
        return false;
    }
    // With no callback and no user data, OpenSSL uses its default pass-phrase prompt for an
    // encrypted key.
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        error = path + " holds no PEM private key: " + OpenSslError();
        return false;
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        error = path + " is not an RSA key";
        return false;
    }
    // A 1024-bit key fails here with the message "... is an RSA key of 1024 bits; 2048 or more are
    // needed".
    const int bits = EVP_PKEY_get_bits(key.get());
    if (bits < kMinKeyBits) {
        error = path + " is an RSA key of " + std::to_string(bits) + " bits; 2048 or more are needed";
        return false;
    }
    m_key = std::move(key);
    return true;
}

bool SigningKey::SignFile(const std::string& path, std::string& error) const {
    if (!m_key) {
        error = "no key loaded";
        return false;
    }
    ERR_clear_error();
    UniqueFile in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    // EVP_DigestSignInit fills keyContext; the padding is then set on it explicitly. The || chain
    // stops at the first failure, so no call is made when the context is null.
    EVP_PKEY_CTX* keyContext = nullptr;  // owned by `context`
    if (!context || EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, m_key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0) {
        error = "cannot start signing " + path + ": " + OpenSslError();
        return false;
    }
    std::vector<unsigned char> block(kReadBlock);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0 && EVP_DigestSignUpdate(context.get(), block.data(), got) != 1) {
            error = "cannot sign " + path + ": " + OpenSslError();
            return false;
        }
        // A short read ends the loop, whether from end of file or a read error; ferror below tells
        // the two apart. A 150 KiB file reads 64, 64 and 22 KiB. A file of exactly 128 KiB reads
        // 64, 64 and then 0, with no update for the 0.
        if (got < block.size()) break;
    }
    if (std::ferror(in.get())) {
        error = "cannot read " + path;
        return false;
    }
    in.reset();

    size_t length = 0;
    // The first call, with a null buffer, only asks for the length; the second writes the
    // signature and sets the real length. That length must equal the key's size in bytes, e.g. 256
    // for a 2048-bit key.
    if (EVP_DigestSignFinal(context.get(), nullptr, &length) != 1) {
        error = "cannot sign " + path + ": " + OpenSslError();
        return false;
    }
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSignFinal(context.get(), signature.data(), &length) != 1 ||
        length != static_cast<size_t>(EVP_PKEY_get_size(m_key.get()))) {
        error = "cannot sign " + path + ": " + OpenSslError();
        return false;
    }
    signature.resize(length);

    const std::string target = SignatureFileOf(path);
    // For "a.xml" the signature is written to "a.xml.sig.tmp" and then renamed to "a.xml.sig".
    const std::string temporary = target + ".tmp";
    UniqueFile out(std::fopen(temporary.c_str(), "wb"));
    if (!out) {
        error = "cannot create " + temporary;
        return false;
    }
    const bool written = std::fwrite(signature.data(), 1, signature.size(), out.get()) == signature.size() &&
                         std::fflush(out.get()) == 0;
    // release() hands the FILE to fclose so the deleter does not close it a second time. The close
    // result is checked because buffered write errors can surface there.
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed) {
        // The temporary file is removed on every failure after it was created, so no partial
        // signature stays behind.
        std::remove(temporary.c_str());
        error = "cannot write " + temporary;
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot rename " + temporary + " to " + target;
        return false;
    }
    return true;
}

}  // namespace vexa::signer
