/*
 * Converts between text and numbers, vectors and colours, examines and repairs UTF-8 text, reads
 * files by lines and lists folders, keeping no state between calls. Integer and double parsing
 * tries plainDecimal first and leaves what it refuses to a classic-locale stream. The functions
 * that walk characters share decodeUtf8, which returns 0 for a malformed sequence, so they agree
 * on where a character starts and ends. Folder queries take error codes, so a failing one gives
 * false or a shorter listing instead of an exception.
 */
#include "utils/Helper.h"

#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreColourValue.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

//! A string stream that reads and writes numbers as the classic locale does.
class ClassicStream : public std::stringstream
{
public:
    // A new stream takes the global locale, which could write 0.5 as "0,5" or group the digits of
    // large numbers, hence the imbue in both constructors.
    ClassicStream() { imbue(std::locale::classic()); }
    explicit ClassicStream(const std::string& text) : std::stringstream(text) { imbue(std::locale::classic()); }
};

template <typename T>
std::string streamed(const T& value)
{
    ClassicStream ss;
    ss << value;
    return ss.str();
}

// The precision counts significant digits, not decimals: 3.14159 with precision 3 gives "3.14".
template <typename T>
std::string streamedWithPrecision(T value, uint16_t precision)
{
    ClassicStream ss;
    ss << std::setprecision(precision) << value;
    return ss.str();
}

//! Plain decimal text: an optional sign (when allowed) and one to nine digits, nothing else.
//! Such text reads the same as through a stream, without building one.
bool plainDecimal(const std::string& text, bool signAllowed, int64_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (signAllowed && !text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        negative = (text[0] == '-');
        i = 1;
    }
    const std::size_t digits = text.size() - i;
    // Nine digits give at most 999999999, which fits int32_t and uint32_t, so the callers can cast
    // without a range check. Longer numbers go to the stream, which handles overflow. A sign alone
    // has no digits and is refused here too.
    if (digits == 0 || digits > 9)
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

// A failed read leaves or stores 0, while a number out of range stores the nearest bound:
// "99999999999" read as int32_t gives 2147483647.
template <typename T>
T parsed(const std::string& text)
{
    T value = T();
    ClassicStream ss(text);
    ss >> value;
    return value;
}

bool isExistingFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    // The overload with an error code returns false on failure, so a path that is missing or
    // cannot be queried counts as no folder.
    return std::filesystem::is_directory(path, ec);
}

//! Extension as the game understands it: from the last "." of the name on.
std::string extensionOf(const std::filesystem::path& path)
{
    // Unlike std::filesystem's own extension(), this gives ".level" for a file named just
    // ".level". "a.tar.gz" gives ".gz" either way.
    std::string name = path.filename().string();
    std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return name.substr(dot);
}

std::string absoluteString(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    // When no absolute form can be made, the path is returned as it was given.
    return ec ? path.string() : abs.string();
}
}

namespace Helper
{
bool readFileToStream(const std::string& path, std::stringstream& out, bool removeComments)
{
    std::ifstream file;
    // On some platforms a folder opens as a file without an error, so it is ruled out first and
    // then reported like a missing file.
    if (!isExistingFolder(path))
        file.open(path);
    if (!file.is_open())
    {
        BD_LOG_WRN("File not found=" + logText(path));
        return false;
    }

    out.imbue(std::locale::classic());
    std::string line;
    // The stream stays good after a line that ended with "\n", so such a file gets one more pass
    // that reads an empty line: "a\n" becomes "a\n\n".
    while (file.good())
    {
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (removeComments)
        {
            std::string::size_type hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
        }
        out << line << "\n";
    }
    return true;
}

bool readNextNonBlankLine(std::istream& in, std::string& line)
{
    while (in.good())
    {
        std::getline(in, line);
        trim(line);
        // The test is on the line and not on the stream, so a last line without a line end still
        // counts although reading it reached the end.
        if (!line.empty())
            return true;
    }
    return false;
}

std::vector<std::string> split(const std::string& text, char delimiter, bool removeEmpty)
{
    // The pieces a getline with the delimiter gives: a delimiter at the very end opens no
    // piece after it.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        if (!(removeEmpty && end == start))
            pieces.emplace_back(text, start, end - start);
        // Steps over the delimiter, or past the end after the last piece. "a,,b," cut at "," gives
        // "a", "" and "b": start then equals the size and the loop stops.
        start = end + 1;
    }
    return pieces;
}

