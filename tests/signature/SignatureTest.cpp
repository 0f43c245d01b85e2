// The programs' side of signed releases, under the system's cryptography:
// signatures made by OpenSSL with the build's demo key pass, any change to
// the data, the signature or the key fails; SHA-256 answers its known
// values, for files too; the built-in key is the build's; and the build's
// published trees carry a hash on every manifest item and signatures that
// the built-in key accepts.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/ReleaseSignature.h"
#include "framework/Text.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa {
namespace {

using test::BuildPath;
using test::FreshTestFolder;

std::wstring Fixture(const std::wstring& name) {
    return BuildPath(L"tests\\signature\\fixtures\\" + name);
}

std::string ReadText(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes, 64 << 20)) << WideToUtf8(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> ReadKey(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes, 1 << 16)) << WideToUtf8(path);
    return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

class Signatures : public ::testing::Test {
protected:
    void SetUp() override {
        m_demoKey = ReadKey(Fixture(L"demo-public.der"));
        m_otherKey = ReadKey(Fixture(L"other-public.der"));
        m_data = ReadText(Fixture(L"sample.txt"));
        m_signature = ReadText(Fixture(L"sample.txt.demo.sig"));
        ASSERT_FALSE(m_demoKey.empty());
        ASSERT_FALSE(m_data.empty());
        ASSERT_EQ(m_signature.size(), 384u);  // RSA-3072
    }

    std::vector<unsigned char> m_demoKey, m_otherKey;
    std::string m_data, m_signature;
};

TEST_F(Signatures, ASignatureByTheKeyPasses) {
    EXPECT_TRUE(VerifySignature(m_demoKey, m_data, m_signature));
    EXPECT_TRUE(VerifyFileSignature(m_demoKey, Fixture(L"sample.txt"), m_signature));
    EXPECT_TRUE(VerifySignature(m_otherKey, m_data, ReadText(Fixture(L"sample.txt.other.sig"))));
}

TEST_F(Signatures, AnyChangeFails) {
    const std::string other = ReadText(Fixture(L"sample.txt.other.sig"));
    const std::string pss = ReadText(Fixture(L"sample.txt.pss.sig"));
    std::vector<unsigned char> truncatedKey = m_demoKey;
    truncatedKey.resize(truncatedKey.size() - 1);
    std::vector<unsigned char> changedKey = m_demoKey;
    changedKey[changedKey.size() - 10] ^= 0x01;  // a modulus byte
    const std::vector<unsigned char> garbageKey = {0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 'n', 'o', 't'};
    std::vector<unsigned char> oversizeKey = m_demoKey;
    oversizeKey.resize(kMaxPublicKeyBytes + 1);

    const struct {
        const char* what;
        const std::vector<unsigned char>& key;
        std::string data;
        std::string signature;
    } cases[] = {
        {"first data byte flipped", m_demoKey, Flipped(m_data, 0), m_signature},
        {"a middle data byte flipped", m_demoKey, Flipped(m_data, m_data.size() / 2), m_signature},
        {"last data byte flipped", m_demoKey, Flipped(m_data, m_data.size() - 1), m_signature},
        {"a byte added to the data", m_demoKey, m_data + "\n", m_signature},
        {"the data cut by a byte", m_demoKey, m_data.substr(0, m_data.size() - 1), m_signature},
        {"no data", m_demoKey, std::string(), m_signature},
        {"first signature byte flipped", m_demoKey, m_data, Flipped(m_signature, 0)},
        {"a middle signature byte flipped", m_demoKey, m_data, Flipped(m_signature, 200)},
        {"last signature byte flipped", m_demoKey, m_data, Flipped(m_signature, m_signature.size() - 1)},
        {"signature truncated", m_demoKey, m_data, m_signature.substr(0, m_signature.size() - 1)},
        {"signature half", m_demoKey, m_data, m_signature.substr(0, m_signature.size() / 2)},
        {"signature with a byte added", m_demoKey, m_data, m_signature + '\0'},
        {"signature with a zero byte in front", m_demoKey, m_data, std::string(1, '\0') + m_signature},
        {"empty signature", m_demoKey, m_data, std::string()},
        {"oversize signature", m_demoKey, m_data, std::string(kMaxSignatureBytes + 1, 'x')},
        {"signature reversed", m_demoKey, m_data, std::string(m_signature.rbegin(), m_signature.rend())},
        {"signature by the other key", m_demoKey, m_data, other},
        {"the other key's signature of changed data", m_otherKey, Flipped(m_data, 3), other},
        {"demo signature checked with the other key", m_otherKey, m_data, m_signature},
        {"PSS signature (PKCS#1 v1.5 only)", m_demoKey, m_data, pss},
        {"garbage key", garbageKey, m_data, m_signature},
        {"truncated key", truncatedKey, m_data, m_signature},
        {"changed key", changedKey, m_data, m_signature},
        {"oversize key", oversizeKey, m_data, m_signature},
        {"no key", std::vector<unsigned char>(), m_data, m_signature},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(VerifySignature(c.key, c.data, c.signature)) << c.what;
    }
}

