// The file side on Windows, through the door: names as UTF-16 (beyond U+FFFF and past
// MAX_PATH), results put in place in one step, and what is refused. Runs under Wine.

#include "core/pipeline/Files.h"
#include "core/write/WideNames.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

using namespace vellomar;

namespace {

// A folder of its own in the temporary folder, removed with what it holds.
class WindowsFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = joinName(temporaryFolder(),
                            "vellomar-test-" + std::to_string(::GetTickCount64()) + "-"
                                + testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(::CreateDirectoryW(systemPathOf(m_folder).c_str(), nullptr));
    }
    void TearDown() override { removeTree(m_folder); }

    // By the long form of each name: the shell's own removal stops at MAX_PATH.
    static void removeTree(const std::string &folder)
    {
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(systemPathOf(joinName(folder, "*")).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = nameOfWide(found.cFileName);
                if (name == "." || name == "..")
                    continue;
                const std::string entry = joinName(folder, name);
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    removeTree(entry);
                } else {
                    ::SetFileAttributesW(systemPathOf(entry).c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileW(systemPathOf(entry).c_str());
                }
            } while (::FindNextFileW(search, &found) != FALSE);
            ::FindClose(search);
        }
        ::RemoveDirectoryW(systemPathOf(folder).c_str());
    }

    std::string path(std::string_view name) const { return joinName(m_folder, name); }

    static void write(const std::string &file, std::string_view bytes)
    {
        const HANDLE handle = ::CreateFileW(systemPathOf(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
        DWORD written = 0;
        ::WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        ::CloseHandle(handle);
    }

    static std::string read(const std::string &file)
    {
        const HANDLE handle = ::CreateFileW(systemPathOf(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string bytes(1 << 16, '\0');
        DWORD read = 0;
        ::ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr);
        ::CloseHandle(handle);
        bytes.resize(read);
        return bytes;
    }

    static std::string failureOf(const FileJob &job)
    {
        try {
            cutFile(job);
        } catch (const Error &e) {
            return e.message();
        }
        return "<none>";
    }

private:
    std::string m_folder;
};

TEST_F(WindowsFiles, NamesInAnyScriptAndOfAnyLength)
{
    // 中文, a character beyond U+FFFF (𠀀), and a name that passes MAX_PATH.
    const std::string longFolder = path(std::string(120, 'd'));
    ASSERT_TRUE(::CreateDirectoryW(systemPathOf(longFolder).c_str(), nullptr));
    const std::string deeper = joinName(longFolder, std::string(120, 'e'));
    ASSERT_TRUE(::CreateDirectoryW(systemPathOf(deeper).c_str(), nullptr));
    for (const std::string &source :
         {path("中文.txt"), path("\xF0\xA0\x80\x80 rare.txt"), joinName(deeper, std::string(60, 'f') + ".txt")}) {
        SCOPED_TRACE(source);
        write(source, "abcdefghij\r\nklmnop\r\nqrstuvwxy");
        const FileJobDone done = cutFile({source, {}, {}});
        EXPECT_EQ(done.resultName, resultFileName(source));
        EXPECT_EQ(done.summary.records, 3);
        EXPECT_EQ(done.summary.pieces, 3);
        EXPECT_EQ(read(resultFileName(source)), "abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n");
    }
    EXPECT_GT(resultFileName(joinName(deeper, std::string(60, 'f') + ".txt")).size(), std::size_t(MAX_PATH));
}

// What cannot be written leaves the earlier result whole, with a message naming it.
TEST_F(WindowsFiles, AFailedRunLeavesTheEarlierResult)
{
    const std::string source = path("a.txt");
    write(source, "\xEF\xBB\xBF\xFF\xFF not UTF-8 after its mark");
    write(resultFileName(source), "earlier");
    EXPECT_NE(failureOf({source, {}, {}}), "<none>");
    EXPECT_EQ(read(resultFileName(source)), "earlier");

    // A result the user made read-only stays.
    write(source, "abc");
    ASSERT_TRUE(::SetFileAttributesW(systemPathOf(resultFileName(source)).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(failureOf({source, {}, {}}).find("Cannot create file \"" + resultFileName(source) + "\"."), 0u);
    EXPECT_EQ(read(resultFileName(source)), "earlier");
    ::SetFileAttributesW(systemPathOf(resultFileName(source)).c_str(), FILE_ATTRIBUTE_NORMAL);

    // Nothing is left beside it: only the source and its result.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(systemPathOf(path("*")).c_str(), &found);
    int files = 0;
    do {
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
    } while (::FindNextFileW(search, &found) != FALSE);
    ::FindClose(search);
    EXPECT_EQ(files, 2);
}

TEST_F(WindowsFiles, ReservedNamesFoldersAndMissingFilesAreRefused)
{
    const std::string source = path("a.txt");
    write(source, "abc");
    for (const char *device : {"CON", "NUL", "COM1", "aux.txt"}) {
        const std::string message = failureOf({source, {}, path(device)});
        EXPECT_NE(message.find("It is a name the system keeps for a device"), std::string::npos) << message;
    }
    ASSERT_TRUE(::CreateDirectoryW(systemPathOf(resultFileName(source)).c_str(), nullptr));
    EXPECT_EQ(failureOf({source, {}, {}}).find("Cannot create file \"" + resultFileName(source) + "\"."), 0u);
    EXPECT_EQ(failureOf({path("missing.txt"), {}, {}}).find("Cannot open file \"" + path("missing.txt") + "\"."), 0u);
}

// A source that another program holds open without sharing says so, naming it.
TEST_F(WindowsFiles, AFileHeldByAnotherProgramIsNamed)
{
    const std::string source = path("held.txt");
    write(source, "abc");
    const HANDLE held = ::CreateFileW(systemPathOf(source).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failureOf({source, {}, {}}).find("Cannot open file \"" + source + "\"."), 0u);
    ::CloseHandle(held);
    EXPECT_EQ(read(resultFileName(source)), "<missing>");
}

// A source that another program cuts short while it is read is said to be.
TEST_F(WindowsFiles, ASourceCutShortWhileItIsReadIsSaidToBe)
{
    const std::string source = path("shrinking.txt");
    write(source, std::string(100'000, 'a'));
    const std::unique_ptr<ByteSource> reading = openSource(source, true);
    char buffer[4096];
    EXPECT_EQ(reading->read(buffer, sizeof buffer), sizeof buffer);
    const HANDLE other = ::CreateFileW(systemPathOf(source).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = 10'000;
    EXPECT_NE(::SetFilePointerEx(other, at, nullptr, FILE_BEGIN), FALSE);
    EXPECT_NE(::SetEndOfFile(other), FALSE);
    ::CloseHandle(other);
    std::string message = "<none>";
    try {
        while (reading->read(buffer, sizeof buffer) != 0) { }
    } catch (const Error &e) {
        message = e.message();
    }
    EXPECT_EQ(message,
              "Cannot read file \"" + source
                  + "\". It became shorter while it was read; read it again once it is whole");
}

// A symbolic link at the result's name leads to the file that is replaced; the link
// stays, as on Linux.
TEST_F(WindowsFiles, ALinkAtTheResultsNameLeadsToTheFileReplaced)
{
    const std::string source = path("a.txt");
    write(source, "abc");
    const std::string target = path("elsewhere.txt");
    write(target, "earlier");
    if (::CreateSymbolicLinkW(systemPathOf(resultFileName(source)).c_str(), systemPathOf(target).c_str(), 0) == 0)
        GTEST_SKIP() << "no symbolic links here (error " << ::GetLastError() << ")";
    // Windows tells the file a handle of a link leads to; Wine tells the link's own name.
    const HANDLE opened = ::CreateFileW(systemPathOf(resultFileName(source)).c_str(), 0, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::wstring final(32768, L'\0');
    final.resize(::GetFinalPathNameByHandleW(opened, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED));
    ::CloseHandle(opened);
    if (final.find(L"elsewhere.txt") == std::wstring::npos)
        GTEST_SKIP() << "the system does not tell where a link leads (Wine): " << nameOfWide(final);
    const FileJobDone done = cutFile({source, {}, {}});
    EXPECT_EQ(done.summary.pieces, 1);
    EXPECT_EQ(read(target), "abc\r\n");
    EXPECT_EQ(read(resultFileName(source)), "abc\r\n"); // through the link, which stays
    write(target, "changed");
    EXPECT_EQ(read(resultFileName(source)), "changed");
}

TEST_F(WindowsFiles, NamesComeBackAsTheyWere)
{
    // A lone surrogate, which a Windows name may hold, and a character beyond U+FFFF.
    const std::wstring names[] = {L"plain", L"\u4E2D\u6587", std::wstring(L"a\xD800z"), L"\xD840\xDC00"};
    for (const std::wstring &name : names)
        EXPECT_EQ(wideOf(nameOfWide(name)), name);
    EXPECT_TRUE(isReservedName("C:\\x\\nul.txt"));
    EXPECT_TRUE(isReservedName("com9"));
    EXPECT_FALSE(isReservedName("console.txt"));
    EXPECT_EQ(folderOf("C:\\a\\b.txt"), "C:\\a");
    EXPECT_EQ(folderOf("C:\\b.txt"), "C:\\");
    EXPECT_EQ(fileNameOf("C:\\a/b.txt"), "b.txt");
}

} // namespace
