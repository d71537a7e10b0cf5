#include "core/write/FileNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellomar;

namespace {

TEST(FileNames, MessagesShowForeignBytesAndControlsReadably)
{
    const struct
    {
        std::string name;
        std::string readable;
    } cases[] = {
        {"/tmp/gbk\xD6\xD0.txt", "/tmp/gbk中.txt"},
        {"out\xFF.txt", "out\\xFF.txt"},
        // 测试文件.txt in GBK, whose C4 BC would read as a UTF-8 letter, in a folder named in UTF-8.
        {"/tmp/\xE6\xB5\x8B/\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE.txt", "/tmp/测/测试文件.txt"},
        {"plain", "plain"},
        // A result's name: a name in GBK, then 处理后.txt in UTF-8.
        {"/tmp/\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE.txt处理后.txt", "/tmp/测试文件.txt处理后.txt"},
        {"a\nb\x1B[2J.txt\x7F", "a\\x0Ab\\x1B[2J.txt\\x7F"},
        // C1 controls, written in UTF-8: U+009B starts a terminal's command as ESC [ does.
        {"a\xC2\x9B"
         "2J\xC2\x85z",
         "a\\x9B2J\\x85z"},
        {"\xC2\xA0中文", "\xC2\xA0中文"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readableName(c.name), c.readable) << c.name;
}

TEST(FileNames, PartsOfPaths)
{
    EXPECT_EQ(absoluteName("/a/./b//c/../d/"), "/a/b/d");
    EXPECT_EQ(absoluteName("/../x"), "/x");
    EXPECT_EQ(folderOf("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(folderOf("/c.txt"), "/");
    EXPECT_EQ(fileNameOf("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(fileNameOf("c.txt"), "c.txt");
    EXPECT_TRUE(isAbsoluteName(absoluteName("relative.txt")));
    EXPECT_EQ(fileNameOf(absoluteName("relative.txt")), "relative.txt");
}

} // namespace
