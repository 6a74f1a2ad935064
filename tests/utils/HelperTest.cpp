/*
 * Pins down what the Helper functions return for data files, number and text conversion, text from
 * players and folder listings. Many tests walk a table of inputs and expected results, so a new
 * case is one more row. The file tests write into a temporary folder and read back through Helper,
 * and the two stream comparisons take their expected values from a standard stream in the classic
 * locale. The process locale is the one piece of global state changed here, and a guard object
 * puts it back when its scope ends.
 */
#include "utils/Helper.h"

#include "TestSupport.h"

#include <OgreColourValue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>

using TestSupport::TempDir;
using TestSupport::writeFile;

namespace
{
//! A process locale that writes 0.5 as "0,5" and groups thousands with ".": what a
//! German desktop would give the game. Built in code so that it needs no installed locale.
class CommaNumpunct : public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Each character of this string is a group size taken as a number: the byte 3 makes groups of
    // three, so 1234567 becomes "1.234.567". The digit '3' would ask for groups of 51.
    std::string do_grouping() const override { return "\3"; }
};

// std::locale::global returns the locale it replaces, so one call both installs the new locale and
// saves the old one for the destructor. Guards may nest as long as the inner one ends first, which
// block scope ensures. Streams built earlier keep the locale they were built with.
class GlobalLocaleGuard
{
public:
    explicit GlobalLocaleGuard(const std::locale& loc) : mPrevious(std::locale::global(loc)) {}
    ~GlobalLocaleGuard() { std::locale::global(mPrevious); }

private:
    std::locale mPrevious;
};

// Writes the content to a file and returns what the helper makes of it. The check is EXPECT_TRUE
// because the ASSERT macros return without a value, which a function returning a string cannot do.
std::string readWithHelper(const std::string& content, bool removeComments)
{
    TempDir dir;
    writeFile(dir.path() + "data.cfg", content);
    std::stringstream ss;
    EXPECT_TRUE(Helper::readFileToStream(dir.path() + "data.cfg", ss, removeComments));
    return ss.str();
}
}

