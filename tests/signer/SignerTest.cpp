// vexasign end to end: it signs the signed files of a server tree (and
// files named one by one) so that libcrypto verifies each signature against
// the file's exact bytes with the public key, skips what the tree lacks,
// and refuses a key it cannot use before it writes anything.
#include "tools/signer/Signer.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vexa::signer {
namespace {

namespace fs = std::filesystem;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using UniqueKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Whether `signature` is an RSA PKCS#1 v1.5 SHA-256 signature of `bytes`
// by the private half of `key`.
bool Verifies(EVP_PKEY* key, const std::string& bytes, const std::string& signature) {
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

void WritePrivateKey(EVP_PKEY* key, const fs::path& path) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_file(path.c_str(), "w"));
    ASSERT_TRUE(bio);
    ASSERT_EQ(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
}

void WritePublicKey(EVP_PKEY* key, const fs::path& path) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_file(path.c_str(), "w"));
    ASSERT_TRUE(bio);
    ASSERT_EQ(PEM_write_bio_PUBKEY(bio.get(), key), 1);
}

struct SignerRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

SignerRun RunSigner(const std::string& arguments) {
    SignerRun run;
    const std::string command = std::string("\"") + VEXA_SIGNER_PATH + "\" " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, got);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Every file below `root` whose name ends in `suffix`.
std::vector<std::string> FilesEndingIn(const fs::path& root, const std::string& suffix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(fs::relative(entry.path(), root).string());
    }
    return found;
}

// Contents of the four signed files: text with line ends of both kinds, and
// a package with every byte value, so "exact bytes" means exact.
std::string ContentOf(const std::string& relative) {
    if (relative == "vexachannels/channel.zip") {
        std::string bytes = "PK\x03\x04";
        for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i & 0xff);
        return bytes;
    }
    return "<?xml version=\"1.0\"?>\r\n<!--1.0.0.1-->\n<root>" + relative + "</root>\r\n";
}

class Signer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_key.reset(EVP_RSA_gen(3072));
        s_other.reset(EVP_RSA_gen(3072));
        ASSERT_TRUE(s_key && s_other);
    }
    static void TearDownTestSuite() {
        s_key.reset();
        s_other.reset();
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(VEXA_SIGNER_TEST_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "keys");
        m_tree = m_root / "tree";
        fs::create_directories(m_tree);
        m_keyFile = m_root / "keys" / "private.pem";
        ASSERT_NO_FATAL_FAILURE(WritePrivateKey(s_key.get(), m_keyFile));
    }

    static UniqueKey s_key;
    static UniqueKey s_other;
    fs::path m_root, m_tree, m_keyFile;
};

UniqueKey Signer::s_key;
UniqueKey Signer::s_other;

TEST_F(Signer, SignsEachSignedFileOfATree) {
    for (const char* relative : kSignedTreeFiles) ASSERT_NO_FATAL_FAILURE(WriteAll(m_tree / relative, ContentOf(relative)));
    // Files the programs check by other means are left alone.
    ASSERT_NO_FATAL_FAILURE(WriteAll(m_tree / "vexabox/versionnumber.txt", "VL:1.0.0.1\r\n"));
    ASSERT_NO_FATAL_FAILURE(WriteAll(m_tree / "vexabox/files/vexabox.exe", "MZ"));

    const SignerRun run = RunSigner("--key " + Quoted(m_keyFile) + " --tree " + Quoted(m_tree));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    for (const char* relative : kSignedTreeFiles) {
        SCOPED_TRACE(relative);
        const std::string bytes = ReadAll(m_tree / relative);
        const std::string signature = ReadAll(m_tree / SignatureFileOf(relative));
        ASSERT_EQ(signature.size(), 384u);  // the modulus length of a 3072-bit key
        EXPECT_TRUE(Verifies(s_key.get(), bytes, signature));
        EXPECT_FALSE(Verifies(s_other.get(), bytes, signature));
        std::string changed = bytes;
        changed[changed.size() / 2] ^= 0x01;
        EXPECT_FALSE(Verifies(s_key.get(), changed, signature));
    }
    std::vector<std::string> signatures = FilesEndingIn(m_tree, ".sig");
    EXPECT_EQ(signatures.size(), 4u);
    EXPECT_TRUE(FilesEndingIn(m_tree, ".tmp").empty());
}

