// The launcher's command-line scan and install-folder rule.
#include "fuzz/FuzzCheck.h"
#include "launcher/LaunchRules.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

struct CommandLineCase {
    const wchar_t* line;
    const wchar_t* replace;
    std::vector<std::wstring> deletes;
};

TEST(BoxCommandLine, ScansReplaceAndDeleteOptions) {
    const CommandLineCase cases[] = {
        {L"\"C:\\vexabox\\vexabox.exe\"", L"", {}},
        {L"vexabox.exe -d:\"C:\\old\\x.tmp\"", L"", {L"C:\\old\\x.tmp"}},
        {L"vexabox.exe -d:\"C:\\old\\x.tmp", L"", {}},                       // no closing quote
        {L"vexabox.exe -c:\"C:\\vexabox\\vexabox.exe\"", L"C:\\vexabox\\vexabox.exe", {}},
        {L"x -c:\"C:\\a.exe\" -c:\"D:\\b.exe\"", L"D:\\b.exe", {}},          // the last one wins
        {L"x -c:C:\\a.exe -C:\"C:\\b.exe\" -d: \"C:\\c\"", L"", {}},         // unquoted, upper case, blank
        {L"x -d:\"a\" -d:\"b\" -c:\"c\"", L"c", {L"a", L"b"}},
        {L"\"C:\\my-dir\\vexabox.exe\" -", L"", {}},
        {L"x -d:\"\"", L"", {L""}},
        {L"x -d:\"has -c:\"inner\"", L"", {L"has -c:"}},                     // scanning resumes after the quote
    };
    for (const auto& c : cases) {
        const BoxCommandLine parsed = ParseBoxCommandLine(c.line);
        EXPECT_EQ(parsed.replaceTarget, c.replace) << std::string(c.line, c.line + wcslen(c.line));
        EXPECT_EQ(parsed.deleteTargets, c.deletes);
    }
}

struct FolderCase {
    const char* what;
    const wchar_t* program;
    bool setupMode;
    const wchar_t* expected;
};

TEST(InstallFolder, FollowsWhereTheProgramRuns) {
    const wchar_t* desktop = L"C:\\users\\me\\Desktop";
    const wchar_t* cache = L"C:\\users\\me\\Temporary Internet Files";
    const FolderCase cases[] = {
        {"desktop", L"C:\\users\\me\\Desktop\\vexabox.exe", true, L"c:\\vexabox\\"},
        {"desktop, normal mode", L"C:\\users\\me\\Desktop\\vexabox.exe", false, L"c:\\vexabox\\"},
        {"RAR self-extractor", L"C:\\users\\me\\Temp\\Rar$EX01.123\\vexabox.exe", true, L"c:\\vexabox\\"},
        {"browser cache", L"C:\\users\\me\\Temporary Internet Files\\Content.IE5\\X1\\vexabox.exe", true, L"c:\\vexabox\\"},
        {"network path", L"\\\\server\\share\\vexabox.exe", false, L"c:\\vexabox\\"},
        {"lower-case a: drive", L"a:\\vexabox.exe", false, L"c:\\vexabox\\"},
        {"lower-case d: drive", L"d:\\tools\\vexabox.exe", false, L"d:\\tools\\"},
        {"normal folder, normal mode", L"D:\\Tools\\vexabox.exe", false, L"D:\\Tools\\"},
        {"normal folder, setup mode", L"D:\\Tools\\vexabox.exe", true, L"D:\\Tools\\vexabox\\"},
        {"drive root", L"D:\\vexabox.exe", false, L"D:\\"},
        {"sub-folder of the desktop", L"C:\\users\\me\\Desktop\\apps\\vexabox.exe", false, L"C:\\users\\me\\Desktop\\apps\\"},
        // Paths compare without regard to case, as the file system does.
        {"desktop in another case", L"c:\\USERS\\Me\\desktop\\vexabox.exe", true, L"c:\\vexabox\\"},
        {"cache in another case", L"C:\\Users\\ME\\temporary internet files\\X1\\vexabox.exe", true, L"c:\\vexabox\\"},
        {"RAR folder in another case", L"C:\\users\\me\\TEMP\\rar$ex01.1\\vexabox.exe", true, L"c:\\vexabox\\"},
    };
    for (const auto& c : cases) {
        InstallFolderInputs in;
        in.programFile = c.program;
        in.shellFoldersKnown = true;
        in.desktopFolder = desktop;
        in.browserCacheFolder = cache;
        in.setupMode = c.setupMode;
        EXPECT_EQ(ComputeInstallFolder(in), c.expected) << c.what;
    }
}

