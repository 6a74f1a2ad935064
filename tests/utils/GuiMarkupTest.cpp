// Marked-up text that a server sent, made safe for the GUI: the GUI reads a font tag however
// it is spaced and stops at a font it lacks, so a tag is judged as the GUI reads it; only
// colours and known fonts stay markup, in their plain form.

#include "utils/GuiMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool knownFont(const std::string& name)
{
    return name == "Known-10";
}

std::string filter(const std::string& text)
{
    return GuiMarkup::filter(text, knownFont);
}
}

TEST(GuiMarkup, FontTagsNamingAnUnknownFontGoHoweverTheyAreWritten)
{
    const std::pair<std::string, std::string> rows[] = {
        {"[font='Nope']a", "a"},
        {"[font = 'Nope']a", "a"},
        {"[ font='Nope']a", "a"},
        {"[font='Nope' ]a", "a"},
        {"[font='Nope'x]a", "a"},
        {"[\tfont=\t'Nope']a", "a"},
        {"[\nfont =\n'Nope']a", "a"},
        // The GUI reads a backslash as taking the next character, inside a tag too.
        {"[fo\\nt='No\\pe']a", "a"},
        {"[font='Nope\\]x']a", "a"},
        // A font tag that the GUI cannot read at all goes as well.
        {"[font='']a", "a"},
        {"[font=Nope]a", "a"},
        // Known fonts and colours stay, in the plain form.
        {"[font='Known-10']a", "[font='Known-10']a"},
        {"[font = 'Known-10' ]a", "[font='Known-10']a"},
        {"[colour='FF00EE00']a[colour = 'ffffffff']b", "[colour='FF00EE00']a[colour='ffffffff']b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, filter(row.first)) << row.first;
}

TEST(GuiMarkup, OtherTagsShowAsText)
{
    const std::pair<std::string, std::string> rows[] = {
        {"[image='Nope']a", "\\[image='Nope']a"},
        {"[window='Root']a", "\\[window='Root']a"},
        {"[colour='zz']a", "\\[colour='zz']a"},
        {"[=]a", "\\[=]a"},
        {"[plain]a", "\\[plain]a"},
        // A tag inside a tag the GUI would skip must not come out as a tag of its own.
        {"[a[font='Nope']x", "\\[a\\[font='Nope']x"},
        {"[font\t= 'Nope']a", "\\[font\t= 'Nope']a"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, filter(row.first)) << row.first;
}

TEST(GuiMarkup, EscapesAndUnclosedTagsStay)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"plain text\n", "plain text\n"},
        {"\\[font='Nope'] literal", "\\[font='Nope'] literal"},
        {"a\\\\[font='Nope']b", "a\\\\b"},
        {"cut [font='Nope", "cut [font='Nope"},
        {"ends with \\", "ends with \\"},
        {"\xC3\xA9t\xC3\xA9 [colour='FF112233']x", "\xC3\xA9t\xC3\xA9 [colour='FF112233']x"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, filter(row.first)) << row.first;
}