TEST_F(Signatures, FilesAreCheckedAsTheyAreOnDisk) {
    const std::wstring folder = FreshTestFolder(L"signature_files");
    const std::wstring copy = folder + L"sample.txt";
    ASSERT_TRUE(WriteBytes(copy, m_data));
    EXPECT_TRUE(VerifyFileSignature(m_demoKey, copy, m_signature));
    ASSERT_TRUE(WriteBytes(copy, Flipped(m_data, m_data.size() - 1)));
    EXPECT_FALSE(VerifyFileSignature(m_demoKey, copy, m_signature));
    ASSERT_TRUE(WriteBytes(copy, m_data + "\r\n"));
    EXPECT_FALSE(VerifyFileSignature(m_demoKey, copy, m_signature));
    EXPECT_FALSE(VerifyFileSignature(m_demoKey, folder + L"missing.txt", m_signature));
    EXPECT_FALSE(VerifyFileSignature(m_demoKey, L"", m_signature));
    EXPECT_FALSE(VerifyFileSignature(m_demoKey, folder, m_signature));  // a folder
    DeleteTree(folder);
}

TEST(ReleaseKey, IsTheBuildsKey) {
#if VEXA_RELEASE_SIGNING
    EXPECT_TRUE(ReleaseSigningEnabled());
    EXPECT_EQ(ReleasePublicKey(), ReadKey(BuildPath(L"release-keys\\release-public.der")));
#if VEXA_RELEASE_TREES_SIGNED
    // The build signs its trees with the key it builds in, so a signature
    // of the server's manifest passes with the release key.
    const std::wstring manifest = BuildPath(L"server\\vexabox\\update.xml");
    const std::string signature = ReadText(manifest + L".sig");
    EXPECT_TRUE(VerifyReleaseSignature(ReadText(manifest), signature));
    EXPECT_TRUE(VerifyReleaseFileSignature(manifest, signature));
    EXPECT_FALSE(VerifyReleaseSignature(ReadText(manifest) + " ", signature));
#endif
#else
    EXPECT_FALSE(ReleaseSigningEnabled());
    EXPECT_TRUE(ReleasePublicKey().empty());
#endif
    // A build without a key accepts nothing through the release key; with
    // one, a signature by another key fails.
    const std::string data = ReadText(Fixture(L"sample.txt"));
    EXPECT_FALSE(VerifyReleaseSignature(data, ReadText(Fixture(L"sample.txt.other.sig"))));
    EXPECT_FALSE(VerifyReleaseFileSignature(Fixture(L"sample.txt"), ReadText(Fixture(L"sample.txt.other.sig"))));
}

TEST(Sha256, KnownAnswers) {
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // More than a block: hashed in several pieces.
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        std::string hex = "old";
        EXPECT_TRUE(Sha256Hex(c.bytes, hex));
        EXPECT_EQ(hex, c.hex) << c.bytes.size() << " bytes";
    }
}

