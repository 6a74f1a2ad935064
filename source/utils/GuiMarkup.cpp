/*
 * Rewrites marked-up text so that the tags left in it are colour tags with a hexadecimal value and
 * font tags whose font the caller accepts. filter walks the text once, resolves the escapes inside
 * each tag and has readTag split the result into a name and a value. Accepted tags are rebuilt
 * from these two parts, so odd spacing and trailing content do not survive.
 */
#include "utils/GuiMarkup.h"

#include "utils/Helper.h"

#include <cctype>

namespace
{
bool isMarkupSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

//! Reads a tag's content as the GUI does: "name = 'value'", blanks allowed before the name
//! and around the "=", anything after the value's closing quote ignored.
bool readTag(const std::string& content, std::string& name, std::string& value)
{
    // The GUI reads at most 127 characters of each part.
    const std::size_t maxPart = 127;
    std::size_t pos = 0;
    while (pos < content.size() && isMarkupSpace(content[pos]))
        ++pos;
    const std::size_t nameStart = pos;
    // A tab does not end the name: it becomes part of it, and the name then matches neither
    // "colour" nor "font".
    while (pos < content.size() && content[pos] != ' ' && content[pos] != '=')
        ++pos;
    // Set before the checks below, so that filter still recognises and drops a font tag that is
    // malformed.
    name = content.substr(nameStart, pos - nameStart);
    while (pos < content.size() && isMarkupSpace(content[pos]))
        ++pos;
    if (name.empty() || name.size() > maxPart || pos >= content.size() || content[pos] != '=')
        return false;
    ++pos;
    while (pos < content.size() && isMarkupSpace(content[pos]))
        ++pos;
    if (pos >= content.size() || content[pos] != '\'')
        return false;
    const std::size_t valueStart = ++pos;
    while (pos < content.size() && content[pos] != '\'')
        ++pos;
    value = content.substr(valueStart, pos - valueStart);
    return !value.empty() && value.size() <= maxPart;
}

bool isHexColour(const std::string& value)
{
    if (value.empty() || value.size() > 8)
        return false;
    // The cast matters: std::isxdigit is undefined for a negative char.
    for (char c : value)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
}

namespace GuiMarkup
{
std::string filter(const std::string& text, const std::function<bool(const std::string&)>& isKnownFont)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const char c = text[pos];
        if (c == '\\')
        {
            // An escaped character stays escaped.
            out.append(text, pos, 2);
            // After a lone backslash at the end this passes text.size(), which ends the loop;
            // append has already clamped its count.
            pos += 2;
            continue;
        }
        if (c != '[')
        {
            out += c;
            ++pos;
            continue;
        }
        // A tag: its content up to the first "]" that is not escaped, escapes resolved.
        std::string content;
        std::size_t end = pos + 1;
        while (end < text.size() && text[end] != ']')
        {
            if (text[end] == '\\' && end + 1 < text.size())
                ++end;
            content += text[end];
            ++end;
        }
        if (end >= text.size())
        {
            out.append(text, pos, std::string::npos);
            break;
        }
        pos = end + 1;
        std::string name;
        std::string value;
        const bool read = readTag(content, name, value);
        // The rebuilt tag has no escapes, so a value such as "a]b" would close it early.
        const bool plainValue = read && value.find_first_of("[]\\") == std::string::npos;
        // A font tag that fails both tests matches no branch and vanishes, also when isKnownFont
        // is empty. "[colour='red']" is escaped, since "r" is no hexadecimal digit.
        if (plainValue && name == "colour" && isHexColour(value))
            out += "[colour='" + value + "']";
        else if (plainValue && name == "font" && isKnownFont && isKnownFont(value))
            out += "[font='" + value + "']";
        else if (name != "font")
            out += Helper::escapeGuiMarkup("[" + content + "]");
    }
    return out;
}
}
