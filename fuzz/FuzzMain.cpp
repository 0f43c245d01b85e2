// The libFuzzer entry of one fuzz target: runs the check named by
// VEXA_FUZZ_CHECK (set per target by vexa_add_fuzzer) and aborts on a
// complaint, so libFuzzer keeps the input as a crash. Checks that need files
// get a private temporary folder, removed when the process ends.
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#ifndef VEXA_FUZZ_CHECK
#error "VEXA_FUZZ_CHECK names the check this target runs"
#endif

namespace {

std::string g_workFolder;

void RemoveWorkFolder() {
    std::error_code ec;
    if (!g_workFolder.empty()) std::filesystem::remove_all(g_workFolder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexa-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_workFolder = pattern;
    std::atexit(RemoveWorkFolder);
    vexa::fuzz::SetWorkFolder(g_workFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string complaint = vexa::fuzz::VEXA_FUZZ_CHECK(data, size);
    if (!complaint.empty()) {
        std::fprintf(stderr, "==fuzz check failed== %s\n", complaint.c_str());
        std::abort();
    }
    return 0;
}
