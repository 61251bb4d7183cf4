// The settings files on real files in a temporary folder: written whole through a temporary
// file, a missing folder or a failed write sending the file to the program's application-data
// folder, paths cut at their separators and not inside a character, and the shutdown time read
// from the combo boxes' texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "settings/SettingsFiles.h"
#include "shell/SystemOps.h"
#include "win/Gbk.h"

namespace jc {
namespace {

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        folder_ = Gbk(base) + "jc-settings-files-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryW(Wide(folder_).c_str(), nullptr);
    }
    void TearDown() override {
        for (const char* name : {"\\a.ini", "\\a.ini.new", "\\乗\\a.ini"}) DeleteFileW(Wide(folder_ + name).c_str());
        RemoveDirectoryW(Wide(folder_ + "\\乗").c_str());
        RemoveDirectoryW(Wide(folder_).c_str());
        DeleteFileW(Wide(AppDataFolder() + "\\a.ini").c_str());
    }
    std::string folder_;
};

TEST_F(SettingsFiles, AWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    const std::string path = folder_ + "\\a.ini";
    ASSERT_TRUE(WriteFileBytes(path, "a much longer earlier content of the file"));
    ASSERT_TRUE(WriteSettingsFile(path, "最全0顶置"));
    EXPECT_EQ(ReadFileBytes(path), "最全0顶置");
    EXPECT_EQ(ReadSettingsFile(path), "最全0顶置");
    EXPECT_FALSE(FileExists(path + ".new"));
    // A file that cannot be replaced (held open without sharing) keeps its content whole; the
    // settings go to the application-data folder instead, and are read from there.
    const std::string fallback = AppDataFolder() + "\\a.ini";
    ASSERT_NE(AppDataFolder(), "");
    DeleteFileW(Wide(fallback).c_str());
    HANDLE held = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReplaceFileWhole(path, "最全1顶置"));
    EXPECT_TRUE(WriteSettingsFile(path, "最全1顶置"));
    EXPECT_EQ(ReadSettingsFile(path), "最全1顶置");
    // Nowhere to write at all: false, and both files as they were.
    HANDLE heldFallback = CreateFileW(Wide(fallback).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(heldFallback, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteSettingsFile(path, "最全0顶置"));
    CloseHandle(heldFallback);
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(path), "最全0顶置");
    EXPECT_EQ(ReadFileBytes(fallback), "最全1顶置");
    EXPECT_FALSE(FileExists(path + ".new"));
    EXPECT_FALSE(FileExists(fallback + ".new"));
    // Once the place takes writes again, a save lands there and the fallback copy goes.
    EXPECT_TRUE(WriteSettingsFile(path, "最全0顶置"));
    EXPECT_EQ(ReadFileBytes(path), "最全0顶置");
    EXPECT_FALSE(FileExists(fallback));
    EXPECT_EQ(ReadSettingsFile(path), "最全0顶置");
}

TEST_F(SettingsFiles, AFileWhoseFolderIsMissingLivesInTheApplicationDataFolder) {
    const std::string appData = AppDataFolder();
    ASSERT_NE(appData, "");
    // "乗" is 81 5C in GBK: its second byte is the byte of a backslash.
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + "\\乗").c_str(), nullptr));
    const struct Case {
        std::string configured, expected;
    } cases[] = {
        {folder_ + "\\a.ini", folder_ + "\\a.ini"},
        {folder_ + "\\missing\\peizhi.ini", appData + "\\peizhi.ini"},
        {"Q:\\peizhi1.ini", appData + "\\peizhi1.ini"},
        {folder_ + "\\乗\\a.ini", folder_ + "\\乗\\a.ini"},
        {folder_ + "\\missing\\设置乗.ini", appData + "\\设置乗.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsFileLocation(c.configured), c.expected) << c.configured;
    EXPECT_FALSE(FileExists(folder_ + "\\missing"));
    // Written and read back in the folder named with that character.
    ASSERT_TRUE(WriteSettingsFile(folder_ + "\\乗\\a.ini", "最全1顶置"));
    EXPECT_EQ(ReadFileBytes(folder_ + "\\乗\\a.ini"), "最全1顶置");
    EXPECT_EQ(ReadSettingsFile(folder_ + "\\乗\\a.ini"), "最全1顶置");
}

TEST(ShutdownTime, TheComboTextsAreReadAsAnHourAndAMinute) {
    const struct Case {
        const char *hour, *minute;
        bool ok;
        int h, m;
    } cases[] = {
        {"1", "11", true, 1, 11}, {"11", "1", true, 11, 1}, {"0", "59", true, 0, 59}, {"23", "0", true, 23, 0},
        {"09", "05", true, 9, 5}, {"24", "1", false, 0, 0}, {"1", "60", false, 0, 0},  {"", "1", false, 0, 0},
        {"1", "", false, 0, 0},   {"1 ", "1", false, 0, 0}, {"-1", "1", false, 0, 0}, {"一", "1", false, 0, 0},
    };
    for (const Case& c : cases) {
        int h = 0, m = 0;
        EXPECT_EQ(ParseShutdownTime(c.hour, c.minute, h, m), c.ok) << c.hour << ":" << c.minute;
        if (c.ok) {
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(m, c.m);
        }
    }
    // The clock's caption keeps its unpadded form: both times read "111".
    EXPECT_EQ(ClockText(9, 5), "95");
    EXPECT_EQ(ClockText(1, 11), "111");
    EXPECT_EQ(ClockText(11, 1), "111");
}

}  // namespace
}  // namespace jc