void trim(std::string& text)
{
    std::string::size_type end = text.size();
    // The tail goes first, so a text of blanks is already empty when the front is scanned.
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    text.erase(end);
    std::string::size_type start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    text.erase(0, start);
}

std::string toString(int32_t value)
{
    // The classic locale writes integers as std::to_string does, without a stream.
    return std::to_string(value);
}

std::string toString(uint32_t value)
{
    return std::to_string(value);
}

std::string toString(int64_t value)
{
    return std::to_string(value);
}

std::string toString(uint64_t value)
{
    return std::to_string(value);
}

std::string toString(float value)
{
    return streamed(value);
}

std::string toString(double value)
{
    return streamed(value);
}

std::string toStringWithPrecision(float value, uint16_t precision)
{
    return streamedWithPrecision(value, precision);
}

std::string toStringWithPrecision(double value, uint16_t precision)
{
    return streamedWithPrecision(value, precision);
}

std::string toString(const std::vector<double>& values)
{
    ClassicStream ss;
    for (double value : values)
        ss << value << " ";
    return ss.str();
}

std::string toString(const Ogre::Vector2& v)
{
    return "(" + toString(v.x) + "," + toString(v.y) + ")";
}

std::string toString(const Ogre::Vector3& v)
{
    return "(" + toString(v.x) + "," + toString(v.y) + "," + toString(v.z) + ")";
}

std::string toString(const Ogre::ColourValue& c)
{
    return "[" + toString(c.r) + "," + toString(c.g) + "," + toString(c.b) + "," + toString(c.a) + "]";
}

int32_t toInt(const std::string& text)
{
    int64_t value = 0;
    if (plainDecimal(text, true, value))
        return static_cast<int32_t>(value);
    return parsed<int32_t>(text);
}

uint32_t toUInt(const std::string& text)
{
    int64_t value = 0;
    // No sign is accepted here, so signed text follows the stream's own rules for unsigned
    // numbers.
    if (plainDecimal(text, false, value))
        return static_cast<uint32_t>(value);
    return parsed<uint32_t>(text);
}

float toFloat(const std::string& text)
{
    return parsed<float>(text);
}

double toDouble(const std::string& text)
{
    int64_t value = 0;
    if (plainDecimal(text, true, value))
    {
        // "-0" reads as minus zero, as a stream reads it.
        const double magnitude = static_cast<double>(value < 0 ? -value : value);
        // The sign comes from the text because an int64_t has no minus zero.
        return (!text.empty() && text[0] == '-') ? -magnitude : magnitude;
    }
    return parsed<double>(text);
}

bool toBool(const std::string& text)
{
    // The stream reads a number here. One other than 0 or 1 fails the stream but still stores
    // true, so "2" gives true.
    return parsed<bool>(text);
}

bool toPort(const std::string& text, uint16_t& port)
{
    // Five digits reach 99999 at most, so the sum below cannot overflow. Leading zeros count
    // towards the length: "00080" is port 80, "000080" is refused.
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool toGoldAmount(const std::string& text, int32_t& gold)
{
    std::size_t i = (!text.empty() && text[0] == '+') ? 1 : 0;
    // Refuses both the empty text and a "+" with nothing after it.
    if (i == text.size())
        return false;
    int64_t value = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value far inside int64_t however long the text is.
        // "2147483648" fails at its tenth digit, when 214748364 grows to one more than MAX_GOLD.
        if (value > MAX_GOLD)
            return false;
    }
    gold = static_cast<int32_t>(value);
    return true;
}

bool readGoldAmount(std::istream& is, int32_t& gold, const std::string& owner, const char* field)
{
    std::string text;
    if (!(is >> text))
        return false;
    if (toGoldAmount(text, gold))
        return true;
    BD_LOG_ERR(owner + ", " + field + "=" + logText(text) + ": gold is a whole number from 0 to "
        + toString(MAX_GOLD));
    // The token was read without trouble, so the failure is set by hand; later reads from the
    // stream then fail as well.
    is.setstate(std::ios::failbit);
    return false;
}

