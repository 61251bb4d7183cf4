// System operations: effects through the seam, files with Chinese names, environment,
// executable name and the clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/SystemOps.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::RecordingSeam;

// The dot is looked for after the last backslash, and any extension counts, not just .lnk:
// "C:\\a\\霁川.url" is written unchanged, while "C:\\a.b\\霁川" gains the suffix.
TEST(SystemOps, ShortcutNameGetsLnkOnlyWithoutADot) {
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {"霁川tv", "霁川tv.lnk"},
        {"霁川tv.lnk", "霁川tv.lnk"},
        {"启动\\霁川", "启动\\霁川.lnk"},
        {"C:\\a.b\\霁川", "C:\\a.b\\霁川.lnk"},  // a dot in a folder name does not count
        {"C:\\a\\霁川.url", "C:\\a\\霁川.url"},
    };
    for (const auto& c : cases) {
        // A new seam for each case keeps the record to one shortcut, so made[0] belongs to the
        // case being run.
        RecordingSeam seam;
        EXPECT_TRUE(CreateShortcut(c.given, "C:\\jichuan.exe"));
        auto made = seam.Shortcuts();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].first, c.written);
        EXPECT_EQ(made[0].second, "C:\\jichuan.exe");
    }
}

TEST(SystemOps, EffectsGoThroughTheSeam) {
    RecordingSeam seam;
    EXPECT_TRUE(OpenUrl("http://127.0.0.1/下载"));
    EXPECT_TRUE(ShutdownSystem(1, true));
    EXPECT_TRUE(RunProgram("empty.exe 1234", false, 0));
    EXPECT_EQ(seam.Urls(), std::vector<std::string>{"http://127.0.0.1/下载"});
    EXPECT_EQ(seam.Shutdowns(), 1);
    EXPECT_EQ(seam.Programs(), std::vector<std::string>{"empty.exe 1234"});
    // A fixed time in the seam makes the clock checks independent of the machine: hour 23 and
    // minute 59 come straight from these fields.
    seam.SetNow({2024, 5, 6, 23, 59, 1});
    EXPECT_EQ(CurrentHour(), 23);
    EXPECT_EQ(CurrentMinute(), 59);
    EXPECT_EQ(CurrentTime().year, 2024);
}

// A failed effect comes back to the caller as failed (still on record): nothing on the way
// turns the platform's "no" into success.
TEST(SystemOps, FailedEffectsAreReportedFailed) {
    // The lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table.
    const struct {
        test::Effect effect;
        const char* name;
        bool (*run)();
    } cases[] = {
        {test::Effect::OpenUrl, "open URL", [] { return OpenUrl("http://127.0.0.1/下载"); }},
        {test::Effect::ShutdownSystem, "shutdown", [] { return ShutdownSystem(1, true); }},
        {test::Effect::RunProgram, "run program", [] { return RunProgram("empty.exe 1234", false, 0); }},
        {test::Effect::CreateShortcut, "shortcut", [] { return CreateShortcut("C:\\启动\\霁川", "C:\\jichuan.exe"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSeam seam;
        seam.Fail(c.effect);
        EXPECT_FALSE(c.run());
        // Lifts the failure on the same seam, so the second run shows that the false result came
        // from the seam and the record keeps both attempts.
        seam.Fail(c.effect, false);
        EXPECT_TRUE(c.run());
        // One refused and one successful call make 2. Summing all four records also catches an
        // effect recorded twice or under a second kind.
        EXPECT_EQ(seam.Urls().size() + seam.Shutdowns() + seam.Programs().size() + seam.Shortcuts().size(), 2u);
    }
}

TEST(SystemOps, FilesWithChineseNames) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring wide = std::wstring(tmp) + L"霁川测试配置.ini";
    std::string path = Gbk(wide);
    // A file left by an interrupted run would break the first FileExists check; the result is
    // ignored because the file is normally absent.
    DeleteFileW(wide.c_str());

    EXPECT_FALSE(FileExists(path));
    // Filled beforehand so that the check below proves a failed read empties the output.
    std::string missing = "x";
    EXPECT_FALSE(ReadFileBytes(path, missing));
    EXPECT_EQ(missing, "");

    // The length must be given, or the string would end at the zero byte: 4 + 1 + 4 bytes of GBK
    // text, then \0 and \xff, make 11.
    std::string bytes = std::string("最全1顶置\0\xff", 11);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // The file carries the Chinese name itself, not a code-page mangling of it.
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    ASSERT_TRUE(WriteFileBytes(path, "短"));  // replaces, not appends
    EXPECT_EQ(ReadFileBytes(path), "短");
    EXPECT_TRUE(DeleteFileAt(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(DeleteFileAt(path));
    EXPECT_FALSE(FileExists(""));
}

TEST(SystemOps, EnvironmentAndExecutable) {
    // Set through the wide API and read back as GBK, so both the name and the value have to
    // survive conversion.
    SetEnvironmentVariableW(L"JC_测试变量", L"霁川");
    EXPECT_EQ(EnvironmentVariable("JC_测试变量"), "霁川");
    EXPECT_EQ(EnvironmentVariable("JC_没有这个变量"), "");
    EXPECT_EQ(ExecutableName(), "test_shell.exe");
    std::string dir = RunDirectory();
    // Must stop the test here: back() on an empty string is undefined.
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    EXPECT_TRUE(FileExists(dir + "\\" + ExecutableName()));
}

}  // namespace
}  // namespace jc