TEST(InstallFolder, UnknownShellFoldersLeaveItEmpty) {
    InstallFolderInputs in;
    in.programFile = L"D:\\Tools\\vexabox.exe";
    EXPECT_EQ(ComputeInstallFolder(in), L"");
}

TEST(InstallFolder, OnlyAnAbsoluteFolderBelowADriveRootThatIsNotTheSystemsIsAccepted) {
    const std::vector<std::wstring> system = {L"C:\\windows", L"C:\\windows\\system32", L"C:\\Program Files",
                                              L"C:\\users\\me", L"C:\\users", L"C:\\users\\me\\Desktop\\"};
    const std::vector<std::wstring> trees = {L"C:\\windows\\"};
    const struct {
        const wchar_t* folder;
        bool accepted;
    } cases[] = {
        {L"D:\\Apps\\vexabox\\", true},
        {L"d:/apps/vexabox/", true},
        {L"C:\\Program Files\\vexabox\\", true},
        {L"C:\\users\\me\\Desktop\\vexabox\\", true},
        {L"D:\\直播\\vexabox\\", true},
        {L"", false},
        {L"\\", false},                          // the root of the current drive
        {L"vexabox\\", false},                   // relative
        {L"..\\vexabox\\", false},
        {L"D:", false},
        {L"D:\\", false},                        // a drive root
        {L"D:vexabox\\", false},                 // relative to the drive's current folder
        {L"\\\\server\\share\\vexabox\\", false},
        {L"\\\\?\\C:\\vexabox\\", false},
        {L"C:\\windows\\", false},
        {L"c:\\WINDOWS\\", false},
        {L"C:\\Windows\\Temp\\vexabox\\", false},  // inside the Windows folder
        {L"C:\\windows\\system32\\", false},
        {L"C:\\program files\\", false},
        {L"C:\\Users\\", false},
        {L"C:\\users\\me\\", false},
        {L"C:\\users\\me\\desktop", false},
        {L"D:\\Apps\\..\\vexabox\\", false},
        {L"D:\\Apps\\.\\vexabox\\", false},
        {L"D:\\Apps\\\\vexabox\\", false},
        {L"D:\\con\\", false},
        {L"D:\\a:b\\", false},
        {L"D:\\Apps\\vexabox. \\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAcceptableInstallFolder(c.folder, system, trees), c.accepted)
            << std::string(c.folder, c.folder + wcslen(c.folder));
    }
}

TEST(LaunchTargets, WebRowsTakeOnlyWebAddresses) {
    const struct {
        const wchar_t* url;
        bool web;
    } cases[] = {
        {L"http://example/olympics", true},
        {L"HTTPS://example/a?b=c", true},
        {L"http://", false},
        {L"http:///etc", false},
        {L"file:///C:/windows/system32/calc.exe", false},
        {L"\\\\server\\share\\x.exe", false},
        {L"javascript:alert(1)", false},
        {L"ms-settings:", false},
        {L"http://example/a b", false},
        {L"http://example/\r\nx", false},
        {L"C:\\x.exe", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.url), c.web) << std::string(c.url, c.url + wcslen(c.url));
}

TEST(LaunchTargets, ProgramRowsTakeOnlyFilesOfTheProgramFolder) {
    const std::wstring folder = L"C:\\VEXA\\";
    const struct {
        const wchar_t* url;
        const wchar_t* file;  // empty: refused
    } cases[] = {
        {L"tv\\VEXAPlayer.exe", L"C:\\VEXA\\tv\\VEXAPlayer.exe"},
        {L"tv/uninstall.exe", L"C:\\VEXA\\tv\\uninstall.exe"},
        {L"writer.exe", L"C:\\VEXA\\writer.exe"},
        {L"C:\\VEXA\\tv\\player.exe", L"C:\\VEXA\\tv\\player.exe"},
        {L"c:\\vexa\\tv\\player.exe", L"C:\\VEXA\\tv\\player.exe"},
        {L"C:\\Windows\\system32\\calc.exe", L""},
        {L"C:\\VEXA2\\x.exe", L""},
        {L"D:\\x.exe", L""},
        {L"\\x.exe", L""},
        {L"\\\\server\\share\\x.exe", L""},
        {L"//server/share/x.exe", L""},
        {L"..\\x.exe", L""},
        {L"tv\\..\\..\\x.exe", L""},
        {L"C:\\VEXA\\..\\x.exe", L""},
        {L"file:///C:/VEXA/x.exe", L""},
        {L"http://example/x.exe", L""},
        {L"tv\\x.exe:stream", L""},
        {L"con", L""},
        {L"", L""},
        {L"tv\\", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveProgramFile(folder, c.url), c.file) << std::string(c.url, c.url + wcslen(c.url));
    EXPECT_EQ(ResolveProgramFile(L"", L"x.exe"), L"");
}

TEST(InstallFolder, ChoiceInTheFolderBrowserGetsItsOwnSubfolder) {
    EXPECT_EQ(InstallFolderFromChoice(L"D:\\Apps"), L"D:\\Apps\\vexabox");
    EXPECT_EQ(InstallFolderFromChoice(L"E:\\"), L"E:\\vexabox");
}

// Inputs the fuzz targets found faults with, through the same checks.
TEST(FuzzRegressions, CommandLineAndInstallFolder) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckCommandLine, "command_line"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckInstallFolder, "install_folder"), "");
}

}  // namespace
}  // namespace vexa

