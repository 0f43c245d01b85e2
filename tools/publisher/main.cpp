// vexapublish: publishes a release folder as the content server's tree.
//   vexapublish --release DIR --out DIR --version 1.0.0.1 --base-url http://host:port
//               [--low V] [--high V] [--autorun RELATIVE_PATH=PARAM]...
//               [--content TILES.tsv] [--content-version V] [--clickcount-ip ADDRESS|no]
//               [--feeds FEEDS.tsv] [--channels CHANNELS.tsv [--channels-version V]]
#include "tools/publisher/Publisher.h"

#include "framework/Text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    vexa::PublishOptions options;
    // Arguments are read in key/value pairs, so a trailing key with no value is dropped without a
    // message. A repeated key overwrites the earlier value, except --autorun, which adds one entry
    // each time.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        const std::wstring value = argv[i + 1];
        if (key == L"--release") options.releaseFolder = value;
        else if (key == L"--out") options.outFolder = value;
        else if (key == L"--version") options.version = vexa::WideToUtf8(value);
        else if (key == L"--base-url") options.baseUrl = vexa::WideToUtf8(value);
        else if (key == L"--low") options.low = vexa::WideToUtf8(value);
        else if (key == L"--high") options.high = vexa::WideToUtf8(value);
        else if (key == L"--content") options.contentList = value;
        else if (key == L"--feeds") options.feedList = value;
        else if (key == L"--channels") options.channelList = value;
        else if (key == L"--channels-version") options.channelVersion = vexa::WideToUtf8(value);
        else if (key == L"--content-version") options.contentVersion = vexa::WideToUtf8(value);
        else if (key == L"--clickcount-ip") options.clickCountIp = vexa::WideToUtf8(value);
        else if (key == L"--autorun") {
            // The value splits at the first '=': "bin\a.exe=-x" gives the path "bin\a.exe" and the
            // parameter "-x". With no '=', substr(0, npos) keeps the whole value as the path and
            // the parameter stays empty.
            const size_t eq = value.find(L'=');
            options.autorun.emplace_back(value.substr(0, eq),
                                         eq == std::wstring::npos ? std::string() : vexa::WideToUtf8(value.substr(eq + 1)));
        } else {
            // An unknown key stops everything before anything is written, with exit code 2 like
            // the usage error below.
            std::fprintf(stderr, "vexapublish: unknown option %ls\n", key.c_str());
            return 2;
        }
    }
    // Only these four are checked here; every other option may stay empty, and its empty value is
    // passed on to the publishers as it is.
    if (options.releaseFolder.empty() || options.outFolder.empty() || options.version.empty() ||
        options.baseUrl.empty()) {
        std::fprintf(stderr,
                     "usage: vexapublish --release DIR --out DIR --version V --base-url URL [--content FILE] "
                     "[--feeds FILE] [--channels FILE [--channels-version V]]\n");
        return 2;
    }
    std::string error;
    // The release is always published first; content, feeds and channels follow in that order, and
    // only when their list was given. The first failure exits with 1, and the parts already
    // written stay in the output folder.
    if (!vexa::PublishRelease(options, error)) {
        std::fprintf(stderr, "vexapublish: %s\n", error.c_str());
        return 1;
    }
    std::printf("published %ls as %s\n", options.releaseFolder.c_str(), options.version.c_str());
    if (!options.contentList.empty()) {
        if (!vexa::PublishContent(options, error)) {
            std::fprintf(stderr, "vexapublish: %s\n", error.c_str());
            return 1;
        }
        std::printf("published the tiles of %ls\n", options.contentList.c_str());
    }
    if (!options.feedList.empty()) {
        if (!vexa::PublishFeeds(options, error)) {
            std::fprintf(stderr, "vexapublish: %s\n", error.c_str());
            return 1;
        }
        std::printf("published the feeds of %ls\n", options.feedList.c_str());
    }
    if (!options.channelList.empty()) {
        if (!vexa::PublishChannels(options, error)) {
            std::fprintf(stderr, "vexapublish: %s\n", error.c_str());
            return 1;
        }
        std::printf("published the channels of %ls\n", options.channelList.c_str());
    }
    return 0;
}
