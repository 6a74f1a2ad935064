#include "utils/UnicodeText.h"

#include "utils/Helper.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace UnicodeText
{
namespace
{
constexpr uint32_t ZERO_WIDTH_NON_JOINER = 0x200Cu;
constexpr uint32_t ZERO_WIDTH_JOINER = 0x200Du;
constexpr std::size_t JOINER_BYTES = 3;

UChar32 toICU(uint32_t codePoint)
{
    return static_cast<UChar32>(codePoint);
}

//! What a chat line never keeps, wherever it stands.
bool isRemoved(uint32_t codePoint)
{
    return isDirectionControl(codePoint) || isTagCharacter(codePoint) || isNoncharacter(codePoint);
}

//! Dropped, or kept only as a lone joiner between two characters that show.
bool isDroppedInRun(uint32_t codePoint)
{
    return isRemoved(codePoint) || isInvisible(codePoint);
}

bool isSpaceOrControl(uint32_t codePoint)
{
    return Helper::isSpaceCharacter(codePoint) || Helper::isControlCharacter(codePoint);
}

//! A character that a combining mark or a joiner after it may hold on to.
bool showsInLine(uint32_t codePoint)
{
    return !isCombiningMark(codePoint) && !isDroppedInRun(codePoint) && !isSpaceOrControl(codePoint);
}
}

bool isDirectionSpanControl(uint32_t codePoint)
{
    switch (u_charDirection(toICU(codePoint)))
    {
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            return true;
        default:
            return false;
    }
}

bool isDirectionControl(uint32_t codePoint)
{
    return u_hasBinaryProperty(toICU(codePoint), UCHAR_BIDI_CONTROL);
}

bool isTagCharacter(uint32_t codePoint)
{
    return ublock_getCode(toICU(codePoint)) == UBLOCK_TAGS;
}

bool isNoncharacter(uint32_t codePoint)
{
    return u_hasBinaryProperty(toICU(codePoint), UCHAR_NONCHARACTER_CODE_POINT);
}

bool isCombiningMark(uint32_t codePoint)
{
    return (U_GET_GC_MASK(toICU(codePoint)) & U_GC_M_MASK) != 0;
}

bool isInvisible(uint32_t codePoint)
{
    const UChar32 c = toICU(codePoint);
    if (isCombiningMark(codePoint))
        return false;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return true;
    // The format characters that are not ignored draw nothing either, but for the signs
    // written before a number (U+0600 and its kin).
    return u_charType(c) == U_FORMAT_CHAR && !u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK);
}

bool isVisibleBase(uint32_t codePoint)
{
    constexpr uint32_t notShown = U_GC_M_MASK | U_GC_Z_MASK | U_GC_CC_MASK | U_GC_CO_MASK | U_GC_CS_MASK
        | U_GC_CN_MASK;
    if ((U_GET_GC_MASK(toICU(codePoint)) & notShown) != 0)
        return false;
    return !isInvisible(codePoint) && !Helper::isBlankCharacter(codePoint);
}

bool containsAny(const std::string& text, bool (*test)(uint32_t))
{
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = Helper::decodeUtf8(text, i, codePoint);
        if (length != 0 && test(codePoint))
            return true;
        i += std::max<std::size_t>(length, 1);
    }
    return false;
}

std::size_t longestMarkRun(const std::string& text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = Helper::decodeUtf8(text, i, codePoint);
        run = length != 0 && isCombiningMark(codePoint) ? run + 1 : 0;
        longest = std::max(longest, run);
        i += std::max<std::size_t>(length, 1);
    }
    return longest;
}

std::string caselessKey(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposed = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString key = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Without the library's data the case still folds; the accents are then compared as
    // they were written.
    if (U_SUCCESS(status))
        key = decomposed->normalize(key, status);
    key.foldCase(U_FOLD_CASE_DEFAULT);
    if (U_SUCCESS(status))
        key = decomposed->normalize(key, status);
    std::string out;
    key.toUTF8String(out);
    return out;
}

std::string cleanLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Whether the last character kept shows (a mark kept sits on one), and the marks on it.
    bool onCharacter = false;
    std::size_t marks = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = Helper::decodeUtf8(text, i, codePoint);
        if (length == 0)
        {
            // Kept as it stands, the byte could make a whole character with the bytes that
            // follow what is taken out.
            out += '?';
            ++i;
            onCharacter = true;
            marks = 0;
            continue;
        }
        if (isCombiningMark(codePoint))
        {
            if (onCharacter && marks < MAX_MARKS_PER_CHARACTER)
            {
                out.append(text, i, length);
                ++marks;
            }
            i += length;
            continue;
        }
        if (isDroppedInRun(codePoint))
        {
            // The whole run, and what comes after it.
            std::size_t joinerAt = std::string::npos;
            std::size_t end = i;
            uint32_t next = 0;
            std::size_t nextLength = 0;
            while (end < text.size())
            {
                nextLength = Helper::decodeUtf8(text, end, next);
                if (nextLength == 0 || !isDroppedInRun(next))
                    break;
                if (joinerAt == std::string::npos && (next == ZERO_WIDTH_JOINER || next == ZERO_WIDTH_NON_JOINER))
                    joinerAt = end;
                end += nextLength;
            }
            const bool nextShows = end < text.size() && (nextLength == 0 || showsInLine(next));
            if (onCharacter && joinerAt != std::string::npos && nextShows)
                out.append(text, joinerAt, JOINER_BYTES);
            onCharacter = false;
            marks = 0;
            i = end;
            continue;
        }
        out.append(text, i, length);
        onCharacter = !isSpaceOrControl(codePoint);
        marks = 0;
        i += length;
    }
    return out;
}
}
