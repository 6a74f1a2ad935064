// Outside text in a log line: whatever a peer or a file holds, it stays one printable line of
// bounded length, and what was there can still be read from it.
#include "utils/LogText.h"

#include <gtest/gtest.h>

#include <string>

TEST(LogTextTest, OutsideTextBecomesOnePrintableLine)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Barrowdeep V 1.0", "Barrowdeep V 1.0"},
        {"Ève ǆx 日本", "Ève ǆx 日本"},
        // A line break would start a forged line of its own.
        {"x\n(00:00:00) (Server) [CRITICAL] forged", "x\\u{000A}(00:00:00) (Server) [CRITICAL] forged"},
        {std::string("a\0b\r\tc", 6), "a\\u{0000}b\\u{000D}\\u{0009}c"},
        // Direction overrides, zero-width and separator characters show as what they are.
        {"\xE2\x80\xAEgg :tsoH", "\\u{202E}gg :tsoH"},
        {"a\xE2\x80\x8B\xE2\x80\xA8" "b", "a\\u{200B}\\u{2028}b"},
        // Bytes that are not UTF-8, and the escape character itself.
        {"\xFF\xC3", "\\x{FF}\\x{C3}"},
        {"C:\\u{41}", "C:\\\\u{41}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logText(c.in), c.out) << c.in;
}

TEST(LogTextTest, LongTextIsCutAndSaysHowLongItWas)
{
    const std::string text(100000, 'a');
    EXPECT_EQ(logText(text, 8), "aaaaaaaa... (100000 bytes)");
    EXPECT_LE(logText(text).size(), LOG_TEXT_MAX_CHARACTERS + 32);
    // Characters, not bytes, are counted: a cut never splits one.
    EXPECT_EQ(logText("ééé", 2), "éé... (6 bytes)");
    EXPECT_EQ(logText("ab", 2), "ab");
}
