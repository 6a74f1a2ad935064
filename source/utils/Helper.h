#ifndef BD_HELPER_H
#define BD_HELPER_H

#include <OgreVector.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

namespace Ogre
{
class ColourValue;
}

//! Stateless conversions between numbers, vectors, colours and text, text cutting,
//! folder listings and the reading of data files. Every conversion uses the classic
//! "C" locale, whatever the process-wide locale is, so data files and log texts read
//! and write "0.5" everywhere.
namespace Helper
{
// Data files and lines

//! A read-only stream buffer over characters kept elsewhere, without a copy: a stream over it
//! reads a part of a text exactly as a stream over a copy of that part would.
class TextStreamBuffer : public std::streambuf
{
public:
    TextStreamBuffer(const char* begin, const char* end)
    {
        // Reading never writes through these pointers.
        setg(const_cast<char*>(begin), const_cast<char*>(begin), const_cast<char*>(end));
    }
    //! The next character the stream would read.
    const char* position() const { return gptr(); }
};

//! Copies the lines of a text file into out, each followed by "\n" (one more "\n" when
//! the file ends with a line end; an empty file gives "\n"). A trailing "\r" of a line
//! is dropped; with removeComments each line is cut before its first "#" (the line
//! itself stays, possibly empty). out is switched to the classic locale so that the
//! loaders read numbers the same everywhere. False, with a WARNING "File not found=" +
//! path, when the file cannot be opened; out is then untouched.
bool readFileToStream(const std::string& path, std::stringstream& out, bool removeComments);

//! Reads lines while the stream is good; returns true with the first one that is not
//! empty once trimmed (line holds it trimmed), false when the stream ends first.
bool readNextNonBlankLine(std::istream& in, std::string& line);

//! Pieces of text between delimiters, as successive getline calls give them: a
//! delimiter at the end adds no empty piece, one at the start does. Empty pieces are
//! dropped only with removeEmpty.
std::vector<std::string> split(const std::string& text, char delimiter, bool removeEmpty = false);

//! Removes white space (blank, tab, line feed, vertical tab, form feed, carriage
//! return) at both ends, in place.
void trim(std::string& text);

// Numbers to text

std::string toString(int32_t value);
std::string toString(uint32_t value);
std::string toString(int64_t value);
std::string toString(uint64_t value);
//! 6 significant digits, default notation (0.5, 1.5e+06, 1e-05).
std::string toString(float value);
std::string toString(double value);
std::string toStringWithPrecision(float value, uint16_t precision);
std::string toStringWithPrecision(double value, uint16_t precision);
//! Each value with 6 significant digits followed by one blank; "" for no values.
std::string toString(const std::vector<double>& values);
//! "(x,y)"
std::string toString(const Ogre::Vector2& v);
//! "(x,y,z)"
std::string toString(const Ogre::Vector3& v);
//! "[r,g,b,a]"
std::string toString(const Ogre::ColourValue& c);

// Text to numbers: one value read from the start of the text (leading white space
// skipped, the rest ignored); 0 when the text does not begin with a value.

int32_t toInt(const std::string& text);
uint32_t toUInt(const std::string& text);
float toFloat(const std::string& text);
double toDouble(const std::string& text);
//! Numeric form only: "1" true, "0" false; "true" gives false.
bool toBool(const std::string& text);
//! A network port that is the whole text: 1 to 5 decimal digits of a value from 1 to 65535.
//! False for anything else (blanks and signs included); port is then untouched.
bool toPort(const std::string& text, uint16_t& port);
//! Most gold one amount holds (a seat's store, a creature's purse, a pile): the int32 range's top.
constexpr int32_t MAX_GOLD = std::numeric_limits<int32_t>::max();
//! A gold amount that is the whole text: an optional "+" and decimal digits of a value from 0
//! to MAX_GOLD, the amounts the game itself holds and writes. False for anything else (a "-",
//! blanks, a value beyond MAX_GOLD); gold is then untouched.
bool toGoldAmount(const std::string& text, int32_t& gold);
//! Reads the next token of a level or saved game as a gold amount (toGoldAmount). A token that
//! is no amount fails the stream after a CRITICAL line naming its owner ("creature=" + name),
//! the field and the token, so that the level holding it is refused. False also when no token
//! is left (without that line).
bool readGoldAmount(std::istream& is, int32_t& gold, const std::string& owner, const char* field);

// Rounding: x + 0.5 truncated toward zero (-0.7 gives 0). Values beyond the int32
// range are clamped to it, NaN gives 0.

//! Truncation toward zero without the undefined behaviour of an out-of-range conversion: a
//! value beyond the integer's range gives its bound, NaN gives 0. For every floating-point
//! number a peer or a file gives that becomes an integer.
template <typename I, typename F>
I truncateToInteger(F x)
{
    static_assert(std::numeric_limits<I>::is_integer && std::numeric_limits<I>::is_signed, "a signed integer");
    if (std::isnan(x))
        return 0;
    // -min is a power of two: exact in every floating-point type, unlike max.
    const F bound = -static_cast<F>(std::numeric_limits<I>::min());
    if (x >= bound)
        return std::numeric_limits<I>::max();
    if (x <= -bound)
        return std::numeric_limits<I>::min();
    return static_cast<I>(x);
}

template <typename F>
int32_t truncateToInt32(F x)
{
    return truncateToInteger<int32_t>(x);
}

template <typename F>
int64_t truncateToInt64(F x)
{
    return truncateToInteger<int64_t>(x);
}

//! A 64-bit value brought into the int32 range.
inline int32_t saturateToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

//! a + b brought into the int32 range: for amounts that a level, a saved game or a peer gave
//! (a pile's gold, a creature's purse) and that the game adds to.
inline int32_t saturatingAdd(int32_t a, int32_t b)
{
    return saturateToInt32(static_cast<int64_t>(a) + static_cast<int64_t>(b));
}

//! Inline: entity positions are rounded to tiles in the hottest loops of a turn.
inline int32_t roundFloat(float x)
{
    return truncateToInt32(x + 0.5f);
}
int32_t roundDouble(double x);

// Colours for the GUI

//! Lower-case hexadecimal, at least two digits (10 -> "0a", 256 -> "100").
std::string intToHex2(int32_t value);
//! Alpha, red, green, blue, each channel x 255 truncated: (1, 0, 0, 1) -> "ffff0000".
std::string colourToHexString(const Ogre::ColourValue& colour);
//! "tl:" hex " tr:" hex " bl:" hex " br:" hex, the same colour in the four corners.
std::string colourToColourRect(const Ogre::ColourValue& colour);
//! A text that the GUI shows as it stands inside marked-up text: "[" and "\\" escaped.
std::string escapeGuiMarkup(const std::string& text);
//! The text with every byte that is not part of a well-formed UTF-8 sequence (a cut or
//! overlong sequence, a surrogate, a value above U+10FFFF) replaced by "?". The GUI's
//! decoder trusts its input; texts from the network pass here first.
std::string sanitizeUtf8(const std::string& text);
//! The length of the well-formed UTF-8 sequence that starts at the byte `at`, with its code
//! point; 0 when the byte there starts none (or lies past the end).
std::size_t decodeUtf8(const std::string& text, std::size_t at, uint32_t& codePoint);
//! Characters of a UTF-8 text as the GUI shows it: each well-formed sequence, and each byte
//! that starts none (shown as "?").
std::size_t countUtf8Characters(const std::string& text);
//! Whether the character is a control character: C0, DEL, C1, and the line and paragraph
//! separators (U+2028, U+2029), which break a line as a line feed does.
bool isControlCharacter(uint32_t codePoint);
//! Whether the text holds a control character, which no player types.
bool hasControlCharacters(const std::string& text);
//! Whether the character shows nothing by itself: a space of any kind (isSpaceCharacter), a
//! zero-width or format character (U+200B-U+200F, U+2060-U+2064, U+FEFF, the soft hyphen,
//! the direction marks, variation selectors and tags, the fillers that draw as blanks), or
//! a control character.
bool isBlankCharacter(uint32_t codePoint);
//! Whether the character is a space between words: the blank, the no-break space and the
//! typographic spaces (the Unicode "space separators").
bool isSpaceCharacter(uint32_t codePoint);
//! Whether something of the text shows: a character that is not blank, or a byte that starts
//! no well-formed sequence (shown as "?").
bool hasVisibleCharacter(const std::string& text);
//! The text without the blank characters at its ends (isBlankCharacter); what lies between
//! stays as it is.
std::string trimBlanks(const std::string& text);
//! The text as one line of well-formed UTF-8: bad bytes replaced by "?" (sanitizeUtf8) and
//! every control character by a blank, so that nothing of it starts a new line or vanishes.
std::string toOneLine(const std::string& text);

// Folders

//! Appends the sub-folders of path (absolute paths, or bare names) in listing order.
//! False when path does not exist or is not a folder; out is not emptied first.
bool listSubdirectories(const std::string& path, std::vector<std::string>& out, bool absolutePaths);
//! Appends the absolute path of each non-folder entry whose extension (from the last
//! "." of its name, the "." included) equals extension exactly. False when path does
//! not exist or is not a folder; out is not emptied first.
bool listFilesWithExtension(const std::string& path, std::vector<std::string>& out, const std::string& extension);
}

#endif // BD_HELPER_H