TEST_F(Signer, SkipsWhatTheTreeLacks) {
    const struct {
        std::vector<std::string> present;
    } cases[] = {
        {{"vexabox/update.xml"}},
        {{"vexabox/content.xml", "vexachannels/channel.zip"}},
        {{"rss/vexabox.opml", "vexabox/update.xml", "vexabox/content.xml"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_tree);
        for (const std::string& relative : c.present) ASSERT_NO_FATAL_FAILURE(WriteAll(m_tree / relative, ContentOf(relative)));
        const SignerRun run = RunSigner("--key " + Quoted(m_keyFile) + " --tree " + Quoted(m_tree));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const char* relative : kSignedTreeFiles) {
            SCOPED_TRACE(relative);
            const bool present = fs::exists(m_tree / relative);
            EXPECT_EQ(fs::exists(m_tree / SignatureFileOf(relative)), present);
            if (present) {
                EXPECT_TRUE(Verifies(s_key.get(), ReadAll(m_tree / relative), ReadAll(m_tree / SignatureFileOf(relative))));
            } else {
                EXPECT_NE(run.output.find(std::string(relative) + " is not in the tree"), std::string::npos) << run.output;
            }
        }
    }
    // A tree without any of them is most likely the wrong folder.
    fs::remove_all(m_tree);
    fs::create_directories(m_tree / "vexabox");
    const SignerRun empty = RunSigner("--key " + Quoted(m_keyFile) + " --tree " + Quoted(m_tree));
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.output.find("nothing to sign"), std::string::npos) << empty.output;
}

TEST_F(Signer, RefusesAKeyItCannotUseAndWritesNothing) {
    UniqueKey small(EVP_RSA_gen(1024));
    UniqueKey elliptic(EVP_EC_gen("P-256"));
    ASSERT_TRUE(small && elliptic);
    ASSERT_NO_FATAL_FAILURE(WritePrivateKey(small.get(), m_root / "keys" / "small.pem"));
    ASSERT_NO_FATAL_FAILURE(WritePrivateKey(elliptic.get(), m_root / "keys" / "ec.pem"));
    ASSERT_NO_FATAL_FAILURE(WritePublicKey(s_key.get(), m_root / "keys" / "public.pem"));
    ASSERT_NO_FATAL_FAILURE(WriteAll(m_root / "keys" / "garbage.pem", "-----BEGIN PRIVATE KEY-----\nnot a key\n"));
    std::string truncated = ReadAll(m_keyFile);
    truncated.resize(truncated.size() / 2);
    ASSERT_NO_FATAL_FAILURE(WriteAll(m_root / "keys" / "truncated.pem", truncated));

    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"missing.pem", "cannot open the private key"},
        {"garbage.pem", "holds no PEM private key"},
        {"truncated.pem", "holds no PEM private key"},
        {"public.pem", "holds no PEM private key"},
        {"ec.pem", "is not an RSA key"},
        {"small.pem", "1024 bits; 2048 or more are needed"},
    };
    for (const char* relative : kSignedTreeFiles) ASSERT_NO_FATAL_FAILURE(WriteAll(m_tree / relative, ContentOf(relative)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const SignerRun run = RunSigner("--key " + Quoted(m_root / "keys" / c.key) + " --tree " + Quoted(m_tree));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(FilesEndingIn(m_tree, ".sig").empty());
        EXPECT_TRUE(FilesEndingIn(m_tree, ".tmp").empty());
    }
}

TEST_F(Signer, SignsNamedFilesAndReplacesAnOldSignature) {
    const fs::path file = m_root / "release" / "channel.zip";
    ASSERT_NO_FATAL_FAILURE(WriteAll(file, ContentOf("vexachannels/channel.zip")));
    ASSERT_NO_FATAL_FAILURE(WriteAll(SignatureFileOf(file.string()), "an old signature"));
    const SignerRun run = RunSigner("--key " + Quoted(m_keyFile) + " --file " + Quoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Verifies(s_key.get(), ReadAll(file), ReadAll(SignatureFileOf(file.string()))));

    // A file that is not there fails before the key is even read.
    const SignerRun missing = RunSigner("--key " + Quoted(m_keyFile) + " --file " + Quoted(m_root / "none.xml"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("is not a file"), std::string::npos) << missing.output;
}

TEST_F(Signer, CommandLine) {
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {
        {"", 2},
        {"--key " + Quoted(m_keyFile), 2},                // nothing to sign
        {"--tree " + Quoted(m_tree), 2},                  // no key
        {"--key " + Quoted(m_keyFile) + " --tree", 2},    // option without its value
        {"--key " + Quoted(m_keyFile) + " --sign x", 2},  // unknown option
        {"--key " + Quoted(m_keyFile) + " --tree " + Quoted(m_root / "no-such-folder"), 1},
    };
    for (const auto& c : cases) {
        const SignerRun run = RunSigner(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    }
}

}  // namespace
}  // namespace vexa::signer
