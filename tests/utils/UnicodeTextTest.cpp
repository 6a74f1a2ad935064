// What a character does in a line players read, and the chat line a player's text becomes:
// direction controls, tags and noncharacters go, marks stay only on a character and only a
// few on one, runs of invisible characters go but for a joiner that emoji and scripts need.
// Names refuse the characters that chat lines lose.

#include "network/BDServer.h"
#include "utils/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
//! The UTF-8 form of one code point.
std::string u8(uint32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80u)
        out += static_cast<char>(codePoint);
    else if (codePoint < 0x800u)
    {
        out += static_cast<char>(0xC0u | (codePoint >> 6));
        out += static_cast<char>(0x80u | (codePoint & 0x3Fu));
    }
    else if (codePoint < 0x10000u)
    {
        out += static_cast<char>(0xE0u | (codePoint >> 12));
        out += static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (codePoint & 0x3Fu));
    }
    else
    {
        out += static_cast<char>(0xF0u | (codePoint >> 18));
        out += static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu));
        out += static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (codePoint & 0x3Fu));
    }
    return out;
}

std::string repeat(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string RLO = u8(0x202E);
const std::string ZWSP = u8(0x200B);
const std::string ZWNJ = u8(0x200C);
const std::string ZWJ = u8(0x200D);
const std::string ACUTE = u8(0x301);
const std::string CIRCUMFLEX = u8(0x302);
const std::string DOT_BELOW = u8(0x323);
const std::string EMOJI_STYLE = u8(0xFE0F);
}

