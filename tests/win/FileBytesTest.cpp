// Whole files through one owner of the file handle: read back as written, cut at a limit,
// and a file that is not there (or a folder) is a false result with nothing read.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win/FileBytes.h"

namespace jc {
namespace {

class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"jc-filebytes-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        DeleteFileW(Path().c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    std::wstring Path() const { return folder_ + L"\\bytes.bin"; }
    bool Write(const std::string& bytes) {
        const OwnedHandle f = OwnedHandle::FromFile(
            CreateFileW(Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return f && WriteAll(f.Get(), bytes);
    }
    std::wstring folder_;
};

TEST_F(FileBytesTest, ReadsBackWhatWasWrittenUpToTheLimit) {
    std::string big(200 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        const char* name;
        std::string content;
        size_t limit;
        std::string expected;
    } cases[] = {
        {"empty", "", 100, ""},
        {"zero bytes and line ends", std::string("a\0b\r\nc", 6), 100, std::string("a\0b\r\nc", 6)},
        {"larger than one read", big, static_cast<size_t>(-1), big},
        {"cut at the limit", big, 100000, big.substr(0, 100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write(c.content));
        std::string read = "stale";
        EXPECT_TRUE(ReadWholeFile(Path(), read, c.limit));
        EXPECT_EQ(read, c.expected);
    }
}

TEST_F(FileBytesTest, WhatCannotBeReadIsAFalseResultWithNothingRead) {
    for (const std::wstring& path : {folder_ + L"\\missing.bin", folder_}) {
        std::string read = "stale";
        EXPECT_FALSE(ReadWholeFile(path, read));
        EXPECT_TRUE(read.empty());
    }
}

// A file another program holds open for writing (a log being appended) can be read.
TEST_F(FileBytesTest, AFileOpenForWritingElsewhereCanBeRead) {
    const OwnedHandle writer = OwnedHandle::FromFile(CreateFileW(Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(WriteAll(writer.Get(), "line\n"));
    std::string read;
    EXPECT_TRUE(ReadWholeFile(Path(), read));
    EXPECT_EQ(read, "line\n");
}

}  // namespace
}  // namespace jc