TEST(Sha256, OfAFileEqualsThatOfItsBytes) {
    const std::wstring folder = FreshTestFolder(L"sha256_files");
    // Sizes around the block size, and an empty file.
    const size_t sizes[] = {0, 1, kHashBlockBytes - 1, kHashBlockBytes, kHashBlockBytes + 1,
                            3 * kHashBlockBytes + 17};
    unsigned state = 12345;
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        const std::wstring file = folder + L"data" + std::to_wstring(size) + L".bin";
        ASSERT_TRUE(WriteBytes(file, bytes));
        std::string fromFile, fromBytes;
        EXPECT_TRUE(FileSha256Hex(file, fromFile)) << size;
        EXPECT_TRUE(Sha256Hex(bytes, fromBytes));
        EXPECT_EQ(fromFile, fromBytes) << size;
        EXPECT_EQ(fromFile.size(), 64u);
    }
    std::string hex = "old";
    EXPECT_FALSE(FileSha256Hex(folder + L"missing.bin", hex));
    EXPECT_TRUE(hex.empty());
    DeleteTree(folder);
}

// Both of the build's published trees.
class PublishedTree : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(PublishedTree, ManifestItemsCarryTheHashOfTheirFile) {
    const std::wstring tree = BuildPath(GetParam());
    const std::string manifest = ReadText(tree + L"vexabox\\update.xml");
    TiXmlDocument document;
    document.Parse(manifest.c_str());
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    const TiXmlElement* root = document.RootElement();
    ASSERT_TRUE(root);
    int items = 0;
    for (const TiXmlElement* item = root->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        ++items;
        const auto text = [item](const char* name) {
            const TiXmlElement* element = item->FirstChildElement(name);
            return element && element->GetText() ? std::string(element->GetText()) : std::string();
        };
        const std::string relative = text("savepath") + text("name");
        SCOPED_TRACE(relative);
        const char* attribute = item->Attribute("sha256");
        ASSERT_TRUE(attribute);
        const std::string sha256 = attribute;
        ASSERT_EQ(sha256.size(), 64u);
        EXPECT_EQ(sha256.find_first_not_of("0123456789abcdef"), std::string::npos);
        std::string actual;
        ASSERT_TRUE(FileSha256Hex(tree + L"vexabox\\files\\" + Utf8ToWide(relative), actual));
        EXPECT_EQ(sha256, actual);
    }
    EXPECT_GT(items, 3);
}

// Every signature file below `folder` (relative paths, backslashes).
void FindSignatures(const std::wstring& root, const std::wstring& relative, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((root + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            FindSignatures(root, relative + name + L"\\", out);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, L".sig") == 0) {
            out.push_back(relative + name);
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

TEST_P(PublishedTree, SignaturesPassWithTheReleaseKey) {
    const std::wstring tree = BuildPath(GetParam());
    std::vector<std::wstring> found;
    FindSignatures(tree, L"", found);
#if VEXA_RELEASE_TREES_SIGNED
    const std::vector<std::wstring> expected = {L"rss\\vexabox.opml.sig", L"vexabox\\content.xml.sig",
                                                L"vexabox\\update.xml.sig", L"vexachannels\\channel.zip.sig"};
    std::vector<std::wstring> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    for (const std::wstring& relative : found) {
        SCOPED_TRACE(WideToUtf8(relative));
        const std::wstring file = tree + relative.substr(0, relative.size() - 4);
        const std::string signature = ReadText(tree + relative);
        EXPECT_TRUE(VerifyReleaseFileSignature(file, signature));
        const std::string bytes = ReadText(file);
        EXPECT_TRUE(VerifyReleaseSignature(bytes, signature));
        EXPECT_FALSE(VerifyReleaseSignature(Flipped(bytes, bytes.size() / 2), signature));
    }
#else
    EXPECT_TRUE(found.empty()) << "a build that knows no private key publishes its trees unsigned";
#endif
}

INSTANTIATE_TEST_SUITE_P(BuildTrees, PublishedTree, ::testing::Values(L"server\\", L"server-demo\\"));

}  // namespace
}  // namespace vexa
