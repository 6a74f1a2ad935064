#include "utils/LogText.h"

#include "utils/Helper.h"

#include <algorithm>
#include <cstdio>

std::string logText(const std::string& text, std::size_t maxCharacters)
{
    std::string out;
    out.reserve(std::min(text.size(), maxCharacters * 4) + 16);
    std::size_t characters = 0;
    std::size_t i = 0;
    char escape[16];
    while (i < text.size())
    {
        if (characters >= maxCharacters)
        {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            break;
        }
        uint32_t codePoint = 0;
        const std::size_t length = Helper::decodeUtf8(text, i, codePoint);
        if (length == 0)
        {
            std::snprintf(escape, sizeof(escape), "\\x{%02X}", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
        }
        else
        {
            // Blank characters that are not spaces are the controls, the zero-width, format and
            // direction characters: what a reader of the log cannot see, or what moves the rest.
            if (codePoint == '\\')
                out += "\\\\";
            else if (Helper::isBlankCharacter(codePoint) && !(codePoint == ' '))
            {
                std::snprintf(escape, sizeof(escape), "\\u{%04X}", static_cast<unsigned>(codePoint));
                out += escape;
            }
            else
                out.append(text, i, length);
            i += length;
        }
        ++characters;
    }
    return out;
}