int32_t roundDouble(double x)
{
    return truncateToInt32(x + 0.5);
}

std::string intToHex2(int32_t value)
{
    ClassicStream ss;
    // The width is a minimum and does not cut longer numbers. A negative value prints as its
    // unsigned 32-bit pattern, so -1 gives "ffffffff".
    ss << std::hex << std::setw(2) << std::setfill('0') << value;
    return ss.str();
}

std::string colourToHexString(const Ogre::ColourValue& colour)
{
    // Truncation makes a channel of 0.5 into 127, "7f". Channels are not clamped to 1: 1.5 gives
    // 382, "17e", and the text becomes longer than eight digits.
    return intToHex2(truncateToInt32(colour.a * 255.0f)) + intToHex2(truncateToInt32(colour.r * 255.0f))
        + intToHex2(truncateToInt32(colour.g * 255.0f)) + intToHex2(truncateToInt32(colour.b * 255.0f));
}

std::string colourToColourRect(const Ogre::ColourValue& colour)
{
    const std::string hex = colourToHexString(colour);
    return "tl:" + hex + " tr:" + hex + " bl:" + hex + " br:" + hex;
}

std::string escapeGuiMarkup(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        // A closing "]" needs no escape, because without an open tag it is an ordinary character:
        // "[a]" becomes "\[a]".
        if (c == '[' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string sanitizeUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, i, codePoint);
        if (length == 0)
        {
            out += '?';
            // Skips a single byte, so that a good character right after a broken lead byte is
            // kept: the bytes C3 41 give "?A".
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// Callers must look at the returned length before they use codePoint, which may hold a partly
// built value when the result is 0.
std::size_t decodeUtf8(const std::string& text, std::size_t at, uint32_t& codePoint)
{
    const std::size_t size = text.size();
    if (at >= size)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    // The lead bytes C0 and C1 could start only overlong forms, and those above F4 only values
    // past U+10FFFF. They match no branch, as continuation bytes do not, and length stays 0.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07u;
    }
    // The size check has to come before the loop, which reads up to at + length - 1.
    bool valid = length != 0 && at + length <= size;
    for (std::size_t k = 1; valid && k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        valid = (next & 0xC0u) == 0x80u;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, grows to 0x82 and ends as
        // 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past the last code point.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length is 2 to 4 here, so the first two entries of the table just fill its index. E0 80
    // 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused.
    if (valid)
        valid = codePoint >= smallest[length] && codePoint <= 0x10FFFFu
            && !(codePoint >= 0xD800u && codePoint <= 0xDFFFu);
    return valid ? length : 0;
}

std::size_t countUtf8Characters(const std::string& text)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        // A malformed byte has length 0; without the minimum of 1 the loop would stand still on
        // it.
        i += std::max<std::size_t>(decodeUtf8(text, i, codePoint), 1);
        ++count;
    }
    return count;
}

bool isControlCharacter(uint32_t codePoint)
{
    return codePoint < 0x20u || (codePoint >= 0x7Fu && codePoint <= 0x9Fu) || codePoint == 0x2028u
        || codePoint == 0x2029u;
}

bool hasControlCharacters(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, i, codePoint);
        // The test needs decoded characters, not bytes: C2 85 is the control character U+0085,
        // while the 85 in C3 85 belongs to a letter. Malformed bytes are passed over and do not
        // count as control characters.
        if (length != 0 && isControlCharacter(codePoint))
            return true;
        i += std::max<std::size_t>(length, 1);
    }
    return false;
}

bool isSpaceCharacter(uint32_t codePoint)
{
    return codePoint == 0x20u || codePoint == 0xA0u || codePoint == 0x1680u
        || (codePoint >= 0x2000u && codePoint <= 0x200Au) || codePoint == 0x202Fu || codePoint == 0x205Fu
        || codePoint == 0x3000u;
}

