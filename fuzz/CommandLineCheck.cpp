// The launcher's command-line scan on an arbitrary command line (the input
// as UTF-16LE code units, as Windows hands it over): every path it returns
// stands between its option's quotes in the line, in order, and an option
// that is not in the line yields nothing.
#include "fuzz/FuzzCheck.h"
#include "launcher/LaunchRules.h"

namespace vexa::fuzz {

std::string CheckCommandLine(const unsigned char* data, size_t size) {
    const std::wstring line = Utf16Units(data, size);
    const BoxCommandLine parsed = ParseBoxCommandLine(line);

    if (line.find(L"-c:\"") == std::wstring::npos && !parsed.replaceTarget.empty())
        return "a replace target without a -c: option";
    if (parsed.replaceTarget.find(L'"') != std::wstring::npos) return "the replace target holds a quote";
    if (!parsed.replaceTarget.empty() && line.find(L"-c:\"" + parsed.replaceTarget + L"\"") == std::wstring::npos)
        return "the replace target is not quoted after -c: in the line";

    size_t from = 0;
    for (const std::wstring& target : parsed.deleteTargets) {
        if (target.find(L'"') != std::wstring::npos) return "a delete target holds a quote";
        const size_t at = line.find(L"-d:\"" + target + L"\"", from);
        if (at == std::wstring::npos) return "a delete target is not quoted after -d: in the line, in order";
        from = at + 4 + target.size() + 1;
    }

    // The scan is a function of the line alone.
    const BoxCommandLine again = ParseBoxCommandLine(line);
    if (again.replaceTarget != parsed.replaceTarget || again.deleteTargets != parsed.deleteTargets)
        return "scanning the same line twice gave different results";
    return {};
}

}  // namespace vexa::fuzz