TEST(HelperDataFile, CommentsCutCarriageReturnsDroppedNoLineLost)
{
    struct Case
    {
        const char* content;
        bool removeComments;
        const char* expected;
    };
    // Every line of the file, including the empty piece after a final line break, comes out
    // followed by "\n". So "" gives "\n", and "\n\n" gives three line breaks. A comment is cut
    // from "#" on, but the blank before it and the line itself stay, which keeps line numbers in
    // the result equal to those in the file.
    const Case cases[] = {
        {"Name Imp # the worker\n", true, "Name Imp \n\n"},
        {"# only a comment\n[Rooms]#x\nKey 1\n", true, "\n[Rooms]\nKey 1\n\n"},
        {"a # b\n#c", false, "a # b\n#c\n"},
        {"", true, "\n"},
        {"last line without end", true, "last line without end\n"},
        {"Key 1\r\n# c\r\nKey 2 # x\r\n\r\n", true, "Key 1\n\nKey 2 \n\n\n"},
        {"\n\n", true, "\n\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, readWithHelper(c.content, c.removeComments)) << "content: " << c.content;
}

TEST(HelperDataFile, MissingFileLeavesStreamUntouched)
{
    TempDir dir;
    std::stringstream ss;
    ss << "kept";
    EXPECT_FALSE(Helper::readFileToStream(dir.path() + "missing.cfg", ss, true));
    EXPECT_EQ("kept", ss.str());
    // A folder given in place of a file must fail as well, although the path exists.
    EXPECT_FALSE(Helper::readFileToStream(dir.path(), ss, true));
}

TEST(HelperDataFile, ClassicLocaleWhateverTheProcessLocale)
{
    // The locale object takes ownership of the new facet and deletes it with the last locale that
    // uses it, so there is no matching delete here.
    GlobalLocaleGuard guard(std::locale(std::locale::classic(), new CommaNumpunct));

    // The stream is created under the comma locale, as a loader would create it.
    TempDir dir;
    writeFile(dir.path() + "data.cfg", "[GameConfig]\r\nMaxManaPerSeat 250000.5 # mana\r\nTimePayDay 1000\r\n");
    // A stream copies the global locale when it is built, so this one starts with "." as its
    // thousands separator. The read of 250000.5 below works only if readFileToStream also switches
    // the stream it is given to the classic locale.
    std::stringstream ss;
    ASSERT_TRUE(Helper::readFileToStream(dir.path() + "data.cfg", ss, true));
    std::string tag, key1, key2;
    double mana = 0;
    int32_t payDay = 0;
    ss >> tag >> key1 >> mana >> key2 >> payDay;
    // One failed extraction makes all later ones fail too, so a single check after the chain
    // covers all five values.
    ASSERT_TRUE(static_cast<bool>(ss));
    EXPECT_EQ("[GameConfig]", tag);
    EXPECT_DOUBLE_EQ(250000.5, mana);
    EXPECT_EQ(1000, payDay);

    EXPECT_DOUBLE_EQ(0.5, Helper::toDouble("0.5"));
    EXPECT_FLOAT_EQ(2.25f, Helper::toFloat("2.25"));
    EXPECT_EQ("0.5", Helper::toString(0.5f));
    EXPECT_EQ("1234567", Helper::toString(int32_t(1234567)));
    EXPECT_EQ("(1,2.5,-3)", Helper::toString(Ogre::Vector3(1.0f, 2.5f, -3.0f)));
    // Each element is followed by a blank, the last one included.
    EXPECT_EQ("0.1 2.5 ", Helper::toString(std::vector<double>{0.1, 2.5}));

    // A named comma locale, when the machine has one, must give the same.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    {
        try
        {
            // An unknown name makes std::locale throw before the guard exists, so the global
            // locale is then still the comma locale from above. With a known name the guard
            // returns to that comma locale at the end of the try block.
            GlobalLocaleGuard named{std::locale(name)};
            EXPECT_DOUBLE_EQ(0.5, Helper::toDouble("0.5")) << name;
            EXPECT_EQ("0.25", Helper::toStringWithPrecision(0.25, 6)) << name;
        }
        catch (const std::runtime_error&)
        {
            // Not installed here.
        }
    }
}

TEST(HelperText, ReadNextNonBlankLine)
{
    // The first call skips two blank lines and strips the blanks, tab and "\r" around "first
    // line". The last line holds only blanks and has no line break: it must count as the end, with
    // false returned and the string emptied rather than left at "second".
    std::istringstream in("  \t \n\n  first line \t\r\n \nsecond\n \t ");
    std::string line;
    ASSERT_TRUE(Helper::readNextNonBlankLine(in, line));
    EXPECT_EQ("first line", line);
    ASSERT_TRUE(Helper::readNextNonBlankLine(in, line));
    EXPECT_EQ("second", line);
    EXPECT_FALSE(Helper::readNextNonBlankLine(in, line));
    EXPECT_EQ("", line);
}

TEST(HelperText, SplitAndTrim)
{
    struct Case
    {
        const char* text;
        bool removeEmpty;
        std::vector<std::string> pieces;
    };
    // An empty piece at the very end is dropped even when empty pieces are kept: "a,b," gives two
    // pieces and "," gives one empty piece, not two. Empty pieces at the start or in the middle
    // stay unless removeEmpty is set.
    const Case cases[] = {
        {"a,,b", false, {"a", "", "b"}},
        {"a,,b", true, {"a", "b"}},
        {"a,b,", false, {"a", "b"}},
        {",a", false, {"", "a"}},
        {",a", true, {"a"}},
        {"", false, {}},
        {",", false, {""}},
        {"abc", false, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pieces, Helper::split(c.text, ',', c.removeEmpty)) << c.text;

    // Vertical tab and form feed count as white space too, and blanks inside the text are kept.
    const std::pair<std::string, std::string> trims[] = {
        {"  a b \t\r\n", "a b"}, {"\v\fx", "x"}, {" \t ", ""}, {"", ""}, {"x", "x"}};
    for (const auto& t : trims)
    {
        std::string s = t.first;
        Helper::trim(s);
        EXPECT_EQ(t.second, s);
    }
}

TEST(HelperText, NumbersToText)
{
    EXPECT_EQ("-42", Helper::toString(int32_t(-42)));
    EXPECT_EQ("4294967295", Helper::toString(uint32_t(4294967295u)));
    // The smallest int64_t has no positive counterpart, so a conversion that first negates the
    // value would overflow here.
    EXPECT_EQ("-9223372036854775808", Helper::toString(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", Helper::toString(std::numeric_limits<uint64_t>::max()));

    // Floats are written with six significant digits in the default stream format. 1500000 needs
    // an exponent of 6 and so turns into "1.5e+06", and 0.00001 turns into "1e-05" because its
    // exponent is below -4.
    const std::pair<float, const char*> floats[] = {
        {0.5f, "0.5"}, {1500000.0f, "1.5e+06"}, {0.00001f, "1e-05"}, {3.0f, "3"}, {-0.25f, "-0.25"}};
    for (const auto& f : floats)
        EXPECT_EQ(f.second, Helper::toString(f.first));

    EXPECT_EQ("0.1", Helper::toStringWithPrecision(0.1, 6));
    EXPECT_EQ("0.785398", Helper::toStringWithPrecision(0.78539816339744831, 6));
    EXPECT_EQ("3.14", Helper::toStringWithPrecision(3.14159f, 3));
    EXPECT_EQ("", Helper::toString(std::vector<double>{}));
    EXPECT_EQ("(1,2.5)", Helper::toString(Ogre::Vector2(1.0f, 2.5f)));
    EXPECT_EQ("[1,0.5,0,1]", Helper::toString(Ogre::ColourValue(1.0f, 0.5f, 0.0f, 1.0f)));
}

TEST(HelperText, TextToNumbers)
{
    // Leading white space is skipped and reading stops at the first character that does not fit,
    // so the rest of the text is ignored. Text that does not begin with a number gives 0 rather
    // than an error.
    EXPECT_EQ(42, Helper::toInt(" 42abc"));
    EXPECT_EQ(0, Helper::toInt("abc"));
    EXPECT_EQ(0, Helper::toInt(""));
    EXPECT_EQ(-7, Helper::toInt("-7 8"));
    // A minus sign is accepted for an unsigned number and the value wraps: -1 becomes 2^32 - 1.
    EXPECT_EQ(4294967295u, Helper::toUInt("-1"));
    EXPECT_EQ(12u, Helper::toUInt("12.9"));
    EXPECT_FLOAT_EQ(1.5f, Helper::toFloat("\t1.5x"));
    EXPECT_DOUBLE_EQ(-2.5e3, Helper::toDouble("-2.5e3"));
    EXPECT_DOUBLE_EQ(0.0, Helper::toDouble("x1"));
    EXPECT_TRUE(Helper::toBool("1"));
    EXPECT_FALSE(Helper::toBool("0"));
    EXPECT_FALSE(Helper::toBool("true"));
    EXPECT_FALSE(Helper::toBool(""));
}

// Plain decimal text is read without a stream: every text reads as a stream reads it.
TEST(HelperText, TextToNumbersAsAStreamReadsThem)
{
    // The argument selects the type to read and is also the result for empty text, where the
    // stream fails before it stores anything. Callers therefore pass zero. For a number out of
    // range the stream stores the nearest bound, so "2147483648" read as int32_t gives 2147483647.
    auto streamed = [](const std::string& text, auto value) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        in >> value;
        return value;
    };
    const char* const texts[] = {"0", "7", "-7", "+7", "-0", "007", "123456789", "-123456789", "1234567890",
        "2147483647", "2147483648", "-2147483649", "4294967296", "99999999999", "", "-", "+", "--1", " 5", "5 ",
        "1.5", "1e3", "12a", "a12", "\t3"};
    for (const std::string text : texts)
    {
        EXPECT_EQ(streamed(text, int32_t(0)), Helper::toInt(text)) << '"' << text << '"';
        EXPECT_EQ(streamed(text, uint32_t(0)), Helper::toUInt(text)) << '"' << text << '"';
        const double expected = streamed(text, 0.0);
        const double actual = Helper::toDouble(text);
        EXPECT_EQ(expected, actual) << '"' << text << '"';
        // 0.0 and -0.0 compare equal, so the sign bit is checked separately; "-0" must keep its
        // sign.
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << '"' << text << '"';
    }
}

TEST(HelperText, IntegersToTextAsAStreamWritesThem)
{
    auto streamed = [](auto value) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << value;
        return out.str();
    };
    // Each value is also cast to the narrower and unsigned types, which yields further edge cases:
    // -1 becomes 4294967295 as uint32_t and 18446744073709551615 as uint64_t.
    for (int64_t value : {INT64_MIN, int64_t(INT32_MIN), int64_t(-1), int64_t(0), int64_t(7), int64_t(1234567),
             int64_t(INT32_MAX), int64_t(UINT32_MAX), INT64_MAX})
    {
        EXPECT_EQ(streamed(value), Helper::toString(value));
        EXPECT_EQ(streamed(static_cast<int32_t>(value)), Helper::toString(static_cast<int32_t>(value)));
        EXPECT_EQ(streamed(static_cast<uint32_t>(value)), Helper::toString(static_cast<uint32_t>(value)));
        EXPECT_EQ(streamed(static_cast<uint64_t>(value)), Helper::toString(static_cast<uint64_t>(value)));
    }
}

TEST(HelperText, Rounding)
{
    // The expected values match adding 0.5 and then cutting toward zero: 2.49 becomes 2.99 and
    // gives 2, while -1.7 becomes -1.2 and gives -1. Numbers beyond int32_t stop at its bounds.
    // The lower bound is written as a subtraction because 2147483648 alone does not fit an int.
    const std::pair<float, int32_t> cases[] = {
        {2.5f, 3}, {2.49f, 2}, {-0.7f, 0}, {-1.7f, -1}, {0.0f, 0}, {1e20f, 2147483647}, {-1e20f, -2147483647 - 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second, Helper::roundFloat(c.first)) << c.first;
        EXPECT_EQ(c.second, Helper::roundDouble(c.first)) << c.first;
    }
    EXPECT_EQ(0, Helper::roundDouble(std::nan("")));
}

// Every floating-point number a peer or a file gives becomes an integer within the integer's
// range: beyond it, its bound; NaN, 0; within it, truncated toward zero.
TEST(HelperText, TruncationHoldsEveryNumberInItsRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const int64_t max64 = std::numeric_limits<int64_t>::max();
    const int64_t min64 = std::numeric_limits<int64_t>::min();
    // The largest double below 2^63, and 2^63 itself.
    const double below = 9223372036854774784.0;
    // The largest int64_t is 2^63 - 1, which a double cannot hold; converted to double it rounds
    // up to 2^63. A check that lets through values equal to that rounded bound would cast 2^63,
    // which is undefined. Doubles just below 2^63 are 1024 apart, hence the value of below.
    const double twoTo63 = 9223372036854775808.0;
    const std::pair<double, int64_t> cases[] = {{2.9, 2}, {-2.9, -2}, {1e300, max64}, {-1e300, min64}, {inf, max64},
        {-inf, min64}, {std::nan(""), 0}, {below, 9223372036854774784}, {twoTo63, max64}, {-twoTo63, min64}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Helper::truncateToInt64(c.first)) << c.first;
    EXPECT_EQ(max64, Helper::truncateToInt64(1e30f));
    EXPECT_EQ(min64, Helper::truncateToInt64(-std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0, Helper::truncateToInt64(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(2147483647, Helper::truncateToInt32(1e300));
    // The fraction is cut before the range matters: -2147483648.9 lands exactly on the lower
    // bound, and -2147483647.9 stays one above it.
    EXPECT_EQ(-2147483647 - 1, Helper::truncateToInt32(-2147483648.9));
    EXPECT_EQ(-2147483647, Helper::truncateToInt32(-2147483647.9));
}

TEST(HelperText, Colours)
{
    // Two digits are the minimum, not a fixed width: 10 is padded to "0a", but 256 takes three
    // digits. A negative number shows its 32-bit two's complement, so -127 takes eight.
    const std::pair<int32_t, const char*> hex[] = {{10, "0a"}, {255, "ff"}, {256, "100"}, {0, "00"}, {-127, "ffffff81"}};
    for (const auto& h : hex)
        EXPECT_EQ(h.second, Helper::intToHex2(h.first));

    // The order is alpha, red, green, blue, and each channel is multiplied by 255 and cut to an
    // integer. Below, a red of 1.5 gives 382, or "17e"; a red of -0.5 gives -127, or "ffffff81"; a
    // blue of 0.5 gives 127, or "7f".
    EXPECT_EQ("ffff0000", Helper::colourToHexString(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ("ff17e0000", Helper::colourToHexString(Ogre::ColourValue(1.5f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ("ffffffff81007f", Helper::colourToHexString(Ogre::ColourValue(-0.5f, 0.0f, 0.5f, 1.0f)));
    // The alpha of 0.503 times 255 is 128.265, cut to 128, or "80". All four corners get the same
    // colour.
    EXPECT_EQ("tl:80ff0000 tr:80ff0000 bl:80ff0000 br:80ff0000",
        Helper::colourToColourRect(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.503f)));
}

TEST(HelperText, GuiTextsFromPlayers)
{
    // "[" and the backslash each get a backslash in front, while "]" is left alone. The backslash
    // at the end is doubled as well, so it cannot join with text appended later.
    EXPECT_EQ("\\[colour='FF00FF00'\\\\]? a\\\\b\\\\", Helper::escapeGuiMarkup("[colour='FF00FF00'\\]? a\\b\\"));
    EXPECT_EQ("", Helper::escapeGuiMarkup(""));

    // Well-formed text passes unchanged; each byte of a bad sequence becomes "?".
    const std::pair<std::string, std::string> utf8[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"cut \xE2\x82", "cut ??"},          // a sequence cut by the end of the text
        {"\xF0", "?"},                        // a lead byte alone at the end
        {"\x80x", "?x"},                      // a continuation byte without a lead
        {"\xC0\xAF", "??"},                  // overlong "/"
        {"\xED\xA0\x80", "???"},            // a surrogate
        {"\xF4\x90\x80\x80", "????"},      // above U+10FFFF
        {"\xC3(", "?("},
    };
    // One "?" per bad byte keeps the length in bytes. In the last row only the lead byte is
    // replaced, because "(" cannot continue the sequence and is read afresh as a character of its
    // own.
    for (const auto& c : utf8)
        EXPECT_EQ(c.second, Helper::sanitizeUtf8(c.first)) << c.first;
}

// What the server takes from a player as a name or a chat line: characters as the GUI shows
// them (a bad byte is one "?"), and control characters, which no player types.
TEST(HelperText, Utf8CharactersAndControls)
{
    const struct
    {
        // A std::string with an explicit length is needed for the row with a zero byte, as a plain
        // literal would end there. Literals are split after an escape such as \xA8 because a
        // following "b" would be taken as another hex digit.
        std::string text;
        std::size_t characters;
        bool controls;
    } cases[] = {
        {"", 0, false},
        {"Mal", 3, false},
        {"[font='NoSuchFont']Mal", 22, false},          // markup is text
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 7, false},
        {"a\tb", 3, true},                              // C0
        {"a\nb", 3, true},
        {std::string("a\0b", 3), 3, true},
        {"a\x7F", 2, true},                             // DEL
        {"a\xC2\x85", 2, true},                         // C1 (next line)
        {"a\xC2\xA0", 2, false},                        // no-break space
        {"cut \xE2\x82", 6, false},                     // each bad byte counts one
        {"\x80\x85\x9F", 3, false},                     // bytes, not C1 characters
        {"\xED\xA0\x80", 3, false},                     // a surrogate
        {"a\xE2\x80\xA8" "b", 3, true},                   // line separator
        {"a\xE2\x80\xA9" "b", 3, true},                   // paragraph separator
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.characters, Helper::countUtf8Characters(c.text)) << c.text;
        EXPECT_EQ(c.controls, Helper::hasControlCharacters(c.text)) << c.text;
    }

    uint32_t codePoint = 0;
    // The second argument is the byte offset to decode at, and the result is the number of bytes
    // used. Zero means no character: the offset is at the end of the text, or the bytes there are
    // not valid UTF-8.
    EXPECT_EQ(4u, Helper::decodeUtf8("x\xF0\x9F\x98\x80", 1, codePoint));
    EXPECT_EQ(0x1F600u, codePoint);
    EXPECT_EQ(0u, Helper::decodeUtf8("x", 1, codePoint));
    EXPECT_EQ(0u, Helper::decodeUtf8("\xC0\xAF", 0, codePoint));
}

// What shows of a name or a chat line: spaces of every kind and zero-width or format
// characters show nothing (a name of them alone is no name, at its ends they go), and a line
// from a peer becomes one line of well-formed text, whatever bytes it held.
TEST(HelperText, BlanksAndOneLine)
{
    const std::string zwsp = "\xE2\x80\x8B";   // zero-width space
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographic = "\xE3\x80\x80";
    const std::string bom = "\xEF\xBB\xBF";
    const std::string wordJoiner = "\xE2\x81\xA0";
    const std::string softHyphen = "\xC2\xAD";
    const std::string rtlMark = "\xE2\x80\x8F";
    const std::string hangulFiller = "\xE3\x85\xA4";
    const std::string tag = "\xF3\xA0\x80\x81";  // U+E0001
    const struct
    {
        std::string text;
        bool visible;
        // Trimming works on whole characters at both ends. Text without a visible character trims
        // to nothing, and a bad byte counts as visible and is kept as it was, not replaced by "?".
        std::string trimmed;
    } cases[] = {
        {"", false, ""},
        {" ", false, ""},
        {"   ", false, ""},
        {zwsp, false, ""},
        {zwsp + zwsp + " " + nbsp + ideographic + bom + wordJoiner + softHyphen + rtlMark + hangulFiller + tag, false,
            ""},
        {"\t\n", false, ""},
        {"  Host  ", true, "Host"},
        {zwsp + "Host" + bom, true, "Host"},
        {nbsp + "Big Al" + ideographic, true, "Big Al"},
        {"Ho" + zwsp + "st", true, "Ho" + zwsp + "st"},   // between letters it stays
        {" \xC3\xA9 ", true, "\xC3\xA9"},
        {" \xC3 ", true, "\xC3"},                         // a bad byte shows as "?"
        {"\xE2\x80\x8C\xE2\x80\x8D", false, ""},           // joiners
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.visible, Helper::hasVisibleCharacter(c.text)) << c.text;
        EXPECT_EQ(c.trimmed, Helper::trimBlanks(c.text)) << c.text;
    }
    // The space characters are part of the blank ones. Zero-width and format characters are blank
    // without being spaces, so the two functions cannot stand in for each other.
    for (uint32_t space : {0x20u, 0xA0u, 0x2003u, 0x202Fu, 0x3000u})
        EXPECT_TRUE(Helper::isSpaceCharacter(space) && Helper::isBlankCharacter(space)) << space;
    for (uint32_t format : {0x200Bu, 0x2060u, 0xFEFFu, 0xADu})
        EXPECT_TRUE(!Helper::isSpaceCharacter(format) && Helper::isBlankCharacter(format)) << format;
    for (uint32_t letter : {0x41u, 0xE9u, 0x20ACu, 0x1F600u})
        EXPECT_FALSE(Helper::isBlankCharacter(letter)) << letter;

    const struct
    {
        std::string text;
        std::string line;
    } lines[] = {
        {"hello", "hello"},
        {"a\r\nb", "a  b"},
        {std::string("a\0b", 3), "a b"},
        {"a\tb\x7F" "c", "a b c"},
        {"a\xC2\x85" "b", "a b"},                           // C1 next line
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a b c"},       // line and paragraph separators
        {"a\xFF" "b\xC3", "a?b?"},
        {"\xC3\xA9t\xC3\xA9 [b]", "\xC3\xA9t\xC3\xA9 [b]"},
    };
    // Each control or separator character becomes one blank, however many bytes it takes, so
    // "\r\n" leaves two blanks. The brackets of "[b]" pass unchanged: this function does not
    // escape markup.
    for (const auto& c : lines)
        EXPECT_EQ(c.line, Helper::toOneLine(c.text)) << c.text;
}

TEST(HelperFolders, Listings)
{
    TempDir dir;
    writeFile(dir.path() + "a.level", "");
    writeFile(dir.path() + "b.LEVEL", "");
    writeFile(dir.path() + "c.level.bak", "");
    writeFile(dir.path() + "noext", "");
    std::filesystem::create_directories(dir.path() + "sub.level");
    std::filesystem::create_directories(dir.path() + "other");

    std::vector<std::string> files{"kept"};
    // Results are added behind what the list already holds. The folder "sub.level" is left out,
    // "b.LEVEL" fails on case, and for "c.level.bak" only the last extension counts.
    ASSERT_TRUE(Helper::listFilesWithExtension(dir.path(), files, ".level"));
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("kept", files[0]);
    EXPECT_EQ(dir.path() + "a.level", files[1]);

    files.clear();
    // The extension must include its dot. Without it the call still succeeds but finds nothing.
    EXPECT_TRUE(Helper::listFilesWithExtension(dir.path(), files, "level"));
    EXPECT_TRUE(files.empty());

    std::vector<std::string> subs;
    ASSERT_TRUE(Helper::listSubdirectories(dir.path(), subs, false));
    // Folder iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(subs.begin(), subs.end());
    // With false the bare folder names are returned, and with true, below, the names with the path
    // in front.
    EXPECT_EQ((std::vector<std::string>{"other", "sub.level"}), subs);

    subs.clear();
    ASSERT_TRUE(Helper::listSubdirectories(dir.path(), subs, true));
    std::sort(subs.begin(), subs.end());
    EXPECT_EQ((std::vector<std::string>{dir.path() + "other", dir.path() + "sub.level"}), subs);

    EXPECT_FALSE(Helper::listSubdirectories(dir.path() + "missing", subs, true));
    // A path that names a file is refused like a missing folder. The size check after it shows
    // that the failed listing left subs as it was.
    EXPECT_FALSE(Helper::listFilesWithExtension(dir.path() + "a.level", files, ".level"));
    EXPECT_EQ(2u, subs.size());
}