bool isBlankCharacter(uint32_t codePoint)
{
    if (isSpaceCharacter(codePoint) || isControlCharacter(codePoint))
        return true;
    // Zero-width and format characters, and the letters that draw as a blank.
    static const std::pair<uint32_t, uint32_t> blanks[] = {
        {0xADu, 0xADu},       // soft hyphen
        {0x34Fu, 0x34Fu},     // combining grapheme joiner
        {0x61Cu, 0x61Cu},     // Arabic letter mark
        {0x115Fu, 0x1160u},   // Hangul fillers
        {0x17B4u, 0x17B5u},   // Khmer inherent vowels
        {0x180Bu, 0x180Eu},   // Mongolian variation selectors and vowel separator
        {0x200Bu, 0x200Fu},   // zero-width space, joiners, direction marks
        {0x202Au, 0x202Eu},   // direction embeddings and overrides
        {0x2060u, 0x2064u},   // word joiner, invisible operators
        {0x2066u, 0x206Fu},   // direction isolates, deprecated format characters
        {0x2800u, 0x2800u},   // blank Braille pattern
        {0x3164u, 0x3164u},   // Hangul filler
        {0xFE00u, 0xFE0Fu},   // variation selectors
        {0xFEFFu, 0xFEFFu},   // zero-width no-break space
        {0xFFA0u, 0xFFA0u},   // half-width Hangul filler
        {0xFFF9u, 0xFFFBu},   // interlinear annotation
        {0x1D173u, 0x1D17Au}, // musical format characters
        {0xE0000u, 0xE0FFFu}, // tags, variation selectors supplement
    };
    // Both ends of a range belong to it. The ranges are tried one by one, so the table does not
    // depend on their order.
    for (const auto& range : blanks)
    {
        if (codePoint >= range.first && codePoint <= range.second)
            return true;
    }
    return false;
}

bool hasVisibleCharacter(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, i, codePoint);
        if (length == 0 || !isBlankCharacter(codePoint))
            return true;
        // The length is at least 1 here, since a malformed byte has already returned true, so the
        // loop always moves on.
        i += length;
    }
    return false;
}

std::string trimBlanks(const std::string& text)
{
    // The first and the last character that is no blank; a bad byte is none.
    std::size_t begin = text.size();
    // Starting with begin at the size and end at 0 makes an empty or wholly blank text fail the
    // final begin < end test.
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, i, codePoint);
        const std::size_t step = std::max<std::size_t>(length, 1);
        if (length == 0 || !isBlankCharacter(codePoint))
        {
            // The minimum keeps the first hit, while end moves on with each later one: " a b "
            // gives begin 1 and end 4, so the inner blank stays.
            begin = std::min(begin, i);
            end = i + step;
        }
        i += step;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

std::string toOneLine(const std::string& text)
{
    // Repairing first means that the decoding below finds well-formed sequences, so codePoint can
    // be used without a look at the length.
    const std::string clean = sanitizeUtf8(text);
    std::string out;
    out.reserve(clean.size());
    std::size_t i = 0;
    while (i < clean.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = std::max<std::size_t>(decodeUtf8(clean, i, codePoint), 1);
        // Each control character becomes a blank of its own: "a\r\nb" gets two blanks, and the
        // three bytes of U+2028 become one.
        if (isControlCharacter(codePoint))
            out += ' ';
        else
            out.append(clean, i, length);
        i += length;
    }
    return out;
}

bool listSubdirectories(const std::string& path, std::vector<std::string>& out, bool absolutePaths)
{
    if (!isExistingFolder(path))
        return false;

    std::error_code ec;
    // An error while opening or advancing ends the loop. Entries found until then stay in out, and
    // the result is still true.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeEc;
        // An entry whose type cannot be read counts as no folder and is left out.
        if (!it->is_directory(typeEc))
            continue;
        out.push_back(absolutePaths ? absoluteString(it->path()) : it->path().filename().string());
    }
    return true;
}

bool listFilesWithExtension(const std::string& path, std::vector<std::string>& out, const std::string& extension)
{
    if (!isExistingFolder(path))
        return false;

    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeEc;
        // Here an entry whose type cannot be read is not skipped; its extension decides.
        if (it->is_directory(typeEc))
            continue;
        // The comparison is case-sensitive, so ".Level" does not match ".level".
        if (extensionOf(it->path()) != extension)
            continue;
        out.push_back(absoluteString(it->path()));
    }
    return true;
}
}
