// Helpers of the checks: field splitting, the work folder and the regression
// inputs kept in the repository.
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef VEXA_FUZZ_REGRESSIONS
#error "VEXA_FUZZ_REGRESSIONS names the folder of the regression inputs"
#endif

namespace vexa::fuzz {
namespace {

std::string& WorkFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

std::wstring Utf16Units(const unsigned char* data, size_t size) {
    std::wstring text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

void SetWorkFolder(const std::string& folder) { WorkFolder() = folder; }

std::string WorkPath(const std::string& name) {
    const std::string& folder = WorkFolder();
    return folder.empty() ? name : folder + "/" + name;
}

std::vector<RegressionInput> RegressionInputs(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<RegressionInput> inputs;
    const fs::path root = fs::path(VEXA_FUZZ_REGRESSIONS) / folder;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return inputs;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        RegressionInput input;
        input.path = it->path().generic_string();
        std::ifstream in(it->path(), std::ios::binary);
        input.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const RegressionInput& a, const RegressionInput& b) { return a.path < b.path; });
    return inputs;
}

std::string ReplayRegressions(Check check, const std::string& folder) {
    std::string complaints;
    for (const RegressionInput& input : RegressionInputs(folder)) {
        const std::string complaint = check(input.bytes.data(), input.bytes.size());
        if (!complaint.empty()) complaints += input.path + ": " + complaint + "\n";
    }
    return complaints;
}

}  // namespace vexa::fuzz
