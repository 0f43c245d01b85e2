// vexasign: signs a published release for the programs' signature check.
//   vexasign --key PRIVATE.pem --tree DIR     signs each of the tree's signed
//                                             files present under DIR
//   vexasign --key PRIVATE.pem --file FILE... signs the files named
// Both may be given together. Each file gets "<file>.sig" beside it. Exit
// code 0 when everything was signed, 1 on any failure (the key is read
// before anything is written), 2 for a wrong command line.
// A host program: it runs on the build machine.
#include "tools/signer/Signer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: vexasign --key PRIVATE.pem [--tree DIR] [--file FILE]...\n");
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    std::string keyPath;
    std::vector<std::string> trees;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--key") keyPath = value;
        else if (option == "--tree") trees.push_back(value);
        else if (option == "--file") files.push_back(value);
        else {
            std::fprintf(stderr, "vexasign: unknown option %s\n", option.c_str());
            Usage();
            return 2;
        }
    }
    if (keyPath.empty() || (trees.empty() && files.empty())) {
        Usage();
        return 2;
    }

    std::vector<std::string> toSign;
    for (const std::string& tree : trees) {
        if (!IsFolder(tree)) {
            std::fprintf(stderr, "vexasign: %s is not a folder\n", tree.c_str());
            return 1;
        }
        std::string root = tree;
        if (root.back() != '/') root += '/';
        size_t found = 0;
        for (const char* relative : vexa::signer::kSignedTreeFiles) {
            const std::string path = root + relative;
            if (IsRegularFile(path)) {
                toSign.push_back(path);
                ++found;
            } else {
                std::printf("vexasign: %s is not in the tree, not signed\n", path.c_str());
            }
        }
        if (found == 0) {
            std::fprintf(stderr, "vexasign: nothing to sign under %s\n", tree.c_str());
            return 1;
        }
    }
    for (const std::string& file : files) {
        if (!IsRegularFile(file)) {
            std::fprintf(stderr, "vexasign: %s is not a file\n", file.c_str());
            return 1;
        }
        toSign.push_back(file);
    }

    std::string error;
    vexa::signer::SigningKey key;
    if (!key.Load(keyPath, error)) {
        std::fprintf(stderr, "vexasign: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& path : toSign) {
        if (!key.SignFile(path, error)) {
            std::fprintf(stderr, "vexasign: %s\n", error.c_str());
            return 1;
        }
        std::printf("signed %s\n", path.c_str());
    }
    if (std::fflush(stdout) != 0) return 1;
    return 0;
}
