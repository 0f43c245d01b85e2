// vexapack: packs files into the installer's payload and writes it as one
// zlib stream, ready to be stored as the installer's "SETUP" resource.
//   vexapack --register NAME --out FILE file1 [file2 ...]
// A host program: it runs on the build machine.
#include "framework/FileNameRules.h"
#include "setup/Payload.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: vexapack --register NAME --out FILE file1 [file2 ...]\n");
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The host keeps no creation time in stat, and the access time changes as
// soon as the packer reads the file; the modification time stands for all
// three, which also makes packing the same files twice give the same bytes.
bool ReadPayloadFile(const std::string& path, vexa::PayloadFile& file) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "vexapack: %s: not a readable file\n", path.c_str());
        return false;
    }
    file.name = BaseName(path);
    if (!vexa::IsSafePayloadFileName(file.name)) {
        std::fprintf(stderr, "vexapack: %s: not a name the installer can create\n", path.c_str());
        return false;
    }
    if (!ReadFileBytes(path, file.bytes)) {
        std::fprintf(stderr, "vexapack: %s: cannot read\n", path.c_str());
        return false;
    }
    // The installer refuses empty files, and sizes are 32-bit.
    if (file.bytes.empty() || file.bytes.size() > UINT32_MAX) {
        std::fprintf(stderr, "vexapack: %s: size must be 1 byte to 4 GB\n", path.c_str());
        return false;
    }
    const uint64_t written = vexa::UnixTimeToFileTime(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec));
    file.creationTime = written;
    file.lastAccessTime = written;
    file.lastWriteTime = written;
    return true;
}

bool WriteCompressed(const std::string& path, const std::vector<unsigned char>& payload) {
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, payload.data(), static_cast<uLong>(payload.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "vexapack: compression failed\n");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vexapack: %s: cannot write\n", path.c_str());
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string registerName;
    std::string outPath;
    bool haveRegister = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--register" || arg == "--out") && i + 1 < argc) {
            (arg == "--out" ? outPath : registerName) = argv[++i];
            haveRegister = haveRegister || arg == "--register";
        } else if (arg.compare(0, 2, "--") == 0) {
            Usage();
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (!haveRegister || outPath.empty() || inputs.empty()) {
        Usage();
        return 2;
    }

    std::vector<vexa::PayloadFile> files(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!ReadPayloadFile(inputs[i], files[i]))
            return 1;
    }
    // The installer writes every file under its bare name and registers the
    // file named by registerName: a repeated name would overwrite an earlier
    // file, and a registerName naming no file would register nothing. Names
    // are compared without regard to ASCII case: "A.DLL" and "a.dll" are one
    // file in a Windows folder.
    bool registerFound = registerName.empty();
    for (size_t i = 0; i < files.size(); ++i) {
        registerFound = registerFound || vexa::SameFileName(files[i].name, registerName);
        for (size_t j = 0; j < i; ++j) {
            if (vexa::SameFileName(files[j].name, files[i].name)) {
                std::fprintf(stderr, "vexapack: %s: packed twice\n", files[i].name.c_str());
                return 1;
            }
        }
    }
    if (!registerFound) {
        std::fprintf(stderr, "vexapack: %s: not among the packed files\n", registerName.c_str());
        return 1;
    }
    const std::vector<unsigned char> payload = vexa::BuildPayload(registerName, files);

    // Whatever the installer would refuse is refused here, at build time.
    vexa::Payload check;
    std::string error;
    if (!vexa::ParsePayload(payload, check, error)) {
        std::fprintf(stderr, "vexapack: %s\n", error.c_str());
        return 1;
    }
    return WriteCompressed(outPath, payload) ? 0 : 1;
}