// Each character by what it does: the flags in the order of the columns.
TEST(UnicodeText, CharacterClasses)
{
    const struct
    {
        uint32_t codePoint;
        bool span, direction, tag, noncharacter, mark, invisible, visible;
    } cases[] = {
        //         span   dir    tag    nonch  mark   invis  visible
        {0x41,     false, false, false, false, false, false, true},  // A
        {0xE9,     false, false, false, false, false, false, true},  // é
        {0x31,     false, false, false, false, false, false, true},  // 1
        {0x21,     false, false, false, false, false, false, true},  // !
        {0x1F600,  false, false, false, false, false, false, true},  // an emoji
        {0x600,    false, false, false, false, false, false, true},  // the Arabic number sign shows
        {0x202A,   true,  true,  false, false, false, true,  false}, // embedding
        {0x202C,   true,  true,  false, false, false, true,  false}, // its end
        {0x202E,   true,  true,  false, false, false, true,  false}, // right-to-left override
        {0x2066,   true,  true,  false, false, false, true,  false}, // isolate
        {0x2069,   true,  true,  false, false, false, true,  false}, // its end
        {0x200E,   false, true,  false, false, false, true,  false}, // direction marks
        {0x200F,   false, true,  false, false, false, true,  false},
        {0x61C,    false, true,  false, false, false, true,  false},
        {0x200B,   false, false, false, false, false, true,  false}, // zero-width space
        {0x200D,   false, false, false, false, false, true,  false}, // joiner
        {0xAD,     false, false, false, false, false, true,  false}, // soft hyphen
        {0x3164,   false, false, false, false, false, true,  false}, // Hangul filler
        {0xFFF9,   false, false, false, false, false, true,  false}, // an annotation anchor
        {0xE0001,  false, false, true,  false, false, true,  false}, // language tag
        {0xE0067,  false, false, true,  false, false, true,  false}, // tag "g"
        {0xE007F,  false, false, true,  false, false, true,  false}, // cancel tag
        {0xE0100,  false, false, false, false, true,  false, false}, // a variation selector past the tags
        {0xFFFF,   false, false, false, true,  false, false, false},
        {0xFDD0,   false, false, false, true,  false, false, false},
        {0x10FFFF, false, false, false, true,  false, false, false},
        {0x301,    false, false, false, false, true,  false, false}, // acute accent
        {0x20E3,   false, false, false, false, true,  false, false}, // enclosing keycap
        {0x93E,    false, false, false, false, true,  false, false}, // a spacing vowel sign
        {0xFE0F,   false, false, false, false, true,  false, false}, // emoji style
        {0xE000,   false, false, false, false, false, false, false}, // private use
        {0x20,     false, false, false, false, false, false, false},
        {0x3000,   false, false, false, false, false, false, false}, // ideographic space
        {0x2800,   false, false, false, false, false, false, false}, // blank Braille pattern
        {0x378,    false, false, false, false, false, false, false}, // no character
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.span, UnicodeText::isDirectionSpanControl(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.direction, UnicodeText::isDirectionControl(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.tag, UnicodeText::isTagCharacter(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.noncharacter, UnicodeText::isNoncharacter(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.mark, UnicodeText::isCombiningMark(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.invisible, UnicodeText::isInvisible(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.visible, UnicodeText::isVisibleBase(c.codePoint)) << std::hex << c.codePoint;
    }
}

// Texts: whether a character of a kind is there (a bad byte is none), and the longest pile of
// marks.
TEST(UnicodeText, KindsAndMarkPilesInAText)
{
    EXPECT_TRUE(UnicodeText::containsAny("gg" + RLO, UnicodeText::isDirectionControl));
    EXPECT_FALSE(UnicodeText::containsAny("gg", UnicodeText::isDirectionControl));
    EXPECT_FALSE(UnicodeText::containsAny(ACUTE + ACUTE, UnicodeText::isVisibleBase));
    EXPECT_FALSE(UnicodeText::containsAny("\xFF\xC3", UnicodeText::isVisibleBase));
    EXPECT_TRUE(UnicodeText::containsAny(ACUTE + "a", UnicodeText::isVisibleBase));

    const struct
    {
        std::string text;
        std::size_t longest;
    } runs[] = {
        {"", 0},
        {"plain", 0},
        {"e" + ACUTE, 1},
        {"Vie" + DOT_BELOW + CIRCUMFLEX + "t", 2},
        {"a" + ACUTE + "b" + repeat(ACUTE, 7) + "c" + ACUTE, 7},
        {repeat(ACUTE, 3) + ZWSP + repeat(ACUTE, 3), 3},
    };
    for (const auto& c : runs)
        EXPECT_EQ(c.longest, UnicodeText::longestMarkRun(c.text)) << c.text;
}

// Names that differ in case only, in the way their accents are written, or both, share a key;
// names that differ in a letter or an accent do not.
TEST(UnicodeText, CaselessKeys)
{
    const std::vector<std::vector<std::string>> same = {
        {"\xC3\x88ve", "\xC3\xA8ve", "E\xCC\x80ve", "e\xCC\x80ve", "\xC3\x88VE"}, // Ève, ève, decomposed, ÈVE
        {"\xC7\x86x", "\xC7\x84x", "\xC7\x85x", "\xC7\x84X"},                     // ǆx, Ǆx, ǅx, ǄX
        {"Stra\xC3\x9F" "e", "STRASSE", "strasse"},                               // Straße
        {"\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3",                // ΣΊΣΥΦΟΣ
            "\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82"},            // σίσυφος
        {"Big Al", "big al", "BIG AL"},
    };
    for (const auto& group : same)
    {
        for (const std::string& name : group)
            EXPECT_EQ(UnicodeText::caselessKey(group.front()), UnicodeText::caselessKey(name)) << name;
    }
    const std::pair<std::string, std::string> different[] = {
        {"Eve", "\xC3\x88ve"},      // Ève
        {"\xC3\xA8ve", "\xC3\xA9ve"}, // grave and acute
        {"\xC4\xB1", "I"},          // the dotless i is a letter of its own
        {"Big Al", "BigAl"},
    };
    for (const auto& pair : different)
        EXPECT_NE(UnicodeText::caselessKey(pair.first), UnicodeText::caselessKey(pair.second)) << pair.second;
}

// A chat line as the players see it: what turns, tags or breaks the text goes, what real
// writing needs stays.
TEST(UnicodeText, ChatLinesAsPlayersSeeThem)
{
    const std::string man = u8(0x1F468);
    const std::string woman = u8(0x1F469);
    const std::string girl = u8(0x1F467);
    const std::string eye = u8(0x1F441);
    const std::string speech = u8(0x1F5E8);
    const std::string blackFlag = u8(0x1F3F4);
    const std::string scotland = u8(0xE0067) + u8(0xE0062) + u8(0xE0073) + u8(0xE0063) + u8(0xE0074) + u8(0xE007F);
    const std::string persian = "\xD9\x85\xDB\x8C" + ZWNJ + "\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85"; // می‌خواهم
    const std::string devanagari = "\xE0\xA4\x95\xE0\xA5\x8D" + ZWJ + "\xE0\xA4\xB7";                 // क्‍ष
    const std::string sixAccents = repeat(ACUTE, UnicodeText::MAX_MARKS_PER_CHARACTER);
    const struct
    {
        std::string text;
        std::string line;
    } cases[] = {
        {"hello", "hello"},
        {"a  b ", "a  b "},                                               // spaces stay
        // Direction controls, tags and noncharacters go.
        {RLO + "Host: gg", "Host: gg"},
        {"a" + u8(0x202A) + "b" + u8(0x202C) + "c" + u8(0x2067) + "d" + u8(0x2069), "abcd"},
        {"a" + u8(0x200E) + "b" + u8(0x200F) + "c" + u8(0x61C) + "d", "abcd"},
        {"gg" + u8(0xE0001) + u8(0xE0067) + u8(0xE007F), "gg"},
        {blackFlag + scotland, blackFlag},
        {"a" + u8(0xFFFF) + "b" + u8(0xFDD0) + "c" + u8(0x10FFFE), "abc"},
        {RLO + ZWSP, ""},
        // Marks without a character to sit on go.
        {ACUTE + ACUTE + "a", "a"},
        {"a " + ACUTE + "b", "a b"},
        {"a\t" + ACUTE, "a\t"},
        {"a" + ZWSP + ACUTE + "b", "ab"},
        {"a" + RLO + ACUTE, "a"},
        // Piles are cut to a few marks on each character; real writing keeps its own.
        {"e" + repeat(ACUTE, 255), "e" + sixAccents},
        {"a" + repeat(ACUTE, 8) + "b" + repeat(CIRCUMFLEX, 8), "a" + sixAccents + "b" + repeat(CIRCUMFLEX, 6)},
        {"Vie" + DOT_BELOW + CIRCUMFLEX + "t", "Vie" + DOT_BELOW + CIRCUMFLEX + "t"},
        {"1" + EMOJI_STYLE + u8(0x20E3), "1" + EMOJI_STYLE + u8(0x20E3)},  // keycap one
        {u8(0xE000) + ACUTE, u8(0xE000) + ACUTE},
        // Runs of invisible characters go, but for one joiner between two characters that show.
        {repeat(ZWSP, 255) + "x", "x"},
        {"x" + repeat(ZWSP, 255), "x"},
        {"pass" + u8(0xAD) + "word", "password"},
        {man + ZWJ + woman + ZWJ + girl, man + ZWJ + woman + ZWJ + girl},
        {eye + EMOJI_STYLE + ZWJ + speech + EMOJI_STYLE, eye + EMOJI_STYLE + ZWJ + speech + EMOJI_STYLE},
        {persian, persian},
        {devanagari, devanagari},
        {"a" + ZWJ + ZWJ + ZWSP + "b", "a" + ZWJ + "b"},
        {"a" + ZWSP + ZWNJ + ZWJ + "b", "a" + ZWNJ + "b"},
        {"a" + RLO + ZWJ + "b", "a" + ZWJ + "b"},
        {ZWJ + "a" + ZWJ, "a"},
        {"a" + ZWJ + " b", "a b"},
        {"a" + ZWJ + ACUTE + "b", "ab"},
        // A byte that starts no character shows as "?", and never joins the bytes after what
        // goes into a character.
        {"\xFF" + ACUTE, "?" + ACUTE},
        {"\xE2" + RLO + "\x80\xAE", "???"},
        {"\xCC" + RLO + "\xB2" "b", "??b"},
        {u8(0x600) + "12", u8(0x600) + "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, UnicodeText::cleanLine(c.text)) << c.text;
}

// Names and chat lines take one view of the characters that turn or tag the text: every
// direction control (the marks as much as the embeddings, overrides and isolates) and every tag
// character is refused in a name, with its reason, and taken out of a chat line.
TEST(UnicodeText, NamesAndChatLinesRefuseEveryDirectionAndTagCharacter)
{
    const std::string direction = "it has direction controls";
    const std::string tags = "it has tag characters";
    std::vector<std::pair<uint32_t, std::string>> cases;
    for (uint32_t c : {0x61Cu, 0x200Eu, 0x200Fu}) // the marks
        cases.emplace_back(c, direction);
    for (uint32_t c = 0x202A; c <= 0x202E; ++c) // embeddings, overrides and their end
        cases.emplace_back(c, direction);
    for (uint32_t c = 0x2066; c <= 0x2069; ++c) // isolates and their end
        cases.emplace_back(c, direction);
    for (uint32_t c = 0xE0000; c <= 0xE007F; ++c)
        cases.emplace_back(c, tags);
    ASSERT_EQ(BDServer::nicknameProblem("alice"), "");
    for (const auto& c : cases)
    {
        const std::string text = "al" + u8(c.first) + "ice";
        EXPECT_EQ(BDServer::nicknameProblem(text), c.second) << std::hex << c.first;
        EXPECT_EQ(UnicodeText::cleanLine(text), "alice") << std::hex << c.first;
        EXPECT_EQ(BDServer::nicknameProblem(u8(c.first) + "alice"), c.second) << std::hex << c.first;
    }
}