namespace vexa {
namespace {

TEST(LaunchRow, NameFirstThenIdInTableOrder) {
    struct Case {
        const wchar_t* name;
        const wchar_t* id;
        const char* key;  // the chosen row's click-count key (null: the tile's url)
    };
    const Case cases[] = {
        {L"直播电视", L"9", "vexaplayer"}, {L"x", L"1", "vexaplayer"},  {L"升级", L"", "update"},
        {L"", L"5", "nettv"},             {L"游戏", L"1", "vexaplayer"}, {L"游戏", L"3", "game"},
        {L"卸载", L"", "uninstall"},       {L"", L"102", "vexawriter"},  {L"新闻", L"77", nullptr},
        {L"", L"", nullptr},               {L"直播电视 ", L"01", nullptr},
    };
    for (const Case& c : cases) {
        const LaunchRow& row = SelectLaunchRow(c.name, c.id);
        if (c.key) EXPECT_STREQ(row.countKey, c.key);
        else EXPECT_EQ(row.countKey, nullptr);
    }
}

TEST(LaunchRow, RowsCarryTheirOpenOperation) {
    const LaunchRow& live = SelectLaunchRow(L"直播电视", L"");
    EXPECT_STREQ(live.params, L"NULL");
    EXPECT_EQ(live.folder, LaunchFolder::Player);
    EXPECT_TRUE(live.asksForMissingFile);
    const LaunchRow& flash = SelectLaunchRow(L"", L"5");
    EXPECT_STREQ(flash.file, L"FlashPlayer.exe");
    EXPECT_EQ(flash.params, nullptr);  // the tile's url
    EXPECT_EQ(flash.folder, LaunchFolder::Program);
    EXPECT_TRUE(SelectLaunchRow(L"卸载", L"").countBeforeOpen);
    EXPECT_FALSE(SelectLaunchRow(L"升级", L"").opens);
    EXPECT_TRUE(SelectLaunchRow(L"升级", L"").requestsUpdate);
}

}  // namespace
}  // namespace vexa
